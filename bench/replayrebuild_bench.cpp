#include <benchmark/benchmark.h>

#include "app/core/replayrebuild.h"
#include "model/racemodel.h"
#include "support/modelbuilder.h"

namespace {

// 60 cars at lap 900 (a long race's end: 6 sections, 10 timing lines, three classes), views on the
// live data.
RaceModel& LongRace()
{
    static RaceModel* model = [] {
        auto* m = new RaceModel;
        ModelBuildParams params = DayLongRaceParams(11);
        params.laps = 900;
        BuildRaceModel(*m, params);
        m->CurrentSession.SessionLength = 24 * 3600;
        PointViews(*m);
        return m;
    }();
    return *model;
}

} // namespace

// One rebuild of the replay state as the replay remote's timer runs it, at the target's share of
// the race (percent): every car cut back, placed, projected, its best sections recomputed, and the
// six orderings of the replayed moment.
static void BM_ReplayStateRebuild(benchmark::State& state)
{
    RaceModel& model = LongRace();
    const TCompetitorInfo& leader = model.CompetitorList.at(model.MainOrder.at(1).CompetitorIndex);
    const int64_t target = leader.ElapsedTime * state.range(0) / 100;
    for (auto _ : state) {
        RebuildReplayState(model, target);
        benchmark::DoNotOptimize(model.ReplayState.MainOrder.constData());
    }
    model.ReplayState.Active = false;
    PointViews(model);
}
BENCHMARK(BM_ReplayStateRebuild)->Arg(10)->Arg(50)->Arg(99)->Unit(benchmark::kMillisecond);
