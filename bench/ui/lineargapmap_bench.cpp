// One refresh of the linear gap map (display list and painting) of a 100-car field with four
// bands on a 1600 x 300 picture (target 3 ms).
#include "model/racemodel.h"
#include "trackmap/lineargapmapwindow.h"

#include <QColor>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QPen>
#include <benchmark/benchmark.h>

namespace {

// A 100-car field with four bands and its frame, as the window refreshes it.
struct LinearBenchField
{
    RaceModel model;
    QFont font{QStringLiteral("Sans"), 8};
    // Holds plain pointers to this object's own model and map, so a copied or moved field would
    // still point into the old one.
    LinearMapFrame frame;
    LinearMapOptions options;
    // Band C lies wholly below zero and the other three above it; no two of them overlap.
    QList<TTimeRange> ranges = {TTimeRange{5000, 10000, QStringLiteral("A"), 0x0000FF},
                                TTimeRange{20000, 30000, QStringLiteral("B"), 0x00FF00},
                                TTimeRange{-20000, -5000, QStringLiteral("C"), 0xFF0000},
                                TTimeRange{40000, 80000, QStringLiteral("D"), 0x00FFFF}};

    explicit LinearBenchField(int count)
    {
        model.CurrentSession.TimeDivisor = 1;
        model.CurrentSession.RunType = QStringLiteral("R");
        model.CurrentSession.TrackStatus = QStringLiteral("G");
        model.TrackModel.TimeLines.resize(2);
        // Slot 0 of both order lists is an empty entry, so places count from 1: car index c lands
        // in slot c + 1, the same number as its Position and TrackPosition.
        model.LeaderTrackOrder = {TScoreboard{}};
        model.MainOrder = {TScoreboard{}};
        for (int c = 0; c < count; ++c) {
            TCompetitorInfo car;
            car.Number = QString::number(c + 1);
            car.ActiveNumber = car.Number;
            car.Status = QStringLiteral("Active");
            car.Position = c + 1;
            // Scatters the gaps over 900 to 1399 with no random source, so each run gets the same
            // field: c = 13 gives 900 + 481 = 1381, and c = 14 wraps (518 % 500 = 18) to 918.
            car.GapOnTrack = 900 + (c * 37) % 500;
            car.TrackPosition = c + 1;
            model.LeaderTrackOrder.push_back(TScoreboard{c, 0});
            model.MainOrder.push_back(TScoreboard{c, 0});
            model.CompetitorList.push_back(car);
        }
        // With 100 cars this is index 50, the car numbered 51, in the middle of the order.
        model.TeamCarIndex = count / 2;
        PointViews(model);
        const QFontMetrics metrics(font);
        frame.Model = &model;
        frame.Map = &model.TrackMap;
        frame.PitStopTime = 15000;
        frame.Client = QSize(1600, 300);
        frame.LabelWidth = metrics.horizontalAdvance(QStringLiteral("XXX"));
        frame.XHeight = metrics.height();
        frame.NumberHeight = metrics.height();
        // A fixed moment instead of a clock, so that each pass builds from the same time.
        frame.Now = 46000.25;
        options.PostPitForMyClass = true;
    }
};

void BM_LinearGapMapRefresh(benchmark::State& state)
{
    LinearBenchField field(int(state.range(0)));
    QList<THitZone> zones;
    QImage image(field.frame.Client, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        const LinearMapDisplay display = BuildLinearMap(field.frame, field.options, field.ranges, zones);
        // The display is const, so painting gets a caption of its own, made anew in each pass.
        QString caption = display.Caption;
        PaintLinearMap(image, display, field.font, caption);
        benchmark::DoNotOptimize(image.constBits());
    }
}

// The floor: QPainter alone drawing the same display list on the same picture with one painter
// (the lines, rectangles and texts as they are, each marker as a plain circle of its size and
// colours), the list made before the timing.
void BM_LinearGapMapQPainterFloor(benchmark::State& state)
{
    LinearBenchField field(int(state.range(0)));
    QList<THitZone> zones;
    const LinearMapDisplay display = BuildLinearMap(field.frame, field.options, field.ranges, zones);
    QImage image(field.frame.Client, QImage::Format_ARGB32_Premultiplied);
    const QFontMetrics metrics(field.font);
    // The lowest byte is red and the third is blue, the reverse of QRgb: 0x0000FF gives red 255,
    // green 0, blue 0.
    const auto colour = [](uint32_t bgr, int alpha) {
        return QColor(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF), alpha);
    };
    for (auto _ : state) {
        QPainter painter(&image);
        painter.setFont(field.font);
        for (const LinearMapItem& item : display.Items) {
            switch (item.Kind) {
            case LinearMapItemKind::Fill:
                painter.fillRect(image.rect(), colour(item.Colour, 255));
                break;
            case LinearMapItemKind::Line:
                painter.setPen(QPen(colour(item.Colour, item.Alpha), 1));
                painter.drawLine(item.From, item.To);
                break;
            case LinearMapItemKind::Rect:
                painter.fillRect(item.Rect, colour(item.Colour, item.Alpha));
                break;
            case LinearMapItemKind::Text:
                painter.setPen(colour(item.Colour, 255));
                // QPainter takes a point as the text's baseline, while At is its top: with At.y()
                // 10 and an ascent of 8 the baseline is at 18.
                painter.drawText(QPoint(item.At.x(), item.At.y() + metrics.ascent()), item.Text);
                break;
            case LinearMapItemKind::Marker:
                painter.setPen(QPen(colour(item.Paint.Outline, 255), item.Paint.EdgeWidth));
                painter.setBrush(colour(item.Paint.Fill, item.Paint.Alpha));
                painter.drawEllipse(QPoint(item.Paint.X, item.Paint.Y), item.Paint.W, item.Paint.H);
                // Written after the ellipse, whose fill would otherwise cover the number.
                if (item.WriteNumber) {
                    painter.setPen(colour(item.NumberColour, 255));
                    painter.drawText(QPoint(item.Paint.X, item.Paint.Y), item.Text);
                }
                break;
            }
        }
        // Ends the painting before the pixels are read; the destructor would do so only at the end
        // of the pass, after that read.
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
}

} // namespace

// The argument is the number of cars. In microseconds the 3 ms target reads as 3000.
BENCHMARK(BM_LinearGapMapRefresh)->Arg(100)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LinearGapMapQPainterFloor)->Arg(100)->Unit(benchmark::kMicrosecond);
