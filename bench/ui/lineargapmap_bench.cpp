// One refresh of the linear gap map (display list and painting) of a 100-car field with four
// bands on a 1600 x 300 picture (target 3 ms).
#include "model/racemodel.h"
#include "trackmap/lineargapmapwindow.h"

#include <QFontMetrics>
#include <benchmark/benchmark.h>

namespace {

void BM_LinearGapMapRefresh(benchmark::State& state)
{
    const int count = int(state.range(0));
    RaceModel model;
    model.CurrentSession.TimeDivisor = 1;
    model.CurrentSession.RunType = QStringLiteral("R");
    model.CurrentSession.TrackStatus = QStringLiteral("G");
    model.TrackModel.TimeLines.resize(2);
    model.LeaderTrackOrder = {TScoreboard{}};
    model.MainOrder = {TScoreboard{}};
    for (int c = 0; c < count; ++c) {
        TCompetitorInfo car;
        car.Number = QString::number(c + 1);
        car.ActiveNumber = car.Number;
        car.Status = QStringLiteral("Active");
        car.Position = c + 1;
        car.GapOnTrack = 900 + (c * 37) % 500;
        car.TrackPosition = c + 1;
        model.LeaderTrackOrder.push_back(TScoreboard{c, 0});
        model.MainOrder.push_back(TScoreboard{c, 0});
        model.CompetitorList.push_back(car);
    }
    model.TeamCarIndex = count / 2;
    PointViews(model);

    const QFont font(QStringLiteral("Sans"), 8);
    const QFontMetrics metrics(font);
    LinearMapFrame frame;
    frame.Model = &model;
    frame.Map = &model.TrackMap;
    frame.PitStopTime = 15000;
    frame.Client = QSize(1600, 300);
    frame.LabelWidth = metrics.horizontalAdvance(QStringLiteral("XXX"));
    frame.XHeight = metrics.height();
    frame.NumberHeight = metrics.height();
    frame.Now = 46000.25;
    LinearMapOptions options;
    options.PostPitForMyClass = true;
    const QList<TTimeRange> ranges = {TTimeRange{5000, 10000, QStringLiteral("A"), 0x0000FF},
                                      TTimeRange{20000, 30000, QStringLiteral("B"), 0x00FF00},
                                      TTimeRange{-20000, -5000, QStringLiteral("C"), 0xFF0000},
                                      TTimeRange{40000, 80000, QStringLiteral("D"), 0x00FFFF}};
    QList<THitZone> zones;
    QImage image(frame.Client, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        const LinearMapDisplay display = BuildLinearMap(frame, options, ranges, zones);
        QString caption = display.Caption;
        PaintLinearMap(image, display, font, caption);
        benchmark::DoNotOptimize(image.constBits());
    }
}

} // namespace

BENCHMARK(BM_LinearGapMapRefresh)->Arg(100)->Unit(benchmark::kMicrosecond);
