#include <benchmark/benchmark.h>

#include "model/classpositions.h"
#include "model/projections.h"
#include "model/rankorders.h"
#include "model/runningorder.h"
#include "model/trackorder.h"
#include "support/modelbuilder.h"

namespace {

// 60 cars at lap 700, 10 timing lines, views pointed at the live data. The cars are spread over
// the lap: car i last crossed line i % 8 at a time of its own.
RaceModel& LateRace()
{
    static RaceModel* model = [] {
        auto* m = new RaceModel;
        BuildRaceModel(*m, DayLongRaceParams(8));
        for (qsizetype i = 0; i < m->CompetitorList.size(); ++i) {
            TTelemetryData& telemetry = m->CompetitorList[i].Telemetry;
            telemetry.LineIndex = telemetry.CurrentTimeLine = static_cast<int32_t>(i % 8);
            telemetry.LineElapsed = static_cast<int32_t>(m->CompetitorList[i].ElapsedTime % 1000000000);
        }
        m->CurrentSession.SessionLength = 24 * 3600;
        m->TeamCarIndex = 5;
        m->ReferenceCompetitor.Number = m->CompetitorList[5].Number;
        PointViews(*m);
        return m;
    }();
    return *model;
}

} // namespace

// What follows a completed lap: the running order with its gaps and texts, the class positions,
// the rank orders and the projection of the leader (which projects every car behind it).
static void BM_CompletedLapOrders(benchmark::State& state)
{
    RaceModel& model = LateRace();
    for (auto _ : state) {
        ComputeRunningOrder(model);
        ComputeClassPositions(model);
        ComputeOverallRank(model);
        ComputeNonTowRank(model);
        ComputeLastLapRank(model);
        ProjectLapsToGo(model, model.CompetitorList[model.MainOrder[1].CompetitorIndex]);
        benchmark::DoNotOptimize(model.MainOrder.constData());
    }
}
BENCHMARK(BM_CompletedLapOrders)->Unit(benchmark::kMicrosecond);

// What follows a timing-line crossing: the track orders and the live projected order.
static void BM_CrossingTrackOrder(benchmark::State& state)
{
    RaceModel& model = LateRace();
    for (auto _ : state) {
        ComputeTrackOrder(model, false);
        ComputeLiveProjectedRank(model);
        benchmark::DoNotOptimize(model.LeaderTrackOrder.constData());
    }
}
BENCHMARK(BM_CrossingTrackOrder)->Unit(benchmark::kMicrosecond);

// The last-lap order of a large field whose list order is far from its running order: N running
// cars registered in a shuffled order of positions and last lap times. Per doubling of N the time
// grows by a little more than 2 (N log N); stepping each car over the cars it passes grew it by 4.
static void BM_LastLapOrderOfShuffledField(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    RaceModel model;
    uint32_t seed = 7;
    const auto next = [&seed](uint32_t below) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % below;
    };
    for (int i = 0; i < count; ++i) {
        TCompetitorInfo car;
        car.Number = car.ActiveNumber = QString::number(i + 1);
        car.Status = QStringLiteral("Active");
        car.Laps = 10;
        car.ElapsedTime = 900000;
        car.LastLapTime = 80000 + int64_t(next(20000));
        car.Position = 1 + int32_t(next(uint32_t(count)));
        model.CompetitorList.append(car);
    }
    model.CurrentSession.TimeDivisor = 1;
    model.CurrentSession.ElapsedSeconds = 950.0;
    PointViews(model);
    model.ViewSession.ElapsedSeconds = 950.0;
    for (auto _ : state) {
        ComputeLastLapRank(model);
        benchmark::DoNotOptimize(model.LastLapOrder.constData());
    }
}
BENCHMARK(BM_LastLapOrderOfShuffledField)->Arg(1000)->Arg(2000)->Arg(4000)->Unit(benchmark::kMicrosecond);
