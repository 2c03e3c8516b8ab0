#pragma once

// The live lap figures of a car, brought up to date after each of its timing-line crossings:
// the rolling lap (the time since the car crossed the same line one lap earlier) and its best
// rolling lap, the time into the lap in progress with its deltas to the car's own best lap and to
// the reference car's, the projected lap and the better of it and the fast lap, and outside races
// the place those would give (in oval qualifying: the projected run total, its place and the car's
// place at its last timing line).

#include "model/racemodel.h"

#include <utility>

// Runs after the crossing decoder stored the car's crossing and set LineElapsed, LapStartElapsed
// and SectionEntryElapsed (StoreLineCrossing) and after UpdateCompetitorSections; ends with the
// live projected order (ComputeLiveProjectedRank).
//
// The reference car is the car in place 1 of OverallRankOrder in a race and of MainOrder in other
// sessions. With UseSectionTime the lap in progress is measured by its completed sections of kind
// "S", otherwise by the elapsed times of the crossings. A car that is not "Active" gets zero
// deltas, projected lap and rank, and its FastTime as ProjectedBestTime; its rolling lap stays.
//
// `afterTrackOrder`: the track order was rebuilt for this crossing (ComputeTrackOrder) and no
// other car than this one was written since, so that the live projected order compares only this
// car (ComputeLiveProjectedRankAfterTrackOrder).
void UpdateRollingLap(RaceModel& model, TCompetitorInfo& car, bool afterTrackOrder = false);

// The figures of the lap in progress that UpdateRollingLap brings up to date, and nothing else:
// the time into the lap and its deltas, the rolling lap, the projected lap and ProjectedBestTime
// (a car that is not "Active" gets zeros and its FastTime, as there). The reference car and the
// leader are taken from `runningOrder` and `overallOrder` over `cars`, by the same rule. For a
// copy of a car set back to an earlier crossing, with the orders of the copies.
void ProjectLapInProgress(const RaceModel& model, TCompetitorInfo& car, const ArrayOfCompetitors& cars,
                          const TArrayOfScoreboard& runningOrder, const TArrayOfScoreboard& overallOrder);

// Runs `project` on the car with the fast lap and time (and, where `bestLap` is given, the best
// lap) it had before its last completed lap's message, then gives the car its own back. The feed
// sends the start/finish passing before the lap's message, so the crossing that ended the lap was
// projected from what the message of the lap before had named.
template <class Project>
void WithFastLapBefore(TCompetitorInfo& car, int32_t fastLap, int64_t fastTime, TLapTimes* bestLap, Project&& project)
{
    std::swap(car.FastLap, fastLap);
    std::swap(car.FastTime, fastTime);
    if (bestLap)
        std::swap(car.BestLap, *bestLap);
    project();
    std::swap(car.FastLap, fastLap);
    std::swap(car.FastTime, fastTime);
    if (bestLap)
        std::swap(car.BestLap, *bestLap);
}

// Sets LiveDeltaKnown as UpdateRollingLap would from the car's laps as they stand, and nothing
// else: for a car read back with its live figures (a session file keeps LiveDelta but not whether
// it was measured).
void DeriveLiveDeltaKnown(const RaceModel& model, TCompetitorInfo& car);
