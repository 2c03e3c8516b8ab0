/*
 * Paints into small off-screen images and reads pixels back to check what the marker painters
 * really draw. The shape painters take a ready MarkerPaint, while DrawCar goes the whole way from
 * a car in the model to its marker, number and cleared highlight; the last test covers the dot and
 * bands of DrawPostPitShape. Solid areas are compared exactly, smoothed edges and text by
 * thresholds.
 */
#include "trackmap/carmarkerpainter.h"

#include "feed/feedinput.h"
#include "model/racemodel.h"
#include "ui/uicolours.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

QImage Blank()
{
    QImage image(100, 100, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    return image;
}

// Converts the pixel to the same colour number the painters take, with red in the lowest byte, so
// it can be compared with their literals directly.
uint32_t At(const QImage& image, int x, int y)
{
    return QColorToColour(image.pixelColor(x, y));
}

TEST(CarMarkerPainters, CirclePointsGrowWithTheRadius)
{
    // The pairs sit around the steps: radius 8 still gets 8 points and 9 gets 16, while 16 keeps
    // 16 and 17 gets 32.
    const std::vector<std::pair<int, int>> cases = {{1, 8}, {8, 8}, {9, 16}, {16, 16}, {17, 32}, {33, 64}};
    for (const auto& [radius, points] : cases)
        EXPECT_EQ(CircleMarkerPoints(radius), points) << radius;
}

TEST(CarMarkerPainters, ShapesCoverTheirExtentWithFillAndFlashOutline)
{
    struct Case
    {
        const char* name;
        void (*draw)(QImage&, const MarkerPaint&);
        bool flash;
        bool firstHalf;
        QPoint inside;  // filled
        QPoint outside; // background
        QPoint edge;    // on the outline
        bool redEdge;   // the flash outline (red) rather than the white one
    };
    // With the centre at (50, 50) and extents of 10, the plain circle's edge is at y 60; flashing
    // moves it to 62, and the square's from x 60 to 61. The diamond's tip is at y 38, 12 above the
    // centre, while (60, 60), which a square would reach, stays background.
    const std::vector<Case> cases = {
        {"circle", DrawCircleMarker, false, false, {50, 56}, {50, 62}, {50, 60}, false},
        {"circle flashing grows by 2", DrawCircleMarker, true, true, {50, 61}, {50, 64}, {50, 62}, true},
        {"square", DrawSquareMarker, false, false, {58, 58}, {62, 62}, {60, 55}, false},
        {"square flashing one pixel larger", DrawSquareMarker, true, true, {60, 58}, {63, 63}, {61, 55}, true},
        {"diamond", DrawDiamondMarker, false, false, {50, 58}, {60, 60}, {50, 38}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QImage image = Blank();
        MarkerPaint paint;
        paint.X = 50;
        paint.Y = 50;
        paint.W = 10;
        paint.H = 10;
        paint.Outline = 0xFFFFFF;
        paint.Fill = 0x00FF00;
        paint.Flash = c.flash;
        paint.FirstHalf = c.firstHalf;
        c.draw(image, paint);
        EXPECT_EQ(At(image, c.inside.x(), c.inside.y()), 0x00FF00u);
        EXPECT_EQ(At(image, c.outside.x(), c.outside.y()), 0x000000u);
        // Edges are anti-aliased: the outline's colour shows in the channel the fill lacks.
        const QColor edge = image.pixelColor(c.edge);
        if (c.redEdge) {
            EXPECT_GT(edge.red(), 100);
            // White contains red as well, so the missing blue is what tells the red outline from
            // the white one.
            EXPECT_LT(edge.blue(), 60);
        } else {
            EXPECT_GT(edge.blue(), 100);
        }
    }
}

TEST(CarMarkerPainters, DrawCarPaintsTheNumberAndClearsPassAroundInThePit)
{
    RaceModel model;
    FeedInput input;
    QList<QPoint> track;
    QList<QPoint> pit;
    for (int i = 0; i <= 200; ++i) {
        track.push_back(QPoint(i, 40));
        pit.push_back(QPoint(i, 80));
    }
    model.TrackModel.SectionCount = 1;
    model.TrackModel.Sections.resize(1);
    model.TrackModel.TimeLines.resize(1);
    model.CurrentSession.TrackStatus = QStringLiteral("G");
    model.TrackMap.PitColor = 0xFF0000;
    TCompetitorInfo car;
    car.Number = QStringLiteral("88");
    car.Status = QStringLiteral("Active");
    car.Telemetry.LastLine = QStringLiteral("PI");
    car.Telemetry.DisplayDistance = 50;
    car.MapHighlight = true;
    model.CompetitorList.push_back(car);
    // Has to follow the push_back, since the car drawn below is taken from the views.
    PointViews(model);

    MarkerFrame frame;
    frame.Model = &model;
    frame.TrackScreenPoints = &track;
    frame.PitScreenPoints = &pit;
    MarkerSettings settings;
    QImage image(200, 120, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    int slot = 0;
    QString caption;
    TCompetitorInfo& drawn = model.ViewCompetitors()[0];
    EXPECT_TRUE(DrawCar(image, frame, settings, 1, QFont(), drawn, slot, &input.InputLock, caption));
    EXPECT_FALSE(drawn.MapHighlight);
    EXPECT_TRUE(caption.isEmpty());
    // The pit-coloured (blue) marker stands at pit point 50, with its number written on it in a light
    // colour; nothing is drawn at the track's point 50.
    int fillPixels = 0;
    int numberPixels = 0;
    // The window reaches 15 pixels each way from (50, 80), so its top at y 65 stays clear of the
    // track at y 40. Pixels are counted because the exact shape of the digits depends on the font.
    for (int x = 35; x <= 65; ++x)
        for (int y = 65; y <= 95; ++y) {
            const QColor c = image.pixelColor(x, y);
            if (c.blue() > 150 && c.red() < 50 && c.green() < 50)
                ++fillPixels;
            if (c.red() > 150 && c.green() > 150)
                ++numberPixels;
        }
    EXPECT_GT(fillPixels, 20);
    EXPECT_GT(numberPixels, 0);
    EXPECT_EQ(At(image, 50, 40), 0x000000u);
}

} // namespace

TEST(CarMarkerPainters, PostPitDotHasABlackOutlineAndBandsAreTranslucent)
{
    QList<QPoint> outline;
    for (int x = 0; x < 100; ++x)
        outline << QPoint(x, 50);
    QImage image(100, 100, QImage::Format_ARGB32_Premultiplied);
    // White, because the dot's black outline would not show on a black image.
    image.fill(Qt::white);
    // Index 40 asks for a dot without bands. The last argument is the dot's radius here but the
    // band's full width in the second call, where 6 pixels reach 3 to each side of y 50 and leave
    // y 56 untouched.
    DrawPostPitShape(image, outline, PostPitBandShape{40, {}}, 0x0000FF, 5);
    EXPECT_EQ(At(image, 40, 50), 0x0000FFu) << "filled";
    EXPECT_LT(image.pixelColor(40, 55).red(), 128) << "black outline at the radius";
    EXPECT_EQ(At(image, 40, 58), 0xFFFFFFu) << "nothing beyond";

    image.fill(Qt::white);
    // An index of -1 draws no dot. The pieces 90 to 99 and 0 to 10 make one band across the start
    // of the outline; joining them with a line from 99 to 0 would paint point 50.
    DrawPostPitShape(image, outline, PostPitBandShape{-1, {{90, 99}, {0, 10}}}, 0x0000FF, 6);
    for (const int x : {95, 5}) {
        const QColor pixel = image.pixelColor(x, 50);
        EXPECT_EQ(pixel.red(), 255) << x;
        // Solid red would give green 0 and bare white 255, so a value in between shows the
        // blending.
        EXPECT_GT(pixel.green(), 40) << "translucent over white at " << x;
        EXPECT_LT(pixel.green(), 255) << x;
    }
    EXPECT_EQ(At(image, 50, 50), 0xFFFFFFu) << "the gap between the two pieces";
    EXPECT_EQ(At(image, 95, 56), 0xFFFFFFu) << "the band is 6 pixels wide";
}
