/*
 * Merges per-car crossing plans into one time-ordered stream and plays it into a race model. The
 * constructor fixes the parameters and plans every car up front; Next then draws from a heap that
 * holds at most one entry per car. For each event Store runs first, then the lap engine, then
 * Complete, which relies on the crossings stored earlier for the lap. Plans and flag periods are
 * in milliseconds, while events carry time units, that is milliseconds times timeDivisor.
 */
#include "crossinggen/crossingstream.h"

#include "model/competitorregistry.h"
#include "model/crossingprocessing.h"
#include "model/linecrossing.h"
#include "model/rollinglap.h"
#include "model/runningorder.h"
#include "sessiondb/linecrossinglog.h"
#include "support/modelbuilder.h"

#include <QDate>

#include <algorithm>

namespace {

constexpr int64_t MsPerDay = 86400000;

// The session day: 30 May 2026 (days since 30 December 1899).
double SessionDay()
{
    // Whole days only, 46172 for this date; callers add the time of day as a fraction of a day.
    return double(QDate(1899, 12, 30).daysTo(QDate(2026, 5, 30)));
}

} // namespace

CrossingStream::CrossingStream(const CrossingStreamParams& params) : params_(params)
{
    params_.cars = std::max(0, params_.cars);
    params_.laps = std::max(0, params_.laps);
    // Has to come before the sections clamp, whose upper bound is lines - 1: with at least 4 lines
    // that bound is 3 or more, so the range stays valid.
    params_.lines = std::max(4, params_.lines);
    params_.sections = std::clamp(params_.sections, 2, params_.lines - 1);
    params_.timeDivisor = params_.timeDivisor == 10 ? 10 : 1;
    params_.startTimeOfDay = std::clamp<int64_t>(params_.startTimeOfDay, 0, MsPerDay - 1);
    track_.trackLines = params_.lines - 2;
    track_.pitIn = track_.trackLines;
    track_.pitOut = track_.trackLines + 1;
    startDate_ = SessionDay();

    // The flags use a generator of their own, and so does each car below, so changing the number
    // of cars leaves the other cars' crossings as they were.
    SeededRandom session(params_.seed);
    yellows_ = PlanFlagPeriods(params_, session);
    std::vector<Pending> heap;
    heap.reserve(size_t(params_.cars));
    pending_ = decltype(pending_)(std::greater<Pending>(), std::move(heap));
    for (int c = 0; c < params_.cars; ++c) {
        SeededRandom random(params_.seed * 0x100000001B3ull + uint64_t(c + 1) * 0x9E3779B97F4A7C15ull);
        cars_.push_back(PlanCarCrossings(params_, track_, yellows_, c, random));
        total_ += int64_t(cars_.back().size());
        // Only the car's first crossing goes in; Next adds the following one when it takes this
        // one out.
        if (!cars_.back().empty())
            pending_.push({cars_.back().front().elapsed, c, 0});
    }
}

void CrossingStream::Prepare(RaceModel& model) const
{
    ModelBuildParams track;
    track.sections = params_.sections;
    track.lines = params_.lines;
    BuildSeededTrack(model, track);

    TSessionInfo& s = model.CurrentSession;
    s.SessionCode = params_.sessionCode;
    s.RunType = params_.runType;
    s.RunName = QStringLiteral("Generated session");
    s.SessionState = QStringLiteral("In Progress");
    s.TimeDivisor = params_.timeDivisor;
    s.TimeDigits = params_.timeDivisor == 10 ? 4 : 3;
    s.TrackStatus = s.LastFlag = green_;
    s.TrackLength = model.TrackModel.TrackLength;
    // At most 86399999 * 10 = 863999990, which fits 32 bits.
    s.StartTimeOfDay = static_cast<int32_t>(params_.startTimeOfDay * params_.timeDivisor);
    s.StartDateTime = startDate_ + double(params_.startTimeOfDay) / MsPerDay;
    s.TimeOfDayMs = params_.startTimeOfDay;
    s.TotalLaps = params_.laps;

    for (int c = 0; c < params_.cars; ++c) {
        // Store uses the event's car number directly as list index, so car c must end up at index
        // c. That is why the model has to be fresh.
        const int index = FindCompetitor(model, QString::number(c + 1), true);
        TCompetitorInfo& car = model.CompetitorList[index];
        car.DriverName = QStringLiteral("Driver %1").arg(c + 1);
        car.StartPosition = c + 1;
        car.Position = c + 1;
    }
    PointViews(model);
    ComputeRunningOrder(model);
}

bool CrossingStream::Next(CrossingEvent& event)
{
    if (pending_.empty())
        return false;
    // Copied, because pop destroys the entry that top refers to.
    const Pending next = pending_.top();
    pending_.pop();
    const std::vector<PlannedCrossing>& car = cars_[size_t(next.car)];
    const PlannedCrossing& p = car[next.index];
    event.car = next.car;
    event.line = p.line;
    event.elapsed = p.elapsed * params_.timeDivisor;
    event.lap = p.lap;
    event.endsLap = p.endsLap;
    event.pitLane = p.pitLane;
    // Each plan is in time order, so one waiting crossing per car is enough for the heap top to be
    // the earliest of all. Equal times go to the lower car index.
    if (next.index + 1 < car.size())
        pending_.push({car[next.index + 1].elapsed, next.car, next.index + 1});
    return true;
}

const QString& CrossingStream::FlagAt(int64_t elapsed) const
{
    // Flag periods are in milliseconds, so time units are divided back first: 25000 units at
    // divisor 10 are looked up as 2500.
    return IsYellowAt(yellows_, elapsed / params_.timeDivisor) ? yellow_ : green_;
}

int64_t CrossingStream::TimeOfDayAt(int64_t elapsed) const
{
    const int64_t day = MsPerDay * params_.timeDivisor;
    // Wraps at midnight: at divisor 1, a start at 86399000 plus 2000 elapsed gives 1000.
    // DateTimeAt does not wrap but runs on into the next day.
    return (params_.startTimeOfDay * params_.timeDivisor + elapsed) % day;
}

double CrossingStream::DateTimeAt(int64_t elapsed) const
{
    const double ms = double(params_.startTimeOfDay) + double(elapsed) / params_.timeDivisor;
    return startDate_ + ms / MsPerDay;
}

TCompetitorInfo& CrossingStream::Store(RaceModel& model, const CrossingEvent& event) const
{
    TCompetitorInfo& car = model.CompetitorList[event.car];
    const TTimeLine& line = model.TrackModel.TimeLines.at(event.line);
    const QString& flag = FlagAt(event.elapsed);

    // The session clock and flag, as the heartbeat keeps them.
    TSessionInfo& session = model.CurrentSession;
    // The maximum keeps the session clock from running backwards.
    session.ElapsedSeconds = std::max(session.ElapsedSeconds, double(event.elapsed) / 1000.0 / params_.timeDivisor);
    if (session.TrackStatus != flag)
        session.TrackStatus = flag;
    session.TimeOfDayMs = TimeOfDayAt(event.elapsed) / params_.timeDivisor;

    // The gap to the car that crossed the line before.
    int64_t gap = 0;
    QString prior;
    // Gap and prior car stay 0 and empty when no car has crossed this line yet, or when its last
    // crossing is later than this one.
    if (!line.LastCar.isEmpty() && event.elapsed >= line.LastCrossingElapsed) {
        gap = event.elapsed - line.LastCrossingElapsed;
        prior = line.LastCar;
    }
    car.GapOnTrack = static_cast<int32_t>(gap);
    car.PriorCar = prior;
    if (event.line == 0) {
        // The crossing that starts lap 1 carries -1 here, so it leaves the lap count and elapsed
        // time alone.
        if (event.endsLap >= 1) {
            car.Laps = event.endsLap;
            car.ElapsedTime = event.elapsed;
        }
        if (car.TrackStatus != flag)
            car.TrackStatus = flag;
    }
    car.CurrentLapIndex = event.lap;
    // The pit-out crossing is flagged as pit lane too, yet the car is active again from there on.
    car.Status = event.pitLane && event.line != track_.pitOut ? inPit_ : active_;

    TCrossingInfo crossing;
    crossing.Number = car.Number;
    crossing.ElapsedTime = event.elapsed;
    crossing.TimeOfDay = TimeOfDayAt(event.elapsed);
    crossing.TrackStatus = flag;
    crossing.CrossingStatus = event.pitLane ? inLane_ : onTrack_;
    crossing.Source = source_;
    crossing.Lap = event.lap;
    crossing.PriorCar = prior;
    crossing.GapOnTrack = gap;
    crossing.PushToPass = car.PushToPass;
    crossing.TimeLine = line.Name;
    crossing.TrackPosition = car.TrackPosition;
    crossing.CrossingTime = DateTimeAt(event.elapsed);
    StoreLineCrossing(model, car, event.line, crossing, crossing.CrossingTime);
    car.Telemetry.CurrentTimeLine = event.line;
    car.Telemetry.LastLine = line.Name;
    car.TimeOfDay = crossing.TimeOfDay;
    // CurrentLap does not yet count a lap that this crossing ends, since Complete raises it later.
    InsertLineCrossingRow(model, car, crossing, session.CurrentLap, crossing.CrossingTime);
    return car;
}

void CrossingStream::Complete(RaceModel& model, const CrossingEvent& event) const
{
    if (event.endsLap < 1)
        return;
    TCompetitorInfo& car = model.CompetitorList[event.car];
    const int lapNumber = event.endsLap;
    // Records are indexed by lap number, so lap 3 needs a size of 4.
    if (car.LapTimes.size() <= lapNumber)
        car.LapTimes.resize(lapNumber + 1);
    {
        TLapTimes& lap = car.LapTimes[lapNumber];
        // The start/finish crossing that opens a lap is stored in that lap, so the first entry is
        // its start: from 1000 to 92000 gives 91000. Without crossings the time counts from 0.
        const int64_t started = lap.Crossings.isEmpty() ? 0 : lap.Crossings.front().ElapsedTime;
        lap.Lap = lapNumber;
        lap.LapTime = event.elapsed - started;
        lap.ElapsedTime = event.elapsed;
        lap.TimeOfDay = TimeOfDayAt(event.elapsed);
        lap.Status = event.pitLane ? inLane_ : onTrack_;
        lap.TrackStatus = FlagAt(event.elapsed);
        lap.DriverName = car.DriverName;
        car.LastLapTime = lap.LapTime;
        car.LapStatus = lap.Status;
        // A fastest time below 1 means none is set yet. An equal time does not replace it, so the
        // earlier lap stays the fastest.
        if (car.FastTime < 1 || lap.LapTime < car.FastTime) {
            car.FastTime = lap.LapTime;
            car.FastLap = lapNumber;
            car.BestLap = lap;
        }
    }
    TSessionInfo& session = model.CurrentSession;
    // A lapped car finishing a lower lap must not pull the session's lap back.
    session.CurrentLap = std::max(session.CurrentLap, lapNumber);
    PointViews(model);
    ComputeRunningOrder(model);
    // Filled in last, because the position comes from the running order just computed.
    car.LapTimes[lapNumber].Position = car.Position;
}

void FeedCrossing(RaceModel& model, const CrossingStream& stream, const CrossingEvent& event)
{
    TCompetitorInfo& car = stream.Store(model, event);
    UpdateCompetitorSections(model, car, false);
    UpdateRollingLap(model, car);
    stream.Complete(model, event);
}

int64_t RunCrossingStream(RaceModel& model, CrossingStream& stream, int64_t count)
{
    stream.Prepare(model);
    int64_t fed = 0;
    CrossingEvent event;
    // A negative count means no limit. The count is tested before Next, so reaching it does not
    // take a crossing out of the stream and lose it.
    while ((count < 0 || fed < count) && stream.Next(event)) {
        FeedCrossing(model, stream, event);
        ++fed;
    }
    return fed;
}
