/*
 * Checks the mouse arithmetic of the map: which time line lies under the pointer, which angle
 * follows a double click, and how screen pixels and GPS degrees convert into each other. The
 * functions take track, transform and points as arguments, so small inputs made by hand are enough
 * and no window is needed. The picking tests use a row with one screen point per metre, so a
 * line's distance is also its index in that row. Functions that cannot give an answer return -1 or
 * an empty optional.
 */
#include "trackmap/mapmouseediting.h"

#include "model/racemodel.h"
#include "model/trackrecords.h"

#include <gtest/gtest.h>

namespace {

TTimeLine PickLine(const char* name, double distance)
{
    TTimeLine line;
    line.Name = QString::fromLatin1(name);
    line.Distance = distance;
    return line;
}

// A screen point per metre along a straight row, one pixel apart.
QList<QPoint> PickRow(int count)
{
    QList<QPoint> points;
    for (int i = 0; i < count; ++i)
        points.append(QPoint(100 + i, 200));
    return points;
}

} // namespace

TEST(MapMouseEditing, PickingPrefersTheNearestToleranceThenTheFirstLine)
{
    TTrackData track;
    track.TimeLines = {PickLine("A", 10), PickLine("B", 20)}; // 10 pixels apart at (110, 200) and (120, 200)
    const QList<QPoint> row = PickRow(100);
    MapTransform transform;
    transform.MapScale = 1;
    struct Case
    {
        QPoint at;
        int line;
    };
    // The two misses are each 20 pixels from the nearest line, below A and right of B, so the
    // widest tolerance is under 20 but reaches the 7 pixels of the second case.
    const Case cases[] = {
        {QPoint(123, 200), 1}, // 3 pixels from B: tolerance 5 finds only B
        {QPoint(115, 207), 0}, // 5 across and 7 down from both: the first in the list
        {QPoint(110, 220), -1},
        {QPoint(140, 200), -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FindTimeLineAt(track, 100, transform, row, c.at), c.line) << c.at.x() << ',' << c.at.y();

    // A placed temperature label is picked where it is drawn, not at the line's point.
    track.TimeLines[1].TempLocationX = 5;
    track.TimeLines[1].TempLocationY = -40; // drawn at (5, 40)
    // The pointer is 2 pixels off the label in both directions. The stored Y is negative, so the
    // drawn position is its negated value, 40.
    EXPECT_EQ(FindTimeLineAt(track, 100, transform, row, QPoint(7, 38)), 1);
    // B is now found only at its label; A at (110, 200) is 10 pixels away and still within the
    // widest tolerance.
    EXPECT_EQ(FindTimeLineAt(track, 100, transform, row, QPoint(120, 200)), 0) << "B's own point is only near A";
}

TEST(MapMouseEditing, LinesWithoutAPlaceOnTheOutlineAreNeverPicked)
{
    const QList<QPoint> row = PickRow(100);
    MapTransform transform;
    transform.MapScale = 1;
    // The row has indexes 0 to 99, so 100 is the first distance past its end. -0.6 must not become
    // index 0 by being cut toward zero, and 3e9 does not fit a 32-bit int.
    for (const double distance : {-1.0, -0.6, 100.0, 150.0, 3e9}) {
        TTrackData track;
        track.TimeLines = {PickLine("X", distance)};
        // The row's two ends are where a distance clamped into the row would land, so both are
        // tried.
        EXPECT_EQ(FindTimeLineAt(track, 200, transform, row, row.front()), -1) << distance;
        EXPECT_EQ(FindTimeLineAt(track, 200, transform, row, row.back()), -1) << distance;
    }
    TTrackData track;
    track.TimeLines = {PickLine("X", 60)};
    // The row does have a point 60, so here only the length of 50 rules the line out.
    EXPECT_EQ(FindTimeLineAt(track, 50, transform, row, row[60]), -1) << "beyond the track's length";
}

TEST(MapMouseEditing, DoubleClickTurnsToTheNextMultipleOf45Degrees)
{
    // The results match the quotient by 45 cut toward zero, plus one: -30 gives 0 + 1, so 45 and
    // not 0, and -100 gives -2 + 1, so -45. A full turn comes back as 0, as for 350.
    for (const auto& [angle, turned] : {std::pair{30.0, 45.0},
                                        {45.0, 90.0},
                                        {350.0, 0.0},
                                        {-30.0, 45.0},
                                        {-50.0, 0.0},
                                        {44.9, 45.0},
                                        {-100.0, -45.0}})
        EXPECT_EQ(AngleAfterDoubleClick(angle), turned) << angle;
}

TEST(MapMouseEditing, GpsReadoutTurnsThePointerByTheMapAngle)
{
    MapGpsReference gps;
    gps.SFLongitude = -86.25;
    gps.SFLatitude = 39.75;
    gps.LongitudeScale = 1000;
    gps.LatitudeScale = 2000;
    gps.GPSReferenceIndex = 1;
    const QList<QPoint> points = {QPoint(0, 0), QPoint(50, 60)};
    // The pointer is on point 1, the reference, so the readout is the reference position itself.
    EXPECT_EQ(GpsReadout(gps, points, 0, 2, QPoint(50, 60)),
              QStringLiteral("Longitude:-86.2500000000 Latitude:39.7500000000"));
    // 10 pixels right at scale 2: 10 / 1000 / 2 degrees east.
    EXPECT_EQ(GpsReadout(gps, points, 0, 2, QPoint(60, 60)),
              QStringLiteral("Longitude:-86.2450000000 Latitude:39.7500000000"));
    // Turned a quarter: 10 pixels right of the reference read as 10 pixels up.
    EXPECT_EQ(GpsReadout(gps, points, 90, 2, QPoint(60, 60)),
              QStringLiteral("Longitude:-86.2500000000 Latitude:39.7525000000"));
    // A zero scale makes that one coordinate read 0 instead of being divided by; the latitude is
    // still worked out.
    gps.LongitudeScale = 0;
    EXPECT_EQ(GpsReadout(gps, points, 0, 2, QPoint(60, 60)),
              QStringLiteral("Longitude:0.0000000000 Latitude:39.7500000000"));
    // Index 2 is one past the last of the two points. Without a valid reference there is no
    // readout at all, and the same holds for -1.
    gps.GPSReferenceIndex = 2;
    EXPECT_FALSE(GpsReadout(gps, points, 0, 2, QPoint(60, 60)));
    gps.GPSReferenceIndex = -1;
    EXPECT_FALSE(GpsReadout(gps, points, 0, 2, QPoint(60, 60)));
}

TEST(MapMouseEditing, GpsCoordinatesKeepTwelveSignificantDigits)
{
    // Twelve significant digits leave nine decimals after 123, and a zero fills the tenth; after
    // -86 the same twelve digits reach all ten decimals.
    EXPECT_EQ(GpsCoordinateText(123.456789012345), QStringLiteral("123.4567890120"));
    EXPECT_EQ(GpsCoordinateText(-86.123456789012345), QStringLiteral("-86.1234567890"));
    EXPECT_EQ(GpsCoordinateText(0), QStringLiteral("0.0000000000"));
}

TEST(MapMouseEditing, GpsPositionAndScreenPointConvertBothWaysAndRefuseAZeroScale)
{
    MapGpsReference gps;
    gps.SFLongitude = 10;
    gps.SFLatitude = 50;
    // The scales are powers of two, so the offsets 40 / 256 and 20 / 512 are exact in binary and
    // the way back lands on the same pixel.
    gps.LongitudeScale = 128;
    gps.LatitudeScale = 256;
    const QPoint reference(300, 200);
    const std::optional<GpsPosition> at = ScreenPointGps(gps, reference, QPoint(340, 180), 2);
    ASSERT_TRUE(at);
    EXPECT_DOUBLE_EQ(at->Longitude, 10 + 40.0 / 256);
    // Screen y grows downward, so a pointer 20 pixels above the reference lies north of it.
    EXPECT_DOUBLE_EQ(at->Latitude, 50 + 20.0 / 512);
    EXPECT_EQ(GpsScreenPoint(gps, reference, *at, 2), QPoint(340, 180));
    EXPECT_FALSE(GpsScreenPoint(gps, reference, GpsPosition{1e12, 50}, 2)) << "far off the map";
    // One factor is zero in each round. Both directions refuse the conversion then, unlike
    // GpsReadout, which prints 0 for a coordinate with a zero scale.
    for (const auto& [longitudeScale, latitudeScale, mapScale] :
         {std::tuple{0.0, 200.0, 2.0}, {100.0, 0.0, 2.0}, {100.0, 200.0, 0.0}}) {
        gps.LongitudeScale = longitudeScale;
        gps.LatitudeScale = latitudeScale;
        EXPECT_FALSE(ScreenPointGps(gps, reference, QPoint(340, 180), mapScale));
        EXPECT_FALSE(GpsScreenPoint(gps, reference, GpsPosition{10, 50}, mapScale));
    }
}
