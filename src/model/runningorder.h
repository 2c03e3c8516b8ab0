#pragma once

// The running order of the session: each car's place, its gaps and differences to the leader and
// to the car ahead with their texts, the session's leader and lap; and the biggest mover.

#include "model/racemodel.h"

#include <cstdint>

// Rebuilds ViewOrder, every viewed car's Position, LapsBehindLeader/Next, TimeBehindLeader/Next,
// DiffText and GapText, and the session's leader number and current lap (race) or total laps.
// Works on the views (ViewCompetitors, ViewOrder, ViewSession), so it orders the live or the
// replayed cars; ViewOrder is the live or the replay's main order, so the result is theirs too.
//
// - Before the start of a race (track status "U", state "W...") the cars stand by start position
//   and only ViewOrder holds that grid until the views are pointed again.
// - While the leader of a race has completed no lap the feed's order stays as it is.
// - Cars without an active number, cars in the pit without an elapsed time and cars whose number
//   begins with "P" stand after the ranked cars, in list order.
// - Race: by laps, then elapsed time. Other sessions: by fast time, then the next lap time after
//   the fastest, then (cars without a fast time) by laps and elapsed time.
void ComputeRunningOrder(RaceModel& model);

// The index in CompetitorList (the live cars) of the car that gained most places since the start
// (StartPosition - Position); of equal gains the better position. -1 when there are no cars.
int32_t FindBiggestMover(const RaceModel& model);
