// The static layer of a map window at 1920 x 1080: a full redraw of a 5,500-point outline with
// its pit lane, 30 section labels and 25 timing lines with names and temperatures (target 12 ms),
// and the quick path that only copies the cached picture into the frame (target 1 ms); the Vs. Best
// Splits overlay of the team car against the session's optimal lap, 30 sections stroked and
// labelled by their loss (target 15 ms); the summary of four laps (optimal lap, P1, team car and a
// follow car) with a table under each of the 30 section labels (target 20 ms).
#include "benchtrack.h"
#include "model/orderings.h"
#include "model/racemodel.h"
#include "trackmap/maptransform.h"
#include "trackmap/staticmap.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace {

struct BenchMap
{
    RaceModel model;
    MapTransform transform;
    QList<QPoint> track;
    QList<QPoint> pit;
    QList<TLabelLocations> labels;
    StaticMapSources sources;
    StaticMapSettings settings;
    StaticMapLayer layer;
    QImage display{1920, 1080, QImage::Format_ARGB32_Premultiplied};
    QImage frame;

    BenchMap()
    {
        const int points = 5500;
        FillBenchTrack(model, points);
        LayoutMap(transform, model.TrackMap, MapLayoutOptions{}, 1920, 1080, track, pit);
        FillBenchSections(model, points);
        settings.SectionLabels = true;
        settings.TrackTemperatures = true;
        model.ViewSession.TrackStatus = QStringLiteral("G");
        sources.Model = &model;
        sources.Transform = &transform;
        sources.TrackScreenPoints = &track;
        sources.PitScreenPoints = &pit;
        sources.CustomLabels = &labels;
    }
};

void BM_StaticMapFullRedraw(benchmark::State& state)
{
    BenchMap map;
    for (auto _ : state) {
        map.layer.StaticMapDirty = true;
        map.layer.DrawTrackMap(map.sources, map.settings, &map.frame, &map.display);
        benchmark::DoNotOptimize(map.frame.constBits());
    }
}
BENCHMARK(BM_StaticMapFullRedraw)->Unit(benchmark::kMillisecond);

void BM_StaticMapQuickPath(benchmark::State& state)
{
    BenchMap map;
    map.layer.DrawTrackMap(map.sources, map.settings, &map.frame, &map.display);
    for (auto _ : state) {
        map.layer.DrawTrackMap(map.sources, map.settings, &map.frame, &map.display);
        // The frame is painted on after the copy, as the cars are: it takes pixels of its own.
        benchmark::DoNotOptimize(map.frame.bits());
    }
}
BENCHMARK(BM_StaticMapQuickPath)->Unit(benchmark::kMicrosecond);

// A lap of 30 sections of about 6 s, section s taking `step` × s longer.
TLapTimes BenchLap(int step)
{
    TLapTimes lap;
    for (int s = 0; s < 30; ++s) {
        TSectionTimes times;
        times.SectionTime = 6000 + step * s;
        times.SectionRank = 1 + s % 5;
        lap.Sections.push_back(times);
        lap.LapTime += times.SectionTime;
    }
    return lap;
}

// The team car #7 and its session: every third section of the optimal lap is 6 s flat.
void AddTeamCar(BenchMap& map)
{
    TCompetitorInfo team;
    team.Number = QStringLiteral("7");
    team.LastName = QStringLiteral("Team");
    team.BestSections = BenchLap(37);
    team.BestLap = BenchLap(41);
    map.model.SessionBestSections = BenchLap(53);
    for (int s = 0; s < 30; s += 3) {
        TSectionTimes& best = map.model.SessionBestSections.Sections[s];
        map.model.SessionBestSections.LapTime -= best.SectionTime - 6000;
        best.SectionTime = 6000;
    }
    map.model.CompetitorList.push_back(team);
    map.model.ReferenceCompetitor = team;
    map.model.TeamCars = team.Number;
    map.model.CurrentSession.TimeDivisor = 1;
    map.model.CurrentSession.TimeDigits = 3;
    PointViews(map.model);
}

void RedrawLoop(benchmark::State& state, BenchMap& map)
{
    for (auto _ : state) {
        map.layer.StaticMapDirty = true;
        map.layer.DrawTrackMap(map.sources, map.settings, &map.frame, &map.display);
        benchmark::DoNotOptimize(map.frame.constBits());
    }
}

// Labels without controls: their places are stored in the sections on the first drawing.
void BM_StaticMapVsBestSplitsRedraw(benchmark::State& state)
{
    BenchMap map;
    AddTeamCar(map);
    map.settings.DisplayType = MapDisplayType::VsBestSplits;
    RedrawLoop(state, map);
}
BENCHMARK(BM_StaticMapVsBestSplitsRedraw)->Unit(benchmark::kMillisecond);

// P1 #1 and the follow car #8 join the team car; the optimal lap names #1 in every section.
void BM_StaticMapSummaryRedraw(benchmark::State& state)
{
    BenchMap map;
    AddTeamCar(map);
    for (TSectionTimes& best : map.model.SessionBestSections.Sections)
        best.SectionName = QStringLiteral("1");
    const char* numbers[] = {"1", "8"};
    const int steps[] = {29, 61};
    for (int c = 0; c < 2; ++c) {
        TCompetitorInfo car;
        car.Number = QLatin1String(numbers[c]);
        car.LastName = QStringLiteral("Car %1").arg(numbers[c]);
        car.BestLap = BenchLap(steps[c]);
        car.BestSections = car.BestLap;
        map.model.CompetitorList.push_back(car);
    }
    map.model.TeamCars = QStringLiteral("7, 8");
    ResetOrdering(map.model.MainOrder);
    map.model.MainOrder.push_back(TScoreboard{1, 0});
    PointViews(map.model);
    map.settings.DisplayType = MapDisplayType::Summary;
    map.settings.Overlay.VsBestLap = true;
    RedrawLoop(state, map);
}
BENCHMARK(BM_StaticMapSummaryRedraw)->Unit(benchmark::kMillisecond);

} // namespace
