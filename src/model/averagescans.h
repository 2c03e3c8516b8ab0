#pragma once

// The look-back of the average section times over a car's laps. An average takes the times of a
// few recent laps that count (green or yellow, not an outlier); a car that leads for long under
// one flag may have none of the other flag for thousands of laps, and its outliers may pile up.
// Below the car's settled laps (lapscans.h) the look-back reads the remembered laps of the
// average's flag instead of every lap, and finds those below an outlier bound without reading the
// others, so one average costs a few steps however long the session.

#include "model/racemodel.h"

#include <cstdint>

// The list of an average scan that section `i` of a lap joins: 'G' (green), 'Y' (yellow) or 0
// (neither), with the section's time.
struct AverageCandidate
{
    char Flag = 0;
    int32_t Time = 0;
};
using AverageCandidateTest = AverageCandidate (*)(const TLapTimes& lap, int32_t i);

// One kind of average: the car's remembered scans it keeps (by section index) and the test that
// sorts laps into them.
struct AverageKind
{
    QList<AverageLapScan> CarLapScans::*Scans;
    AverageCandidateTest Test;
};

// Whether section `i` of the lap has a time.
inline bool HasSectionTime(const TLapTimes& lap, int32_t i)
{
    return i >= 0 && i < lap.Sections.size() && lap.Sections.at(i).SectionTime > 0;
}

// The look-back of one kind of average over section `i` of a car. The laps after the car's settled
// laps are read from their records; the car's remembered scan is brought up to its settled laps
// only when a look reaches below them, which the common look (the last few laps, all counting)
// does not: a settled lap is read when it is needed, not every time a lap settles. Valid while the
// car's laps are not written.
class AverageLookBack
{
public:
    AverageLookBack(const RaceModel& model, const TCompetitorInfo& car, const AverageKind& kind, int32_t i);

    // The truncated mean of the times of up to `wanted` laps, from lap `from` down to lap 1, whose
    // section the kind's test puts in the list of `flag` and, when `outlierBase` is not 0, whose
    // time is below 1.5 times it; 0 when no lap counts.
    int32_t MeanOfLatestLaps(int32_t from, int32_t wanted, char flag, int64_t outlierBase) const;
    // The latest lap from `from` down to lap 1 with a time in the section; 0 when none has.
    int32_t LatestTimedLap(int32_t from) const;

private:
    // The remembered scan, brought up to the settled laps at the first call; null when the car has
    // none (every lap is read then).
    const AverageLapScan* Scan() const;

    const RaceModel& model_;
    const TCompetitorInfo& car_;
    const AverageKind& kind_;
    int32_t i_;
    int32_t settled_; // the car's settled lap: the laps after it are read from their records
    mutable const AverageLapScan* scan_ = nullptr;
    mutable bool scanResolved_ = false;
};

// AverageLookBack::MeanOfLatestLaps of a look-back made for it alone.
int32_t MeanOfLatestLaps(const RaceModel& model, const TCompetitorInfo& car, const AverageKind& kind, int32_t i,
                         int32_t from, int32_t wanted, char flag, int64_t outlierBase);

// AverageLookBack::LatestTimedLap of a look-back made for it alone.
int32_t LatestTimedLap(const RaceModel& model, const TCompetitorInfo& car, const AverageKind& kind, int32_t i,
                       int32_t from);

// A lap at or before the settled laps was written (a section-time message): the average scans of
// the car look at it and every lap after it again.
void ReopenAverageScans(const RaceModel& model, const TCompetitorInfo& car, int32_t lap);
