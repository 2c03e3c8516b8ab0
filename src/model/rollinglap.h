#pragma once

// The live lap figures of a car, brought up to date after each of its timing-line crossings:
// the rolling lap (the time since the car crossed the same line one lap earlier) and its best
// rolling lap, the time into the lap in progress with its deltas to the car's own best lap and to
// the reference car's, the projected lap and the better of it and the fast lap, and outside races
// the place those would give (in oval qualifying: the projected run total, its place and the car's
// place at its last timing line).

#include "model/racemodel.h"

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

// Sets LiveDeltaKnown as UpdateRollingLap would from the car's laps as they stand, and nothing
// else: for a car read back with its live figures (a session file keeps LiveDelta but not whether
// it was measured).
void DeriveLiveDeltaKnown(const RaceModel& model, TCompetitorInfo& car);
