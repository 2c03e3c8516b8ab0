#include <benchmark/benchmark.h>

#include "decodedrace.h"
#include "grids/core/resultsgrid.h"
#include "model/racemodel.h"
#include "replaystat/feedreplayer.h"
#include "reports/analyses/core/laptimeanalysis.h"
#include "sessiondb/sessiondatabase.h"

namespace {

// The 24-hour race (60 cars, about 700 laps a car) decoded into a model and a session database
// once, its views pointed at the live data.
FeedReplayer& LapTimeRace()
{
    static FeedReplayer* replayer = DecodeGeneratedRace(24, true);
    return *replayer;
}

} // namespace

// One full computation of F3 into its cell model (no painting), averages on: by lap number
// (argument 0), by slots of elapsed time (1) or by lap-time rank (2).
static void BM_LapTimeAnalysis(benchmark::State& state)
{
    FeedReplayer& race = LapTimeRace();
    LapTimeAnalysis analysis(race.Model(), race.Database(), nullptr);
    analysis.Options.ShowAll = true;
    analysis.Options.ShowAverages = true;
    analysis.Options.VsLaps = state.range(0) == 0;
    analysis.Options.SortByLapTimes = state.range(0) == 2;
    ResultsGrid grid;
    analysis.Calculate(grid);
    for (auto _ : state)
        analysis.Calculate(grid);
    state.counters["columns"] = double(grid.ColumnCount() - 1);
    state.counters["rows"] = double(grid.RowCount());
}
BENCHMARK(BM_LapTimeAnalysis)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
