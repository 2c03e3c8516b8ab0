#pragma once

// The timing plan behind a crossing stream: when each car crosses which timing line.

#include "support/seededrandom.h"

#include <cstdint>
#include <vector>

struct CrossingStreamParams;

// One planned crossing of one car.
struct PlannedCrossing
{
    int64_t elapsed = 0;  // session elapsed time, milliseconds
    int32_t line = 0;     // timing-line index
    int32_t lap = 0;      // the lap record the crossing is stored in (the car's lap in progress)
    int32_t endsLap = -1; // at a start/finish crossing: the lap it completes, else -1
    bool pitLane = false; // crossed in the pit lane
};

// A yellow flag period, elapsed milliseconds [start, end).
struct FlagPeriod
{
    int64_t start = 0;
    int64_t end = 0;
};

// The track as the plan sees it: timing line 0 is the start/finish line, lines 1 .. trackLines - 1
// lie round the lap in order, then the pit-in and pit-out lines.
struct PlanTrack
{
    int trackLines = 0;
    int pitIn = 0;
    int pitOut = 0;
};

// Yellow periods spread evenly over the session, each two or three laps long.
std::vector<FlagPeriod> PlanFlagPeriods(const CrossingStreamParams& params, SeededRandom& random);

// Every crossing of car `car` (0 = first on the grid) in order of time.
std::vector<PlannedCrossing> PlanCarCrossings(const CrossingStreamParams& params, const PlanTrack& track,
                                              const std::vector<FlagPeriod>& yellows, int car, SeededRandom& random);

// Whether a yellow period covers the elapsed time.
bool IsYellowAt(const std::vector<FlagPeriod>& yellows, int64_t elapsedMs);
