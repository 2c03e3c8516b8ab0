#include <benchmark/benchmark.h>

#include "model/bests.h"
#include "model/deltas.h"
#include "model/lapchart.h"
#include "support/modelbuilder.h"

namespace {

// A 24-hour race at its end: 60 cars × 700 laps, 6 sections and 10 timing lines, three classes,
// views pointed at the live data.
RaceModel& DayLongRace()
{
    static RaceModel* model = [] {
        auto* m = new RaceModel;
        BuildRaceModel(*m, DayLongRaceParams(24));
        m->CurrentSession.SessionLength = 24 * 3600;
        m->ReferenceCompetitor.Number = m->CompetitorList[5].Number;
        PointViews(*m);
        return m;
    }();
    return *model;
}

} // namespace

// What an option change (tow filter, in-lap filter, minimum section times) runs: every car's
// bests and tow measures over all its laps, then the section ranks and the delta records.
static void BM_RecalculateBestsAndDeltas(benchmark::State& state)
{
    RaceModel& model = DayLongRace();
    model.TowFilter = state.range(0) != 0;
    for (auto _ : state) {
        RecalculateBests(model);
        RecalculateDeltas(model);
    }
    model.TowFilter = false;
    state.SetItemsProcessed(state.iterations() * 60 * 700);
}
BENCHMARK(BM_RecalculateBestsAndDeltas)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The lap dispatcher after every completed lap: the lap chart brought up to date at lap 700
// without a rebuild, with the class places of every lap.
static void BM_UpdateLapChartOrders(benchmark::State& state)
{
    RaceModel& model = DayLongRace();
    UpdateLapChartOrders(model, false);
    for (auto _ : state)
        UpdateLapChartOrders(model, false);
    state.SetItemsProcessed(state.iterations() * 60 * 700);
}
BENCHMARK(BM_UpdateLapChartOrders)->Unit(benchmark::kMicrosecond);

// The rebuild of every lap from the elapsed times (restore, or the lap chart's refresh).
static void BM_RebuildLapChartOrders(benchmark::State& state)
{
    RaceModel& model = DayLongRace();
    for (auto _ : state)
        UpdateLapChartOrders(model, true);
    state.SetItemsProcessed(state.iterations() * 60 * 700);
}
BENCHMARK(BM_RebuildLapChartOrders)->Unit(benchmark::kMillisecond);
