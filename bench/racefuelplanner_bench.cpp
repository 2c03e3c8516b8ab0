#include <benchmark/benchmark.h>

#include "reports/pitfuel/core/racefuelplanner.h"
#include "support/racefuelinputs.h"

#include <algorithm>
#include <chrono>
#include <vector>

// The race fuel planner ("Calc" of the Pit Stops tab) over 10 000 random inputs: timed races,
// lap races and both, with pit times, yellow laps and pace laps over wide ranges (some of them
// keep the timed search from settling, so it runs to its round limit). The target: every run
// within 1 ms; the counter max_ms is the slowest run of the last pass.
namespace {

void BM_RaceFuelPlanner(benchmark::State& state)
{
    const std::vector<RaceFuelInputs> inputs = RandomRaceFuelInputs(10000);
    double slowest = 0;
    for (auto _ : state) {
        slowest = 0;
        for (const RaceFuelInputs& in : inputs) {
            const auto start = std::chrono::steady_clock::now();
            benchmark::DoNotOptimize(PlanRaceFuel(in));
            const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
            slowest = std::max(slowest, took.count());
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(inputs.size()));
    state.counters["max_ms"] = slowest;
}
BENCHMARK(BM_RaceFuelPlanner)->Unit(benchmark::kMillisecond);

} // namespace
