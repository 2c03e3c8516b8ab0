#pragma once

// The generator's random numbers: SplitMix64 (SeededRandom, shared with the test data builders),
// integer arithmetic only, so that one seed gives the same race on every machine and with every
// standard library.

#include "support/seededrandom.h"

#include <cstdint>

class FeedRandom
{
public:
    explicit FeedRandom(uint64_t seed) : source_(seed) {}

    uint64_t Next() { return source_.next(); }

    // A whole number from `low` to `high`, both included; `low` without a draw when the range
    // holds one number or none.
    int64_t Uniform(int64_t low, int64_t high)
    {
        if (high <= low)
            return low;
        return source_.between(low, high);
    }

    // A bell-shaped deviation from -amplitude to +amplitude (the mean of three uniform draws).
    int64_t Spread(int64_t amplitude)
    {
        if (amplitude <= 0)
            return 0;
        return (Uniform(-amplitude, amplitude) + Uniform(-amplitude, amplitude) + Uniform(-amplitude, amplitude)) / 3;
    }

    // True once in `n` draws on average.
    bool OneIn(int64_t n) { return n <= 1 || Uniform(1, n) == 1; }

private:
    SeededRandom source_;
};
