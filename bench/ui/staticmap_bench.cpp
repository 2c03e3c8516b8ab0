// The static layer of a map window at 1920 x 1080: a full redraw of a 5,500-point outline with
// its pit lane, 30 section labels and 25 timing lines with names and temperatures (target 12 ms),
// and the quick path that only copies the cached picture into the frame (target 1 ms); the Vs. Best
// Splits overlay of the team car against the session's optimal lap, 30 sections stroked and
// labelled by their loss (target 15 ms).
#include "benchtrack.h"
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

// Labels without controls: their places are stored in the sections on the first drawing.
void BM_StaticMapVsBestSplitsRedraw(benchmark::State& state)
{
    BenchMap map;
    AddBenchTeamCar(map.model);
    map.settings.DisplayType = MapDisplayType::VsBestSplits;
    for (auto _ : state) {
        map.layer.StaticMapDirty = true;
        map.layer.DrawTrackMap(map.sources, map.settings, &map.frame, &map.display);
        benchmark::DoNotOptimize(map.frame.constBits());
    }
}
BENCHMARK(BM_StaticMapVsBestSplitsRedraw)->Unit(benchmark::kMillisecond);

} // namespace
