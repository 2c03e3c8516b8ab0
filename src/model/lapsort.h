#pragma once

// The two small sorts of the race model: laps by lap time, and integers.

#include "model/laprecords.h"

#include <QList>

#include <cstdint>

// The value that a lap without a time (LapTime 0) takes, and keeps, in SortLaps.
constexpr int64_t UntimedLapTime = 3599999;

// Orders the laps in place by LapTime, fastest first; a lap whose LapTime is 0 is given
// UntimedLapTime first and so goes last. Nothing for fewer than two laps. Laps with equal times
// end in the order of a middle-pivot quicksort (not necessarily their first order).
void SortLaps(TLapTimesArray& laps);

// Orders entries 0 to `highIndex` of the list ascending in place (`highIndex` is held to the
// list's last index); nothing when it is below 1.
void SortIntegers(QList<int32_t>& values, qsizetype highIndex);
