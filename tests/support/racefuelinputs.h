#pragma once

#include "reports/pitfuel/core/racefuelplanner.h"

#include <cstdint>
#include <vector>

// Random inputs of the race fuel planner over wide ranges: timed races, lap races and both, with
// pit times, yellow laps and pace laps that now and then keep the timed search from settling.
// The same seed gives the same inputs.
std::vector<RaceFuelInputs> RandomRaceFuelInputs(int count, uint64_t seed = 144);
