// The lap chart grid's table at the end of a long race, 60 cars × 800 laps: the rebuild entry
// (every lap; target 40 ms) and the update after one new lap, every car's standing marked as a
// drain marks it (target 5 ms).
#include <benchmark/benchmark.h>

#include "model/changeset.h"
#include "model/lapchart.h"
#include "reports/graphs/core/lapchartmodel.h"
#include "support/modelbuilder.h"

namespace {

RaceModel& LapChartRace()
{
    static RaceModel* model = [] {
        auto* m = new RaceModel;
        ModelBuildParams params;
        params.cars = 60;
        params.laps = 800;
        params.classes = 3;
        BuildRaceModel(*m, params);
        UpdateLapChartOrders(*m, false);
        return m;
    }();
    return *model;
}

} // namespace

static void BM_LapChartTableRebuild(benchmark::State& state)
{
    RaceModel& model = LapChartRace();
    LapChartModel table;
    for (auto _ : state)
        table.Rebuild(model, {});
    state.SetItemsProcessed(state.iterations() * 60 * 800);
}
BENCHMARK(BM_LapChartTableRebuild)->Unit(benchmark::kMillisecond);

// The leader's last lap changes (a new lap as the table sees it: one car's record, its column
// computed again) while the drain marked every car's standing.
static void BM_LapChartTableUpdateAfterOneLap(benchmark::State& state)
{
    RaceModel& model = LapChartRace();
    LapChartModel table;
    table.Rebuild(model, {});
    const int32_t leader = model.MainOrder.at(1).CompetitorIndex;
    TLapTimes& last = model.CompetitorList[leader].LapTimes.last();
    bool pit = false;
    for (auto _ : state) {
        pit = !pit;
        last.Status = pit ? QStringLiteral("P") : QStringLiteral("T");
        ModelChangeSet changes;
        changes.markAllCars(CarChangeStanding);
        changes.markCar(leader, CarChangeLaps);
        table.Update(model, changes);
    }
    last.Status = QStringLiteral("T");
}
BENCHMARK(BM_LapChartTableUpdateAfterOneLap)->Unit(benchmark::kMillisecond);
