#pragma once

// Counts over a race model that several tests and benchmarks compare with what was stored.

#include "model/racemodel.h"

#include <cstdint>

// The crossings held in the lap records of the model's cars that name a timing line: the rows
// SaveLineCrossings writes.
int64_t CountNamedCrossings(const RaceModel& model);
