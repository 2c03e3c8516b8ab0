#pragma once

// The crossing stream of the benchmarks' day-long race: 60 cars, 20 sections, 25 timing lines,
// 24 pit visits a car and 30 yellow periods, run for `laps` laps.

#include "crossinggen/crossingstream.h"

inline CrossingStreamParams DayLongCrossingParams(int laps)
{
    CrossingStreamParams params;
    params.cars = 60;
    params.laps = laps;
    params.sections = 20;
    params.lines = 25;
    params.pitStops = 24;
    params.yellowPeriods = 30;
    params.startTimeOfDay = 14 * 3600000;
    return params;
}
