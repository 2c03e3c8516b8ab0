// A whole display tick of a map window at 1920 x 1080 on the quick path (the cached static map
// copied into the frame, the cars moved and painted, the bars' text, the picture shown): 60 cars (target 3 ms),
// 100 cars (4 ms), and three windows with 60 cars each (10 ms).
#include "model/racemodel.h"
#include "trackmap/trackmapwindow.h"

#include <QApplication>
#include <QLabel>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

struct TickField
{
    RaceModel model;
    std::mutex lock;
    double now = 46000.5;
    std::vector<std::unique_ptr<TfrmCarTracker>> maps;

    TickField(int cars, int windows)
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
        TTrackData& track = model.TrackModel;
        track.TrackLength = (points - 1) / 1609.344;
        track.SectionCount = 1;
        track.Sections.resize(1);
        track.TimeLines.resize(1);
        model.CurrentSession.TrackStatus = QStringLiteral("G");
        model.CurrentSession.TimeDivisor = 1;
        model.TrackOrder.resize(1);
        for (int c = 0; c < cars; ++c) {
            TCompetitorInfo car;
            car.Number = QString::number(c + 1);
            car.Status = QStringLiteral("Active");
            car.Telemetry.EstimatedDistance = 5000.0 - c * 50;
            car.Telemetry.DisplayDistance = car.Telemetry.EstimatedDistance;
            model.CompetitorList.push_back(car);
            model.TrackOrder.push_back(TScoreboard{c, 0});
        }
        PointViews(model);
        for (int w = 0; w < windows; ++w) {
            TrackMapWindowServices services;
            services.Model = &model;
            services.Lock = &lock;
            services.Clock = [this] { return now; };
            auto map = std::make_unique<TfrmCarTracker>(QStringLiteral("Map_%1").arg(w), MapWindowKind::Extra,
                                                        AnalysisFrameServices{}, services, nullptr);
            map->DisplayTimer->stop();
            map->tmrUpdateCarsInPit->stop();
            map->imgWTrack->setFixedSize(1920, 1080);
            map->show();
            QApplication::processEvents();
            map->DisplayTimer->stop();
            map->FormResize();
            maps.push_back(std::move(map));
        }
        now += 1.0 / 86400; // past the resize pause
        for (auto& map : maps)
            map->refreshmap(); // the static map drawn once; the ticks take the quick path
    }
};

void RunTicks(benchmark::State& state, int cars, int windows)
{
    TickField field(cars, windows);
    if (field.maps.front()->bmpBuffer.width() != 1920) {
        state.SkipWithError("map not laid out at 1920 x 1080");
        return;
    }
    for (auto _ : state) {
        field.now += 0.1 / 86400;
        for (auto& map : field.maps) {
            map->refreshmap();
            map->UpdateCarsInPit(); // the bars (their own one-second timer; counted at every tick here)
        }
        benchmark::DoNotOptimize(field.maps.front()->bmpBuffer.constBits());
    }
}

void BM_MapDisplayTick(benchmark::State& state)
{
    RunTicks(state, int(state.range(0)), 1);
}

void BM_MapDisplayTickThreeWindows(benchmark::State& state)
{
    RunTicks(state, 60, 3);
}

} // namespace

BENCHMARK(BM_MapDisplayTick)->Arg(60)->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MapDisplayTickThreeWindows)->Unit(benchmark::kMillisecond);
