// A whole display tick of a map window at 1920 x 1080 on the quick path (the cached static map
// copied into the frame, the cars moved and painted, the bars' text, the picture shown): 60 cars (target 3 ms),
// 100 cars (4 ms), and three windows with 60 cars each (10 ms).
#include "benchtrack.h"
#include "model/racemodel.h"
#include "trackmap/carmarker.h"
#include "trackmap/carmarkerpainter.h"
#include "trackmap/trackmapwindow.h"
#include "ui/uicolours.h"

#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QPainter>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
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
        FillBenchTrack(model, points);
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

// One marker as the window's tick paints it, styled once: what the painters are given to draw.
struct FloorMarker
{
    MarkerShape shape;
    MarkerPaint paint;
    QPoint text;
    QColor textColour;
    QString number;
};

// The floor of one window's tick: the same picture made by the painters alone. The static map
// copied into the frame picture, then every car's marker painted by the marker painters (the same
// shapes, pens and brushes) and its number (the same font, colour and place), in the same order,
// and the IN PIT bar's text set; no positions, styles, orders or menus worked out.
void BM_MapDisplayTickQPainterFloor(benchmark::State& state)
{
    TickField field(int(state.range(0)), 1);
    TfrmCarTracker& map = *field.maps.front();
    if (map.bmpBuffer.width() != 1920) {
        state.SkipWithError("map not laid out at 1920 x 1080");
        return;
    }
    const QImage staticMap = map.Layer.StaticMap;
    const QFontMetrics metrics(map.CarFont);
    MarkerFrame frame;
    frame.Model = &field.model;
    frame.TrackScreenPoints = &map.TrackScreenPoints;
    frame.PitScreenPoints = &map.PitScreenPoints;
    frame.Bitmap = map.bmpBuffer.size();
    frame.TextHeight = metrics.height();
    frame.TwoCharWidth = metrics.horizontalAdvance(QStringLiteral("XX"));
    frame.Now = field.now;
    std::vector<FloorMarker> markers;
    int slot = 0;
    for (const TCompetitorInfo& car : field.model.ViewCompetitors()) {
        const MarkerStyle style = CarMarkerStyle(frame, map.Markers, car, slot);
        if (!style.Drawn)
            continue;
        FloorMarker marker{style.Shape, MarkerPaintOf(style, map.EdgeWidth), {}, {}, {}};
        if (style.WriteNumber) {
            marker.number = car.Number;
            marker.textColour = ColourToQColor(style.NumberColour);
            marker.text = QPoint(style.Centre.x() - metrics.horizontalAdvance(car.Number) / 2,
                                 style.Centre.y() - metrics.height() / 2 + metrics.ascent());
        }
        markers.push_back(marker);
    }
    QImage picture(staticMap.size(), staticMap.format());
    QLabel bar;
    int tick = 0;
    for (auto _ : state) {
        std::memcpy(picture.bits(), staticMap.constBits(), size_t(staticMap.sizeInBytes()));
        for (const FloorMarker& marker : markers) {
            DrawMarkerShape(picture, marker.shape, marker.paint);
            if (!marker.number.isEmpty()) {
                QPainter painter(&picture);
                painter.setFont(map.CarFont);
                painter.setPen(marker.textColour);
                painter.drawText(marker.text, marker.number);
            }
        }
        bar.setText(QStringLiteral("IN PIT:  [%1 cars on track]").arg(++tick));
        benchmark::DoNotOptimize(picture.constBits());
    }
    state.counters["markers"] = double(markers.size());
}

BENCHMARK(BM_MapDisplayTick)->Arg(60)->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MapDisplayTickThreeWindows)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MapDisplayTickQPainterFloor)->Arg(60)->Arg(100)->Unit(benchmark::kMillisecond);
