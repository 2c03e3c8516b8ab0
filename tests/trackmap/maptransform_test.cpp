/*
 * Checks the step from map coordinates to screen pixels and the layout built on it. MapTransform
 * turns, scales and moves single points and converts them back; LayoutMap sets the scale and
 * offsets that fit a track into an area and then fills the track and pit lists with screen points;
 * DefaultLabelPosition places a section's label along such a list. Expected points are worked out
 * by hand or computed with the transform that LayoutMap has just set, so they are taken after the
 * call.
 */
#include "trackmap/maptransform.h"

#include "model/trackrecords.h"

#include <gtest/gtest.h>

namespace {

// Two opposite corners are enough: the extent of the map is then exactly width by height, starting
// at the origin.
TrackPointList MapBox(int width, int height)
{
    return {TTrackArray{0, 0, 0, 0, false}, TTrackArray{1, double(width), double(height), 0, false}};
}

} // namespace

TEST(MapTransform, TurnsScalesAndMovesAPointAndBack)
{
    MapTransform transform;
    transform.MapScale = 2;
    transform.MapOffsetX = 10;
    transform.MapOffsetY = -300;
    // x is 5 x 2 + 10 = 20. Map y points up and screen y down, so y is 300 - 20 x 2 = 260, with
    // the offset of -300 entering negated.
    EXPECT_EQ(transform.MapToScreen(TTrackArray{0, 5, 20, 0, false}), QPoint(20, 260));
    EXPECT_EQ(transform.MapPointToScreen(QPoint(5, 20)), QPoint(20, 260));
    EXPECT_EQ(transform.ScreenToMap(QPoint(20, 260)), QPoint(5, 20));

    // A positive angle turns clockwise on the screen: a point right of the centre moves down.
    transform.Angle = 90;
    const QPoint turned = transform.MapPointToScreen(QPoint(10, 0));
    EXPECT_EQ(turned, QPoint(10, 300 + 20));
    EXPECT_EQ(transform.ScreenToMap(turned), QPoint(10, 0));

    // A scale of zero puts all map points on one pixel, so there is no way back and the result is
    // empty.
    transform.MapScale = 0;
    EXPECT_FALSE(transform.ScreenToMap(QPoint(20, 260)));
}

TEST(MapTransform, FitsTheMapIntoTheArea)
{
    TrackMapState state;
    state.TrackPoints = MapBox(1000, 500);
    MapTransform transform;
    QList<QPoint> track;
    QList<QPoint> pit;
    LayoutMap(transform, state, MapLayoutOptions{}, 900, 600, track, pit);
    // The width is the tighter side, 900 / 1000 against 600 / 500. At 0.765 the map takes 765 of
    // the 900 pixels across and 382.5 of the 600 down, which leaves a margin on both axes.
    EXPECT_DOUBLE_EQ(transform.MapScale, 0.765);
    EXPECT_EQ(transform.MapOffsetX, 45);
    EXPECT_EQ(transform.MapOffsetY, -506);
    ASSERT_EQ(track.size(), 2);
    EXPECT_EQ(track[1], transform.MapToScreen(state.TrackPoints[1]));
    EXPECT_TRUE(pit.isEmpty());
}

TEST(MapTransform, KeepsTheFitForNoRoomOrNoExtent)
{
    // The flat map has no height to divide by, and the other two areas are too small in one
    // direction.
    const struct
    {
        const char* name;
        TrackPointList points;
        int width;
        int height;
    } cases[] = {
        {"flat map", {TTrackArray{0, 0, 5, 0, false}, TTrackArray{1, 100, 5, 0, false}}, 900, 600},
        {"narrow area", MapBox(1000, 500), 50, 600},
        {"low area", MapBox(1000, 500), 900, 40},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TrackMapState state;
        state.TrackPoints = c.points;
        MapTransform transform;
        // Arbitrary values that must survive the call, since the earlier fit is kept when no new
        // one is possible.
        transform.MapScale = 3;
        transform.MapOffsetX = 7;
        transform.MapOffsetY = -9;
        QList<QPoint> track;
        QList<QPoint> pit;
        LayoutMap(transform, state, MapLayoutOptions{}, c.width, c.height, track, pit);
        EXPECT_EQ(transform.MapScale, 3);
        EXPECT_EQ(transform.MapOffsetX, 7);
        EXPECT_EQ(transform.MapOffsetY, -9);
        // The points are still converted, with the kept transform, so the screen list is as long
        // as the map's.
        EXPECT_EQ(track.size(), c.points.size());
    }
}

TEST(MapTransform, CounterClockwiseReversesOnlyTheCircleTrack)
{
    TrackMapState state;
    state.TrackPoints = {TTrackArray{0, 0, 0, 0, false}, TTrackArray{1, 100, 50, 0, false},
                         TTrackArray{2, 200, 0, 0, false}};
    state.CirclePoints = state.TrackPoints;
    // This makes the circle's last point differ from the real map's, so the checks can tell which
    // list was used.
    state.CirclePoints[2].Y = 90;
    state.CirclePitPoints = state.CirclePoints;
    MapTransform transform;
    QList<QPoint> track;
    QList<QPoint> pit;
    MapLayoutOptions options;
    options.CircleTrack = true;
    options.CounterClockwise = true;
    LayoutMap(transform, state, options, 900, 600, track, pit);
    ASSERT_EQ(track.size(), 3);
    EXPECT_EQ(track[0], transform.MapToScreen(state.CirclePoints[2]));
    EXPECT_EQ(pit[0], transform.MapToScreen(state.CirclePitPoints[2]));

    options.CircleTrack = false; // a real map keeps the file's order
    // The lists still hold the reversed circle from the first call; the check on track[0] needs
    // them to be replaced, not appended to.
    LayoutMap(transform, state, options, 900, 600, track, pit);
    EXPECT_EQ(track[0], transform.MapToScreen(state.TrackPoints[0]));
}

TEST(MapTransform, PlacesADefaultLabelAtTheMiddleOfItsSection)
{
    // One point per metre: metre i lies at (10 i, 500 + i), so an expected point shows which index
    // was chosen.
    QList<QPoint> screen;
    for (int i = 0; i < 100; ++i)
        screen.push_back(QPoint(i * 10, 500 + i));
    // The first case has its middle at 60 - 40 / 2 = 40 metres, so at point (400, 540), and the 41
    // by 11 label moves by half its size, 20 left and 5 up. A speed trap is not moved up. A middle
    // of 0 (1 - 2 / 2) or one past the list (400 - 50 = 350) takes the last point, (990, 599).
    const struct
    {
        const char* name;
        double endDistance;
        double lengthMetres;
        bool speedTrap;
        QPoint expected;
    } cases[] = {
        {"middle", 60, 40, false, QPoint(400 - 20, 540 - 5)},
        {"speed trap", 60, 40, true, QPoint(400 - 20, 540)},
        {"middle at 0", 1, 2, false, QPoint(990 - 20, 599 - 5)},
        {"beyond the last point", 400, 100, false, QPoint(990 - 20, 599 - 5)},
        {"no end: the track length", 0, 0, false, QPoint(990 - 20, 599 - 5)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TSectionData section;
        section.EndDistance = c.endDistance;
        // Section lengths are stored in miles while the end distance is in metres, so the length
        // in metres is converted here.
        section.Length = c.lengthMetres / MetresPerMile;
        EXPECT_EQ(DefaultLabelPosition(section, 1.0, screen, 41, 11, c.speedTrap), c.expected);
    }
    // Without screen points there is nothing to place the label on, and the result is empty.
    EXPECT_FALSE(DefaultLabelPosition(TSectionData{}, 1.0, {}, 41, 11, false));
}
