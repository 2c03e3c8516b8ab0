#include <benchmark/benchmark.h>

#include "generatedrace.h"
#include "model/racemodel.h"
#include "replaystat/feedreplayer.h"
#include "reports/analyses/core/bestlaptable.h"
#include "sessiondb/sessiondatabase.h"

namespace {

// The 24-hour race (60 cars, about 700 laps a car, 20 sections) decoded into a model and a
// session database once, its views pointed at the live data.
FeedReplayer& BestLapRace()
{
    static FeedReplayer* replayer = [] {
        auto* r = new FeedReplayer(ReplayOptions());
        r->Feed(GeneratedRace(24));
        r->Finish();
        PointViews(r->Model());
        return r;
    }();
    return *replayer;
}

} // namespace

// The update of F4: the table emptied and filled again, one row per car (first argument 0) or per
// driver (1), from the model (second argument 0) or from the session database (1: each car's or
// driver's best lap read from SessionLog and its sections from SectionLog; the SessionLog index is
// made at the first refresh, before timing).
static void BM_BestLapRefresh(benchmark::State& state)
{
    FeedReplayer& race = BestLapRace();
    BestLapTable table(race.Model(), race.Database(), nullptr);
    table.Options.ShowAll = true;
    table.Options.ExcludeOtherClasses = false;
    table.Options.ShowByDrivers = state.range(0) != 0;
    table.Options.UseDatabase = state.range(1) != 0;
    table.Rebuild();
    for (auto _ : state)
        table.Refill();
    state.counters["rows"] = double(table.Table()->rowCount());
    if (!table.Error().isEmpty())
        state.SkipWithError(table.Error().toStdString().c_str());
}
BENCHMARK(BM_BestLapRefresh)->Args({0, 0})->Args({1, 0})->Args({0, 1})->Args({1, 1})->Unit(benchmark::kMillisecond);
