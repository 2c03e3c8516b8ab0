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

// Every car shown, one row per car (argument 0) or per driver (argument 1).
void BestLapOptionsFor(BestLapTable& table, const benchmark::State& state, bool database)
{
    table.Options.ShowAll = true;
    table.Options.ExcludeOtherClasses = false;
    table.Options.ShowByDrivers = state.range(0) != 0;
    table.Options.UseDatabase = database;
}

} // namespace

// The update of F4 in memory mode: the table emptied and filled again from the model.
static void BM_BestLapMemoryRefresh(benchmark::State& state)
{
    FeedReplayer& race = BestLapRace();
    BestLapTable table(race.Model(), race.Database(), nullptr);
    BestLapOptionsFor(table, state, false);
    table.Rebuild();
    for (auto _ : state)
        table.Refill();
    state.counters["rows"] = double(table.Table()->rowCount());
    if (!table.Error().isEmpty())
        state.SkipWithError(table.Error().toStdString().c_str());
}
BENCHMARK(BM_BestLapMemoryRefresh)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The update of F4 in database mode: each car's (or driver's) best lap read from SessionLog and
// its sections from SectionLog (the SessionLog index made at the first refresh, before timing).
static void BM_BestLapDatabaseRefresh(benchmark::State& state)
{
    FeedReplayer& race = BestLapRace();
    BestLapTable table(race.Model(), race.Database(), nullptr);
    BestLapOptionsFor(table, state, true);
    table.Rebuild();
    for (auto _ : state)
        table.Refill();
    state.counters["rows"] = double(table.Table()->rowCount());
    if (!table.Error().isEmpty())
        state.SkipWithError(table.Error().toStdString().c_str());
}
BENCHMARK(BM_BestLapDatabaseRefresh)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
