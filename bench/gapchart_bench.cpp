/*
 * Measures one complete rebuild of the chart's plan from the model, the checked menu items and the
 * window state. The race is built before timing starts, and the series and point counts of the
 * last plan are reported beside the time.
 */
#include <benchmark/benchmark.h>

#include "model/racemodel.h"
#include "reports/graphs/core/chartrefresh.h"
#include "support/modelbuilder.h"

// The gap analysis chart of a long race: 60 cars of 800 laps, vs Average Lap with caution
// offsets, 5 extrapolated laps and the virtual lines "L", "12L" and "7G2.5".

namespace {

RaceModel& GapRace()
{
    // Built on the first call and never freed, so repeated runs of the benchmark share one model.
    static RaceModel* model = [] {
        auto* race = new RaceModel();
        ModelBuildParams params;
        params.cars = 60;
        params.laps = 800;
        params.sections = 6;
        params.lines = 10;
        params.classes = 3;
        params.yellowPeriods = 20;
        BuildRaceModel(*race, params);
        PointViews(*race);
        // The cast drops the fraction: 24000500 over 800 laps gives 30000. A car without laps gets
        // 0 instead of a division by zero.
        for (TCompetitorInfo& car : race->CompetitorList)
            car.AverageGreenLap = car.Laps > 0 ? int32_t(car.ElapsedTime / car.Laps) : 0;
        return race;
    }();
    return *model;
}

} // namespace

static void BM_GapChartPlan(benchmark::State& state)
{
    RaceModel& race = GapRace();
    ChartMenu menu;
    menu.Check(QStringLiteral("mnuGapAnalysis"), true);
    menu.Check(QStringLiteral("mnuCautionOffset"), true);
    menu.Check(QStringLiteral("mnuExtrapolateLaps"), true);
    menu.Check(QStringLiteral("mnuSelectAllCars"), true);
    GraphWindowState window;
    window.ExtrapolateLaps = 5;
    window.VirtualCarOffsets = {QStringLiteral("12L"), QStringLiteral("7G2.5"), QStringLiteral("L")};
    ChartRefresh refresh(ProgramChartBuilders());
    size_t points = 0;
    for (auto _ : state) {
        refresh.Rebuild(race, menu, window);
        // Reset on each pass so that the counter holds one plan's points, not a sum over
        // iterations.
        points = 0;
        for (const ChartSeries& series : refresh.Plan().Series)
            points += series.Points.size();
    }
    state.counters["series"] = double(refresh.Plan().Series.size());
    state.counters["points"] = double(points);
}
BENCHMARK(BM_GapChartPlan)->Unit(benchmark::kMillisecond);
