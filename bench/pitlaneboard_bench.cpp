#include <benchmark/benchmark.h>

#include "grids/core/resultsgrid.h"
#include "model/racemodel.h"
#include "reports/live/core/pitlaneboard.h"
#include "reports/live/core/pitlanewindowrules.h"
#include "support/modelbuilder.h"

namespace {

// The end of a 24-hour race (60 cars, 700 laps): the pit-lane monitor's 500 ms tick, a whole
// rebuild of its rows (every car out of its last stop, eight cars in the pit lane) and the fill of
// its 13 columns.
void BM_PitLaneMonitorTick(benchmark::State& state)
{
    RaceModel model;
    BuildRaceModel(model, DayLongRaceParams(1));
    PointViews(model);
    for (int32_t i = 0; i < 8; ++i)
        model.PitLaneOrder.append(TScoreboard{i * 7, 0});
    PitLaneBoard board;
    board.Checks.classItem = [](const QString&) { return std::optional<bool>(true); };
    board.GapThreshold = 1000;
    ResultsGrid grid;
    grid.SetTitles(PitLaneDefaultTitles());
    PitLaneTimes times;
    times.MinimumRequiredTime = 30000;
    times.PitBoxToPitOutTime = 8000;
    for (auto _ : state) {
        board.BuildPitLaneRows(model, grid, times);
        benchmark::DoNotOptimize(grid.Cell(1, 1));
    }
    state.counters["rows"] = double(board.DisplayOrder.size() - 1);
}
BENCHMARK(BM_PitLaneMonitorTick)->Unit(benchmark::kMicrosecond);

} // namespace
