#pragma once

// The lap check of the messages that make room for a car's lap ($C, $S): a lap the car cannot
// have reached by now (LapCeiling) rejects the message before anything changes.

#include "model/racemodel.h"

#include <cstdint>

// Throws FeedRejected when the car at competitor index `car` (-1 for a car not made yet) cannot
// have reached lap `lap` with the session's clock and `claimedElapsed` (time units, 0 or less for
// none) as the race time. The caller looks the car up once, without making it, and makes a
// missing car only after the check.
void CheckReachableLap(const RaceModel& model, int car, int64_t lap, int64_t claimedElapsed);
