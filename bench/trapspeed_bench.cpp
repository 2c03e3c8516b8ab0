#include <benchmark/benchmark.h>

#include "generatedrace.h"
#include "model/racemodel.h"
#include "model/trackrebuild.h"
#include "replaystat/feedreplayer.h"
#include "reports/analyses/core/trapspeedtable.h"
#include "sessiondb/sessiondatabase.h"

#include <algorithm>
#include <vector>

namespace {

// The 24-hour race decoded once, its views pointed at the live data, and its four shortest
// sections made speed traps (the generated track has none of its own).
FeedReplayer& TrapSpeedRace()
{
    static FeedReplayer* replayer = [] {
        auto* r = new FeedReplayer(ReplayOptions());
        r->Feed(GeneratedRace(24));
        r->Finish();
        RaceModel& model = r->Model();
        std::vector<double> metres;
        for (const TSectionData& s : model.TrackModel.Sections)
            if (s.Length > 0)
                metres.push_back(s.Length * MetresPerMile);
        std::sort(metres.begin(), metres.end());
        model.SpeedTrapMaxLength = metres.size() >= 4 ? metres[3] + 0.5 : model.SpeedTrapMaxLength;
        RebuildTrack(model, true);
        PointViews(model);
        return r;
    }();
    return *replayer;
}

} // namespace

// F2's update (the table emptied and filled again) by car (argument 0) or by driver (1).
static void BM_TrapSpeedRefresh(benchmark::State& state)
{
    FeedReplayer& race = TrapSpeedRace();
    TrapSpeedTable table(race.Model(), race.Database());
    table.Options.ShowAll = true;
    table.Options.ExcludeOtherClasses = false;
    table.Options.ShowByDrivers = state.range(0) != 0;
    table.Rebuild();
    for (auto _ : state)
        table.Refill();
    state.counters["rows"] = double(table.Table()->rowCount());
    state.counters["traps"] = double(table.TableTraps().size());
}
BENCHMARK(BM_TrapSpeedRefresh)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
