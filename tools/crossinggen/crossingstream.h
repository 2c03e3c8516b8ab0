#pragma once

// A deterministic stream of timing-line crossings for tests, demos and benchmarks: N cars run a
// session lap by lap on the seeded track of the model builder (timing lines "SF", "L1", "L2", ...
// round the lap, the pit lines "PI" and "PO"; sections "S1", "S2", ... and the pit lane "PIT"),
// with pit stops, yellow flag periods, an optional part lap 0 from a grid past the start/finish
// line, and any start time of day (a start shortly before midnight makes the times of day wrap).
//
//     CrossingStream stream(params);
//     stream.Prepare(model);
//     CrossingEvent e;
//     while (stream.Next(e)) {
//         TCompetitorInfo& car = stream.Store(model, e);   // what the crossing decoder does first
//         UpdateCompetitorSections(model, car, false);     // the lap engine
//         UpdateRollingLap(model, car);
//         stream.Complete(model, e);                        // the completed-lap message that follows
//     }
//
// (RunCrossingStream does exactly that.)
//
// The same parameters give the same crossings, in the same order, on every machine.
//
// The decoder's part is kept small: Store counts laps at the start/finish line (the first crossing
// of it starts lap 1; a part lap 0 is not counted), sets the car's status ("In Pit" between the
// pit-in line and the pit-out line), gap on track and car ahead, the session's clock and flag,
// stores the crossing (StoreLineCrossing) with the car's last line, and inserts the crossing's
// LineCrossingLog row when the model has a session database. Complete fills the completed lap's
// record (time, status "P" for a lap that ends in the pit lane, else "T"), the car's last and
// fastest lap, and the running order.

#include "crossinggen/crossingplan.h"

#include "model/racemodel.h"

#include <QString>

#include <cstdint>
#include <queue>
#include <vector>

struct CrossingStreamParams
{
    int cars = 10;
    int laps = 20;    // laps each car completes
    int sections = 5; // all sections, the pit lane included: at least 2, at most lines - 1
    int lines = 7;    // all timing lines, the two pit lines included: at least 4
    uint64_t seed = 1;
    int timeDivisor = 1;                   // time units per millisecond: 1 or 10
    int baseLapTime = 90000;               // milliseconds: a green lap of the fastest car before the random part
    int pitStops = 1;                      // pit visits per car (none when a car runs fewer than 3 laps)
    int yellowPeriods = 1;                 // fewer when the session is too short for them
    int64_t startTimeOfDay = 14 * 3600000; // milliseconds after midnight at which the session starts
    bool lapZero = false;                  // the cars start past the start/finish line and first run a part lap 0
    QString runType = QStringLiteral("R");
    QString sessionCode = QStringLiteral("RACE");
};

// One crossing, in order of arrival.
struct CrossingEvent
{
    int32_t car = 0;      // competitor index
    int32_t line = 0;     // timing-line index
    int64_t elapsed = 0;  // session elapsed time, time units
    int32_t lap = 0;      // the lap record it is stored in
    int32_t endsLap = -1; // the lap a start/finish crossing completes, else -1
    bool pitLane = false; // crossed in the pit lane (crossing status "P")
};

class CrossingStream
{
public:
    explicit CrossingStream(const CrossingStreamParams& params);

    const CrossingStreamParams& params() const { return params_; }

    // Fills a fresh model: the track, the session (started, green, the clock at 0) and the cars
    // "1" .. "N" in grid order with their drivers.
    void Prepare(RaceModel& model) const;

    // The next crossing; false once every car has finished.
    bool Next(CrossingEvent& event);
    // Crossings of every car together.
    int64_t size() const { return total_; }

    // Stores the crossing in the model the way the crossing decoder does; returns the car.
    TCompetitorInfo& Store(RaceModel& model, const CrossingEvent& event) const;
    // The completed-lap message after a start/finish crossing that ends a lap; nothing otherwise.
    void Complete(RaceModel& model, const CrossingEvent& event) const;

    // Every crossing of a car, in order of time (elapsed times in milliseconds).
    const std::vector<PlannedCrossing>& CarCrossings(int car) const { return cars_[size_t(car)]; }
    const std::vector<FlagPeriod>& YellowPeriods() const { return yellows_; }

    // The flag ("G" or "Y"), time of day (time units, after midnight) and date-time at an elapsed
    // time in time units.
    const QString& FlagAt(int64_t elapsed) const;
    int64_t TimeOfDayAt(int64_t elapsed) const;
    double DateTimeAt(int64_t elapsed) const;

private:
    struct Pending
    {
        int64_t elapsed;
        int32_t car;
        uint32_t index;
        bool operator>(const Pending& o) const { return elapsed != o.elapsed ? elapsed > o.elapsed : car > o.car; }
    };

    CrossingStreamParams params_;
    PlanTrack track_;
    std::vector<FlagPeriod> yellows_;
    std::vector<std::vector<PlannedCrossing>> cars_;
    std::priority_queue<Pending, std::vector<Pending>, std::greater<Pending>> pending_;
    int64_t total_ = 0;
    double startDate_ = 0; // date-time of the session's day at midnight
    QString green_ = QStringLiteral("G");
    QString yellow_ = QStringLiteral("Y");
    QString onTrack_ = QStringLiteral("T");
    QString inLane_ = QStringLiteral("P");
    QString source_ = QStringLiteral("L");
    QString active_ = QStringLiteral("Active");
    QString inPit_ = QStringLiteral("In Pit");
};

// Feeds one crossing as the decoder does: Store, the lap engine (UpdateCompetitorSections, then
// UpdateRollingLap) and Complete.
void FeedCrossing(RaceModel& model, const CrossingStream& stream, const CrossingEvent& event);

// Prepares the model and feeds the stream's crossings, all of them or the first `count`; returns
// how many were fed.
int64_t RunCrossingStream(RaceModel& model, CrossingStream& stream, int64_t count = -1);
