#pragma once

// The per-car values that a loaded session derives from the car's lap list: the laps ordered by
// time, the average lap and the second fastest lap. The database restore and the snapshot load
// both run this after a car's laps are in place.

#include "model/competitor.h"
#include "model/racemodel.h"

// Which lap may become the second fastest: the lap after the first one that takes the car's
// FastTime or longer (AnyLap), or only such a lap that has a time (TimedLapOnly; an untimed lap
// there, entry 0 of the lap list or a lap in progress, leaves SecondFastLap/SecondFastTime as
// they were).
enum class SecondFastRule { AnyLap, TimedLapOnly };

// Rebuilds LapsByTime, sets AverageLap (threshold 0, no filters) and the second fastest lap. A car
// without laps is left as it is.
void RecomputeLapValues(const RaceModel& model, TCompetitorInfo& car, SecondFastRule rule);

// The position a car held before its lap `laps` + 1 was completed: the one stored on lap `laps`,
// else on lap `laps` - 1, else `otherwise`.
int32_t PositionBeforeLap(const TCompetitorInfo& car, int32_t laps, int32_t otherwise);
