#include <benchmark/benchmark.h>

#include "support/modelbuilder.h"

// Cost of the seeded model that other benchmarks build in their setup: 60 cars, 6 sections and
// 10 timing lines, for a growing number of laps.
static void BM_BuildSeededRaceModel(benchmark::State& state)
{
    ModelBuildParams params;
    params.cars = 60;
    params.laps = static_cast<int>(state.range(0));
    params.sections = 6;
    params.lines = 10;
    for (auto _ : state) {
        RaceModel model;
        BuildRaceModel(model, params);
        benchmark::DoNotOptimize(model.CompetitorList.data());
    }
    state.SetItemsProcessed(state.iterations() * params.cars * params.laps);
}
BENCHMARK(BM_BuildSeededRaceModel)->Arg(50)->Arg(200)->Unit(benchmark::kMillisecond);
