#pragma once

// The generator's random numbers: SplitMix64, integer arithmetic only, so that one seed gives the
// same race on every machine and with every standard library.

#include <cstdint>

class FeedRandom
{
public:
    explicit FeedRandom(uint64_t seed) : state_(seed) {}

    uint64_t Next()
    {
        uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }

    // A whole number from `low` to `high`, both included.
    int64_t Uniform(int64_t low, int64_t high)
    {
        if (high <= low)
            return low;
        return low + int64_t(Next() % uint64_t(high - low + 1));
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
    uint64_t state_;
};
