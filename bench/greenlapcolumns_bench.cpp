#include <benchmark/benchmark.h>

#include "grids/core/greenlaps.h"
#include "grids/core/resultrowbuilder.h"
#include "grids/core/resultsgrid.h"
#include "model/lapscans.h"
#include "support/modelbuilder.h"

#include <array>

namespace {

// Four cars that have run 1000 laps with pit stops and yellows, viewed live.
RaceModel& ThousandLapField()
{
    static RaceModel* model = [] {
        auto* m = new RaceModel;
        ModelBuildParams params;
        params.cars = 4;
        params.laps = 1000;
        params.pitStops = 25;
        params.yellowPeriods = 30;
        params.seed = 57;
        BuildRaceModel(*m, params);
        PointViews(*m);
        return m;
    }();
    return *model;
}

const std::array<const char*, 3> GreenLapTitles = {"GLSP", "LST", "LSP_MAXG"};

// One cell of the column as a refresh renders it, the car's results kept from the refresh before.
void BM_GreenLapCellKept(benchmark::State& state)
{
    RaceModel& model = ThousandLapField();
    ResultsGrid grid;
    grid.SetTitles({QString::fromLatin1(GreenLapTitles.at(size_t(state.range(0))))});
    ResultRowBuilder builder;
    const ResultRenderOptions options;
    builder.BuildRow(grid, model, 1, 1, false, options);
    for (auto _ : state) {
        builder.BuildRow(grid, model, 1, 1, false, options);
        benchmark::DoNotOptimize(grid.Cell(0, 1));
    }
    state.SetLabel(GreenLapTitles.at(size_t(state.range(0))));
}
BENCHMARK(BM_GreenLapCellKept)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

// The same cell right after the lap engine forgot its scans: every lap is walked again.
void BM_GreenLapCellAfterForget(benchmark::State& state)
{
    RaceModel& model = ThousandLapField();
    ResultsGrid grid;
    grid.SetTitles({QString::fromLatin1(GreenLapTitles.at(size_t(state.range(0))))});
    ResultRowBuilder builder;
    const ResultRenderOptions options;
    builder.BuildRow(grid, model, 1, 1, false, options);
    for (auto _ : state) {
        ForgetLapScans(model);
        builder.BuildRow(grid, model, 1, 1, false, options);
        benchmark::DoNotOptimize(grid.Cell(0, 1));
    }
    state.SetLabel(GreenLapTitles.at(size_t(state.range(0))));
}
BENCHMARK(BM_GreenLapCellAfterForget)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

// The three figures walked over every lap, without the cache.
void BM_GreenLapFullRescan(benchmark::State& state)
{
    const RaceModel& model = ThousandLapField();
    const TCompetitorInfo& car = model.CompetitorList.at(1);
    for (auto _ : state) {
        benchmark::DoNotOptimize(GreenLapsSinceStop(model, car, GreenLapWalk::Full));
        benchmark::DoNotOptimize(GreenLapsOnTires(model, car, GreenLapWalk::Full));
        benchmark::DoNotOptimize(LongestDoubleGreenStint(model, car, GreenLapWalk::Full));
    }
}
BENCHMARK(BM_GreenLapFullRescan)->Unit(benchmark::kMicrosecond);

} // namespace
