#include <benchmark/benchmark.h>

#include "decodedrace.h"
#include "grids/core/resultsgrid.h"
#include "model/racemodel.h"
#include "replaystat/feedreplayer.h"
#include "reports/analyses/core/laptimeanalysis.h"
#include "sessiondb/sessiondatabase.h"

#include <vector>

namespace {

// The 24-hour race (60 cars, about 700 laps a car) decoded into a model and a session database
// once, its views pointed at the live data.
FeedReplayer& LapTimeRace()
{
    static FeedReplayer* replayer = DecodeGeneratedRace(24, true);
    return *replayer;
}

// F3 computed once over the race into its cell model, averages on: by lap number (kind 0), by
// slots of elapsed time (1) or by lap-time rank (2). With `trackCells` the grid announces its
// changed cells, as the window's grid does.
struct ComputedLapTimes
{
    ComputedLapTimes(int64_t kind, bool trackCells)
        : race(LapTimeRace()), analysis(race.Model(), race.Database(), nullptr)
    {
        analysis.Options.ShowAll = true;
        analysis.Options.ShowAverages = true;
        analysis.Options.VsLaps = kind == 0;
        analysis.Options.SortByLapTimes = kind == 2;
        grid.SetTrackCells(trackCells);
        analysis.Calculate(grid);
    }

    void Count(benchmark::State& state) const
    {
        state.counters["columns"] = double(grid.ColumnCount() - 1);
        state.counters["rows"] = double(grid.RowCount());
    }

    FeedReplayer& race;
    LapTimeAnalysis analysis;
    ResultsGrid grid;
};

} // namespace

// One full computation of F3 into its cell model (no painting), averages on: by lap number
// (argument 0), by slots of elapsed time (1) or by lap-time rank (2).
static void BM_LapTimeAnalysis(benchmark::State& state)
{
    ComputedLapTimes f3(state.range(0), false);
    for (auto _ : state)
        f3.analysis.Calculate(f3.grid);
    f3.Count(state);
}
BENCHMARK(BM_LapTimeAnalysis)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// The display tick's update of F3 after one car's lap (argument 1: cars per tick) into the cell
// model of a whole computation, averages on: by lap number (argument 0), by slots of elapsed
// time (1) or by lap-time rank (2). The cars take turns, so each tick computes another car's
// column again and re-ranks the field.
static void BM_LapTimeAnalysisTick(benchmark::State& state)
{
    ComputedLapTimes f3(state.range(0), true);
    f3.grid.TakeChangedCells();
    const int32_t cars = int32_t(f3.race.Model().CompetitorList.size());
    int32_t next = 0;
    std::vector<int32_t> changed;
    for (auto _ : state) {
        changed.clear();
        for (int64_t k = 0; k < state.range(1); ++k) {
            changed.push_back(next);
            next = (next + 1) % cars;
        }
        f3.analysis.Update(f3.grid, changed);
        benchmark::DoNotOptimize(f3.grid.TakeChangedCells());
    }
    f3.Count(state);
}
BENCHMARK(BM_LapTimeAnalysisTick)
    ->Args({0, 1})
    ->Args({1, 1})
    ->Args({2, 1})
    ->Args({0, 5})
    ->Unit(benchmark::kMillisecond);
