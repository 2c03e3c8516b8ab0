#include <benchmark/benchmark.h>

#include "app/core/appsettings.h"
#include "grids/core/resultrowbuilder.h"
#include "grids/core/resultsgrid.h"
#include "grids/core/resultsrefresh.h"
#include "model/lapscans.h"
#include "shared/optionset.h"
#include "support/modelbuilder.h"

namespace {

// One car of 1000 laps from the model builder, viewed live.
RaceModel& ThousandLapCar()
{
    static RaceModel* model = [] {
        auto* m = new RaceModel;
        ModelBuildParams params;
        params.cars = 1;
        params.laps = 1000;
        params.seed = 58;
        BuildRaceModel(*m, params);
        PointViews(*m);
        return m;
    }();
    return *model;
}

// How a cell is asked for: again with nothing changed, right after the car completed a lap (its
// laps' state changed; the filtered walks go on from their settled laps), or with every lap
// walked again (the lap engine forgot its scans).
enum class CellCase { Unchanged, AfterALap, FullWalk };

void RunLapWalkCell(benchmark::State& state, const char* title, CellCase when)
{
    RaceModel& model = ThousandLapCar();
    ResultsGrid grid;
    grid.SetTitles({QString::fromLatin1(title)});
    ResultRowBuilder builder;
    const ResultRenderOptions options;
    TCompetitorInfo& car = model.CompetitorList[0];
    builder.BuildRow(grid, model, 0, 1, false, options);
    for (auto _ : state) {
        if (when == CellCase::AfterALap)
            car.ElapsedTime += 1; // what a new lap changes of the car's state, as cheaply as possible
        else if (when == CellCase::FullWalk)
            ForgetLapScans(model);
        builder.BuildRow(grid, model, 0, 1, false, options);
        benchmark::DoNotOptimize(grid.Cell(0, 1));
    }
    state.counters["laps"] = double(car.LapTimes.size() - 1);
}

void BM_LapWalkCell1000Laps(benchmark::State& state)
{
    const char* const titles[] = {"FTwoA", "FTwOT", "TOP_5", "TOP_50%", "2ndFTime"};
    RunLapWalkCell(state, titles[state.range(0)], CellCase(state.range(1)));
    state.SetLabel(std::string(titles[state.range(0)]) + (state.range(1) == 0   ? " unchanged"
                                                          : state.range(1) == 1 ? " after a lap"
                                                                                : " full walk"));
}
BENCHMARK(BM_LapWalkCell1000Laps)->ArgsProduct({{0, 1, 2, 3, 4}, {0, 1, 2}})->Unit(benchmark::kMicrosecond);

// 100 cars at lap 200, viewed live.
RaceModel& HundredCars()
{
    static RaceModel* model = [] {
        auto* m = new RaceModel;
        ModelBuildParams params;
        params.cars = 100;
        params.laps = 200;
        params.classes = 4;
        params.seed = 58;
        BuildRaceModel(*m, params);
        PointViews(*m);
        return m;
    }();
    return *model;
}

// A results refresh of 100 cars with TOP_5, 2ndFTime, FTwoA and LAP_10 beside P and Nr. With
// range(0) = 1 every car completed a lap since the last refresh.
void BM_ResultsRefreshLapWalkColumns(benchmark::State& state)
{
    RaceModel& model = HundredCars();
    OptionSet options;
    AppSettings settings;
    ResultsGrid grid;
    grid.SetTitles({QStringLiteral("P"), QStringLiteral("Nr"), QStringLiteral("TOP_5"), QStringLiteral("2ndFTime"),
                    QStringLiteral("FTwoA"), QStringLiteral("LAP_10")});
    ResultsRefresh refresh(model, grid, options, ResultRenderers());
    refresh.hooks.renderOptions = [&] { return ReadResultRenderOptions(options, settings); };
    refresh.UpdateScoreboard();
    const bool everyCarLapped = state.range(0) == 1;
    for (auto _ : state) {
        if (everyCarLapped)
            for (TCompetitorInfo& car : model.CompetitorList)
                car.ElapsedTime += 1;
        refresh.UpdateScoreboard();
        benchmark::DoNotOptimize(grid.TakeChangedRows());
    }
    state.SetLabel(everyCarLapped ? "every car lapped" : "nothing changed");
}
BENCHMARK(BM_ResultsRefreshLapWalkColumns)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace
