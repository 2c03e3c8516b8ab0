/*
 * Fills a list of inputs from one seeded engine that each draw advances, so adding, removing or
 * reordering a draw changes the values that follow for the same seed.
 */
#include "support/racefuelinputs.h"

#include <random>

std::vector<RaceFuelInputs> RandomRaceFuelInputs(int count, uint64_t seed)
{
    std::mt19937_64 random(seed);
    const auto uniform = [&random](double low, double high) {
        return std::uniform_real_distribution<double>(low, high)(random);
    };
    const auto whole = [&random](int64_t low, int64_t high) {
        return std::uniform_int_distribution<int64_t>(low, high)(random);
    };
    std::vector<RaceFuelInputs> inputs;
    inputs.reserve(count);
    for (int i = 0; i < count; ++i) {
        RaceFuelInputs in;
        in.TrackLength = uniform(0.01, 20);
        in.Capacity = uniform(0.1, 200);
        in.GreenEconomy = uniform(0.1, 60);
        in.YellowEconomy = uniform(0.1, 120);
        // whole(0, 3) has four equally likely results, so about a quarter of the inputs have no
        // duration; uniform() is drawn in the other case only.
        in.Duration = whole(0, 3) == 0 ? 0 : uniform(1, 4e8);
        in.GreenLap = uniform(1, 6e5);
        in.YellowLap = whole(0, 1) ? 0 : uniform(1, 1e6);
        in.PitTime = uniform(0, 3e6);
        in.YellowLaps = whole(0, 200);
        in.TotalLaps = whole(0, 2) == 0 ? 0 : whole(1, 3000);
        in.PaceLaps = whole(0, 30);
        inputs.push_back(in);
    }
    return inputs;
}
