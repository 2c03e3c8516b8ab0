#pragma once

// The lap check of the messages that make room for a car's lap ($C, $S): a lap the car cannot
// have reached by now (LapCeiling) rejects the message before anything changes.

#include "model/racemodel.h"

#include <QString>

#include <cstdint>

// Throws FeedRejected when car `number` (found without being made) cannot have reached lap `lap`
// with the session's clock and `claimedElapsed` (time units, 0 or less for none) as the race time.
void CheckReachableLap(RaceModel& model, const QString& number, int64_t lap, int64_t claimedElapsed);
