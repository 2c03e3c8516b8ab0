// The static layer of a map window at 1920 x 1080: a full redraw of a 5,500-point outline with
// its pit lane, 30 section labels and 25 timing lines with names and temperatures (target 12 ms),
// and the quick path that only copies the cached picture into the frame (target 1 ms); the Vs. Best
// Splits overlay of the team car against the session's optimal lap, 30 sections stroked and
// labelled by their loss (target 15 ms).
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
        for (int i = 0; i < points; ++i) {
            const double a = 6.283185307179586 * i / (points - 1);
            const double wobble = 1 + 0.15 * std::sin(5 * a);
            TTrackArray point{double(i), -875 * wobble * std::cos(a), 500 * wobble * std::sin(a), 0, false};
            model.TrackMap.TrackPoints.push_back(point);
            point.X *= 0.9;
            point.Y *= 0.9;
            model.TrackMap.PitPoints.push_back(point);
        }
        LayoutMap(transform, model.TrackMap, MapLayoutOptions{}, 1920, 1080, track, pit);
        TTrackData& trackData = model.TrackModel;
        trackData.TrackLength = (points - 1) / 1609.344;
        for (int s = 0; s < 30; ++s) {
            TSectionData section;
            section.Name = QStringLiteral("S%1").arg(s + 1);
            section.Kind = QStringLiteral("S");
            section.StartDistance = s * 180;
            section.EndDistance = s * 180 + 180;
            section.Length = 180 / 1609.344;
            trackData.Sections.push_back(section);
        }
        for (int l = 0; l < 25; ++l) {
            TTimeLine line;
            line.Name = QStringLiteral("L%1").arg(l + 1);
            line.TrackLine = line.Name;
            line.Distance = l * 210;
            line.AddedByRebuild = true;
            line.Temperature = 31.5;
            line.TemperatureTime = 1;
            trackData.TimeLines.push_back(line);
        }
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
    TCompetitorInfo team;
    team.Number = QStringLiteral("7");
    for (int s = 0; s < 30; ++s) {
        TSectionTimes own;
        own.SectionTime = 6000 + 37 * s;
        team.BestSections.Sections.push_back(own);
        team.BestSections.LapTime += own.SectionTime;
        TSectionTimes best;
        best.SectionTime = 6000 + (s % 3 == 0 ? 0 : 53 * s);
        map.model.SessionBestSections.Sections.push_back(best);
        map.model.SessionBestSections.LapTime += best.SectionTime;
    }
    map.model.CompetitorList.push_back(team);
    map.model.ReferenceCompetitor = team;
    map.model.TeamCars = team.Number;
    map.model.CurrentSession.TimeDivisor = 1;
    map.model.CurrentSession.TimeDigits = 3;
    PointViews(map.model);
    map.settings.DisplayType = MapDisplayType::VsBestSplits;
    for (auto _ : state) {
        map.layer.StaticMapDirty = true;
        map.layer.DrawTrackMap(map.sources, map.settings, &map.frame, &map.display);
        benchmark::DoNotOptimize(map.frame.constBits());
    }
}
BENCHMARK(BM_StaticMapVsBestSplitsRedraw)->Unit(benchmark::kMillisecond);

} // namespace
