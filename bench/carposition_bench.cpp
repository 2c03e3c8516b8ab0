#include <benchmark/benchmark.h>

#include "feed/feedinput.h"
#include "model/racemodel.h"
#include "model/tracklookups.h"
#include "support/modelbuilder.h"
#include "trackmap/carposition.h"

// One position pass of the track map over 100 cars on track (estimate and cap every car, the
// input lock held for the pass), as the map's tick runs it ten times a second. Target: 50 us per
// pass, no heap allocation in the loop over the cars.
static void BM_CarPositionPass(benchmark::State& state)
{
    RaceModel model;
    ModelBuildParams params;
    params.cars = 100;
    params.laps = 5;
    params.sections = 6;
    params.lines = 10;
    BuildRaceModel(model, params);
    const int lapMetres = int(model.TrackModel.TrackLength * 1609.344);
    for (int i = 0; i <= lapMetres; ++i)
        model.TrackMap.TrackPoints.push_back(TTrackArray{double(i), double(i), 0, 0, true});
    ResetOrdering(model.TrackOrder);
    for (int i = 0; i < model.CompetitorList.size(); ++i) {
        TCompetitorInfo& car = model.CompetitorList[i];
        car.Telemetry.CurrentSection = i % 5;
        car.Telemetry.EstimatedDistance = (i % 5) * lapMetres / 6.0 + 1;
        car.CurrentLap = car.LapTimes[1];
        SetOrderingEntry(model.TrackOrder, i + 1, i);
    }
    model.LeaderLastLap = model.CompetitorList[0].LapTimes[1];
    model.CurrentSession.TrackStatus = QStringLiteral("G");
    PointViews(model);

    FeedInput input;
    double now = 46000.0;
    CarPositionPass pass;
    pass.Model = &model;
    pass.Lock = &input.InputLock;
    pass.TrackScreenPoints = lapMetres + 1;
    pass.PitScreenPoints = 300;
    pass.Options.Spacing = true;
    pass.TwoCharWidth = 18;
    pass.ThreeCharWidth = 27;
    pass.MapScale = 0.3;
    pass.Clock = [&now] { return now; };
    for (auto _ : state) {
        now += 100.0 / 86400000.0;
        UpdateCarPositions(pass, model.TrackOrder);
        benchmark::DoNotOptimize(model.CompetitorList[0].Telemetry.DisplayDistance);
    }
}
BENCHMARK(BM_CarPositionPass)->Unit(benchmark::kMicrosecond);
