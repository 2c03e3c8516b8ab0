// The car markers of a full field painted with their numbers on a 1920 x 1080 frame picture, as a
// display tick paints them after the static map: 60 cars (target 1.5 ms) and 100 cars (2 ms).
#include "feed/feedinput.h"
#include "model/racemodel.h"
#include "trackmap/carmarkerpainter.h"

#include <QFontMetrics>
#include <benchmark/benchmark.h>

#include <cmath>

namespace {

// Holds all that DrawCar needs for a field of cars. The frame points at the model, track and pit
// members of this same object, so a copied or moved field would still point into the old one.
struct MarkerField
{
    RaceModel model;
    FeedInput input;
    QList<QPoint> track;
    QList<QPoint> pit;
    MarkerFrame frame;
    MarkerSettings settings;
    QFont font{QStringLiteral("Sans"), 8, QFont::Bold};
    QImage image{1920, 1080, QImage::Format_ARGB32_Premultiplied};

    explicit MarkerField(int cars)
    {
        const int points = 5500;
        for (int i = 0; i < points; ++i) {
            // Dividing by points - 1 closes the loop: the last point, 5499, gets the full turn and
            // falls back on the first at (110, 540). The outline spans x 110 to 1810 and y 90 to
            // 990, inside the picture.
            const double a = 6.283185307179586 * i / (points - 1);
            track.push_back(QPoint(960 - int(850 * std::cos(a)), 540 + int(450 * std::sin(a))));
            pit.push_back(QPoint(960 - int(760 * std::cos(a)), 540 + int(400 * std::sin(a))));
        }
        model.TrackModel.SectionCount = 1;
        model.TrackModel.Sections.resize(1);
        model.TrackModel.TimeLines.resize(1);
        model.CurrentSession.TrackStatus = QStringLiteral("G");
        for (int c = 0; c < cars; ++c) {
            TCompetitorInfo car;
            car.Number = QString::number(c + 1);
            car.Status = QStringLiteral("Active");
            // Cars are 50 apart: the 60th stands at 2050 and the 100th at 50, still above zero.
            car.Telemetry.EstimatedDistance = 5000.0 - c * 50;
            car.Telemetry.DisplayDistance = car.Telemetry.EstimatedDistance;
            model.CompetitorList.push_back(car);
        }
        // Runs once the list is complete, since a later push_back could move the cars.
        PointViews(model);
        frame.Model = &model;
        frame.TrackScreenPoints = &track;
        frame.PitScreenPoints = &pit;
        frame.Bitmap = image.size();
        const QFontMetrics metrics(font);
        frame.TextHeight = metrics.height();
        frame.TwoCharWidth = metrics.horizontalAdvance(QStringLiteral("XX"));
        frame.Now = 46000.25;
        image.fill(Qt::black);
    }
};

void BM_CarMarkers(benchmark::State& state)
{
    MarkerField field(int(state.range(0)));
    ArrayOfCompetitors& cars = field.model.ViewCompetitors();
    QString caption;
    for (auto _ : state) {
        // The slot count restarts with each pass, while the caption string is kept across passes.
        int slot = 0;
        for (TCompetitorInfo& car : cars)
            DrawCar(field.image, field.frame, field.settings, 1, field.font, car, slot, &field.input.InputLock,
                    caption);
        benchmark::DoNotOptimize(field.image.constBits());
    }
}

} // namespace

BENCHMARK(BM_CarMarkers)->Arg(60)->Arg(100)->Unit(benchmark::kMicrosecond);
