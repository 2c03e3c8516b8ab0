#include <benchmark/benchmark.h>

#include "model/trackrebuild.h"
#include "support/modelbuilder.h"

namespace {

// A 24-hour race at its end: 60 cars × 700 laps, 6 sections and 10 timing lines, three classes.
RaceModel& RebuildDayLongRace()
{
    static RaceModel* model = [] {
        auto* m = new RaceModel;
        BuildRaceModel(*m, DayLongRaceParams(12));
        return m;
    }();
    return *model;
}

} // namespace

// A rebuild after a track change late in a 24-hour race: the track itself is small, the work is
// in placing every car again, re-filing the sections of all its laps and recomputing its best
// sections. The crossing decoder's partial rebuild (`/0`) does the same work.
static void BM_RebuildTrack(benchmark::State& state)
{
    RaceModel& model = RebuildDayLongRace();
    const bool full = state.range(0) != 0;
    for (auto _ : state)
        RebuildTrack(model, full);
    state.SetItemsProcessed(state.iterations() * 60 * 700);
}
BENCHMARK(BM_RebuildTrack)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
