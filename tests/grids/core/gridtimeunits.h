#pragma once

#include <cstdint>

// One second in time units (divisor 1), for the time texts of the grid tests.
constexpr int64_t S = 1000;
