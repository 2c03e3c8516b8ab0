#include <benchmark/benchmark.h>

#include "trackmap/controllinevalidation.h"
#include "trackmap/maptransform.h"

#include <cmath>

// The layout of a 5,500-point outline and a 5,500-point pit lane, and their turn to a new control
// line. Targets: 0.5 ms each.
namespace {

TrackPointList BenchCircle(int count, double radius)
{
    TrackPointList points;
    for (int i = 0; i < count; ++i) {
        const double a = 6.283185307179586 * i / count;
        points.push_back(TTrackArray{double(i), -radius * std::cos(a), radius * std::sin(a), 0, false});
    }
    return points;
}

} // namespace

static void BM_MapLayout(benchmark::State& state)
{
    TrackMapState map;
    map.TrackPoints = BenchCircle(5500, 875);
    map.PitPoints = BenchCircle(5500, 700);
    MapTransform transform;
    transform.Angle = 30;
    QList<QPoint> track;
    QList<QPoint> pit;
    for (auto _ : state) {
        LayoutMap(transform, map, MapLayoutOptions{}, 1600, 1000, track, pit);
        benchmark::DoNotOptimize(track.data());
    }
}
BENCHMARK(BM_MapLayout)->Unit(benchmark::kMicrosecond);

static void BM_ControlLineTurn(benchmark::State& state)
{
    // The lists are turned where they are, as the validation turns the map's own lists.
    TrackPointList outline = BenchCircle(5500, 875);
    TrackPointList pitLane = BenchCircle(5500, 700);
    for (auto _ : state) {
        TurnTrackPoints(outline, 1234);
        TurnTrackPoints(pitLane, 1200);
        benchmark::DoNotOptimize(outline.data());
        benchmark::DoNotOptimize(pitLane.data());
    }
}
BENCHMARK(BM_ControlLineTurn)->Unit(benchmark::kMicrosecond);
