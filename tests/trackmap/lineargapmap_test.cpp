/*
 * Checks BuildLinearMap, which turns the race model and a frame of pixel sizes into a list of
 * drawing items, and LinearMapHitCar, which turns a click back into a car. A test adds cars in
 * track order, sets options or bands, calls Build and reads the items by kind; the hit zones come
 * back through the fixture's own list. Positions follow from one sum: the gaps add up to the lap,
 * the lap or half of it is the range, and the 450 pixels on either side of a centred reference
 * stand for that range. Nothing is painted, so expected pixels can be worked out by hand.
 */
#include "trackmap/lineargapmap.h"

#include "model/racemodel.h"
#include "model/trackmapstate.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// A green race on a 920 x 100 map (axis from x 10 to 910, reference at 460, axis line at y 60 with
// W = 20); the cars are added in track order from the reference, each with its gap to the car
// ahead; timing line 2 is a pit line.
struct LinearFixture
{
    RaceModel model;
    TrackMapState map;
    LinearMapFrame frame;
    LinearMapOptions options;
    QList<TTimeRange> ranges;
    QList<THitZone> zones;

    LinearFixture()
    {
        model.CurrentSession.TimeDivisor = 1;
        model.CurrentSession.RunType = QStringLiteral("R");
        model.CurrentSession.TrackStatus = QStringLiteral("G");
        model.TrackModel.TimeLines.resize(3);
        model.TrackModel.TimeLines[2].IsPitLine = true;
        // Index 0 of both orders is a placeholder, so places count from 1 and the first car added
        // gets TrackPosition 1.
        model.LeaderTrackOrder = {TScoreboard{}};
        model.MainOrder = {TScoreboard{}};
        model.TeamCarIndex = -1;
        frame.Model = &model;
        frame.Map = &map;
        frame.PitStopTime = 15000;
        frame.Client = QSize(920, 100);
        frame.LabelWidth = 20;
        frame.XHeight = 10;
        frame.NumberHeight = 12;
        frame.Now = 40000.0;
        options.Ticks = false;
    }

    // Enters the car in both orders under its index in CompetitorList. Position starts at 2, so no
    // car leads until a test sets a 1. Finish with the returned reference before the next AddCar,
    // as growing the list may move the cars in it.
    TCompetitorInfo& AddCar(const char* number, int gapOnTrack)
    {
        TCompetitorInfo car;
        car.Number = QLatin1String(number);
        car.ActiveNumber = car.Number;
        car.Status = QStringLiteral("Active");
        car.Position = int(model.CompetitorList.size()) + 2;
        car.GapOnTrack = gapOnTrack;
        car.SectionEntryElapsed = 500000;
        car.LastLapTime = 90000;
        car.TrackPosition = int(model.LeaderTrackOrder.size());
        model.LeaderTrackOrder.push_back(TScoreboard{int(model.CompetitorList.size()), 0});
        model.MainOrder.push_back(TScoreboard{int(model.CompetitorList.size()), 0});
        model.CompetitorList.push_back(car);
        return model.CompetitorList.back();
    }

    // Calls PointViews anew because the tests change the cars after the fixture is built; ranges
    // go in, zones are filled by the call.
    LinearMapDisplay Build()
    {
        PointViews(model);
        return BuildLinearMap(frame, options, ranges, zones);
    }
};

// Keeps the drawing order, which the tests rely on: the end labels are the first two texts, and a
// car's last marker is the one that gets the hit zone.
QList<LinearMapItem> ItemsOf(const LinearMapDisplay& display, LinearMapItemKind kind)
{
    QList<LinearMapItem> items;
    for (const LinearMapItem& item : display.Items)
        if (item.Kind == kind)
            items.push_back(item);
    return items;
}

QList<QPoint> MarkersOf(const LinearMapDisplay& display, int car)
{
    QList<QPoint> at;
    for (const LinearMapItem& item : ItemsOf(display, LinearMapItemKind::Marker))
        if (item.Car == car)
            at.push_back(QPoint(item.Paint.X, item.Paint.Y));
    return at;
}

QStringList TextsOf(const LinearMapDisplay& display)
{
    QStringList texts;
    for (const LinearMapItem& item : ItemsOf(display, LinearMapItemKind::Text))
        texts << item.Text;
    return texts;
}

} // namespace

TEST(LinearGapMap, TeamCarSitsInTheCentreAndTheLeaderOnTopAtTheAxisEnd)
{
    LinearFixture f;
    // The gaps 10000 and 80000 make a 90 s lap, and half of it is the 45 s range.
    f.AddCar("1", 10000).Position = 1;
    f.AddCar("7", 80000);
    f.model.TeamCarIndex = 1;
    LinearMapDisplay display = f.Build();
    ASSERT_TRUE(display.Draw);
    EXPECT_EQ(display.Reference, 1);
    EXPECT_EQ(display.Caption, QStringLiteral("Linear Map - Car 7"));
    EXPECT_EQ(display.R, 460);
    EXPECT_EQ(MarkersOf(display, 1), QList<QPoint>{QPoint(460, 60)});

    f.options.LeaderOnTop = true;
    display = f.Build();
    EXPECT_EQ(display.Reference, 0);
    EXPECT_EQ(display.R, 910);
    EXPECT_EQ(MarkersOf(display, 0), QList<QPoint>{QPoint(910, 60)});
    EXPECT_DOUBLE_EQ(display.Scale, 900.0 / 45000); // the whole axis spans the range
    EXPECT_EQ(TextsOf(display).mid(0, 2), (QStringList{"-45s", "0"}));

    // Upright, the leader's end of the axis is at the top, y 10, and the place across the axis is
    // measured in x.
    f.options.Horizontal = false;
    display = f.Build();
    EXPECT_EQ(display.R, 10);
    EXPECT_EQ(MarkersOf(display, 0), QList<QPoint>{QPoint(40, 10)});
}

TEST(LinearGapMap, HalfLapWrapsACarFarBehindToAheadWithEndLabels)
{
    LinearFixture f;
    f.AddCar("7", 30000);
    f.AddCar("9", 60000);
    f.model.TeamCarIndex = 0;
    const LinearMapDisplay display = f.Build();
    EXPECT_DOUBLE_EQ(display.Range, 45000);
    // The zone keeps the unwrapped gap of 60 s, while the marker is drawn 90 - 60 = 30 s ahead:
    // 460 + 30000 * 450 / 45000 = 760.
    EXPECT_DOUBLE_EQ(f.zones[1].Gap2Us, 60000);
    EXPECT_EQ(MarkersOf(display, 1), QList<QPoint>{QPoint(760, 60)}); // 30 s ahead
    EXPECT_EQ(TextsOf(display).mid(0, 2), (QStringList{"-45s", "+45s"}));
    EXPECT_EQ(ItemsOf(display, LinearMapItemKind::Text)[0].At, QPoint(10, 80));

    f.options.ReverseDirection = true; // the cars behind move to the right
    EXPECT_EQ(TextsOf(f.Build()).mid(0, 2), (QStringList{"+45s", "-45s"}));
}

TEST(LinearGapMap, OneLapDrawsEveryCarTwiceAndAPitCarOnceInThePitRow)
{
    LinearFixture f;
    f.options.PlusMinusOneLap = true;
    f.AddCar("7", 70000);
    f.AddCar("9", 20000);
    TCompetitorInfo& pit = f.AddCar("3", 4000);
    pit.Status = QStringLiteral("IN PIT");
    pit.Telemetry.CurrentTimeLine = 2;
    f.model.TeamCarIndex = 0;
    const LinearMapDisplay display = f.Build();
    EXPECT_DOUBLE_EQ(display.Range, 90000);                                              // the pit car adds nothing
    // At 450 pixels for 90 s, 20 s behind is 460 - 100 = 360, and 90 - 20 = 70 s ahead is 460 +
    // 350 = 810.
    EXPECT_EQ(MarkersOf(display, 1), (QList<QPoint>{QPoint(360, 60), QPoint(810, 60)})); // -20 s, +70 s
    EXPECT_EQ(MarkersOf(display, 2), QList<QPoint>{QPoint(460, 80)});
    EXPECT_DOUBLE_EQ(f.zones[2].Gap2Us, 0);
    EXPECT_EQ(f.zones[1].Zone.center(), QPoint(810, 60)); // the zone of the last marker
    EXPECT_EQ(f.zones[1].Nr, QStringLiteral("9"));
}

TEST(LinearGapMap, CarsOnAPitLineAddNothingToTheLap)
{
    LinearFixture f;
    f.AddCar("7", 60000);
    TCompetitorInfo& car = f.AddCar("9", 30000);
    // The status stays Active; the time line alone takes the car out of the sum. The lap is 60000
    // + 20000 = 80000, half of it 40000, and the next car is 20000 behind instead of 50000.
    car.Telemetry.CurrentTimeLine = 2;
    f.AddCar("4", 20000);
    f.model.TeamCarIndex = 0;
    const LinearMapDisplay display = f.Build();
    EXPECT_DOUBLE_EQ(f.zones[1].Gap2Us, 0);
    EXPECT_DOUBLE_EQ(f.zones[2].Gap2Us, 20000);
    EXPECT_DOUBLE_EQ(display.Range, 40000);
}

TEST(LinearGapMap, CloseCarsStackOutwardUntilTheLimitAndClassLeadersStayOnTheAxis)
{
    LinearFixture f;
    // 88000 and four gaps of 500 give a 90 s lap, so one pixel is 100 units.
    f.AddCar("7", 88000);
    for (const char* number : {"A", "B", "C", "D"})
        f.AddCar(number, 500); // 5 pixels apart
    f.model.CompetitorList[4].ProjectedClassRank = 1;
    f.model.TeamCarIndex = 0;
    const LinearMapDisplay display = f.Build();
    QList<int> across;
    // value(0) gives a y of 0 for a car without a marker, so a missing one fails the comparison
    // below instead of indexing into an empty list.
    for (int car = 0; car < 5; ++car)
        across << MarkersOf(display, car).value(0).y();
    // A and B each step 20 pixels outward; C would need a third step and goes back to the axis. D,
    // first in its class, is kept there as well.
    EXPECT_EQ(across, (QList<int>{60, 40, 20, 60, 60}));
}

TEST(LinearGapMap, BandsArePlacedAndWrappedRoundTheAxisEnds)
{
    LinearFixture f;
    f.AddCar("7", 30000);
    f.AddCar("9", 60000);
    f.model.TeamCarIndex = 0;
    // Bands lie behind the reference, at 0.01 pixel a unit: 10000 to 20000 covers 260 to 360. The
    // second covers -40 to 60, so it is cut at 0 and drawn again one lap of 900 pixels further on,
    // 860 to 960, cut at 920.
    f.ranges = {TTimeRange{10000, 20000, QString(), 0xFF0000}, TTimeRange{40000, 50000, QString(), 0x00FF00}};
    const LinearMapDisplay display = f.Build();
    QList<QPair<int, int>> pieces;
    for (const LinearMapItem& item : ItemsOf(display, LinearMapItemKind::Rect)) {
        EXPECT_EQ(item.Alpha, 64);
        EXPECT_EQ(item.Rect.top(), 0);
        EXPECT_EQ(item.Rect.bottom(), 60);
        pieces.push_back({item.Rect.left(), item.Rect.right()});
    }
    EXPECT_EQ(pieces, (QList<QPair<int, int>>{{260, 360}, {0, 60}, {860, 920}}));
}

TEST(LinearGapMap, PostPitLineOfTheTeamCarAddsTheRefuelOnlyWhenItsLapIsKnown)
{
    struct Case
    {
        double flowRate;
        int laps;
        int expected;
    };
    // The stop of 15000 puts the line at 460 - 150 = 310. Fuel of 2 at a rate of 1 adds 2000,
    // another 20 pixels, giving 290. Lap 5 lies past the two entries of LapTimes, so the
    // refuelling is left out and the line is back at 310.
    for (const Case& c : {Case{0, 1, 310}, Case{1, 1, 290}, Case{1, 5, 310}}) {
        LinearFixture f;
        f.frame.FuelFlowRate = c.flowRate;
        TCompetitorInfo& team = f.AddCar("7", 30000);
        team.LapTimes.resize(2);
        team.LapTimes[1].Lap = 1; // a received lap carries its number
        team.LapTimes[1].FuelUsed = 2;
        team.Laps = c.laps;
        f.AddCar("9", 60000);
        f.model.TeamCarIndex = 0;
        const LinearMapDisplay display = f.Build();
        const QList<LinearMapItem> texts = ItemsOf(display, LinearMapItemKind::Text);
        const auto postPit = std::find_if(texts.begin(), texts.end(),
                                          [](const LinearMapItem& item) { return item.Text == u"PostPit (#7)"; });
        ASSERT_NE(postPit, texts.end());
        EXPECT_EQ(postPit->At, QPoint(c.expected, 10)) << c.flowRate << " " << c.laps;
    }
}

// The team car's stint began before the first lap the program received: the refuelling time is not
// known, so its post-pit line is drawn only while no refuelling is counted.
TEST(LinearGapMap, NoPostPitLineBuiltOnTheFuelOfAStintBegunBeforeTheFirstLapReceived)
{
    for (const double flowRate : {0.0, 1.0}) {
        LinearFixture f;
        f.frame.FuelFlowRate = flowRate;
        TCompetitorInfo& team = f.AddCar("7", 30000);
        // Entry 1 keeps the lap number that resize gave it; in the test before it is set to 1, and
        // that number is what tells a received lap from mere fuel.
        team.LapTimes.resize(2);
        team.LapTimes[1].FuelUsed = 2; // summed by the decoder, the lap itself never received
        team.Laps = 1;
        f.AddCar("9", 60000);
        f.model.TeamCarIndex = 0;
        const QList<LinearMapItem> texts = ItemsOf(f.Build(), LinearMapItemKind::Text);
        const bool drawn = std::any_of(texts.begin(), texts.end(),
                                       [](const LinearMapItem& item) { return item.Text == u"PostPit (#7)"; });
        EXPECT_EQ(drawn, flowRate == 0) << flowRate;
    }
}

TEST(LinearGapMap, DrawsNothingWithoutWindowCarsOrTimeDivisor)
{
    LinearFixture f;
    EXPECT_FALSE(f.Build().Draw); // no cars
    f.AddCar("7", 30000);
    f.frame.Visible = false;
    EXPECT_FALSE(f.Build().Draw);
    // Made visible again so that the zero divisor is the one thing left to stop the drawing.
    f.frame.Visible = true;
    f.model.CurrentSession.TimeDivisor = 0;
    EXPECT_FALSE(f.Build().Draw);
}

TEST(LinearGapMap, AClickMissingEveryZoneIsSearchedAgainShiftedToTheOtherHalf)
{
    // A car drawn twice has its zone at the last marker, so a click on the other marker is found
    // by moving it half the axis. On the 920 wide map above, the markers at 360 and 810 lie 450
    // apart; here half the axis is (600 - 20) / 2 = 290.
    QList<THitZone> zones(2);
    zones[0].Zone = QRect(QPoint(100, 50), QPoint(110, 60));
    zones[1].Zone = QRect(QPoint(400, 50), QPoint(410, 60));
    const QSize client(600, 100);
    struct Case
    {
        QPoint at;
        bool horizontal;
        int expected;
    };
    for (const Case& c : {Case{{110, 60}, true, 0},    // edges count
                          Case{{115, 55}, true, 1},    // left half: shifted right to 405
                          Case{{200, 55}, true, -1},   // shifted to 490: nothing there either
                          Case{{405, 55}, true, 1},    // a direct hit
                          Case{{395, 55}, true, 0},    // right half: shifted left to 105
                          Case{{395, 55}, false, -1}}) // vertical: shifted down, out of reach
        EXPECT_EQ(LinearMapHitCar(zones, c.at, client, c.horizontal), c.expected) << c.at.x() << "," << c.at.y();
}
