/*
 * Checks how charts look: the colours, shapes and widths of series, the yellow bands and marker
 * behind a chart, and the ranges and labels of its axes. Two rigs each hold a race model, a menu
 * and a window state; a test changes these and then asks for the result again, so the steps within
 * a test build on one another. Tests that edit the cars of a band rig call PointViews again before
 * they read the backdrop. The axis tests need no model and work on plain numbers or scripted
 * answers.
 */
#include "reports/graphs/core/chartaxes.h"
#include "reports/graphs/core/chartbands.h"
#include "reports/graphs/core/chartmenu.h"
#include "reports/graphs/core/graphstate.h"
#include "reports/graphs/core/seriesstyle.h"

#include "model/racemodel.h"
#include "shared/userprompts.h"
#include "support/modelbuilder.h"

#include <gtest/gtest.h>

namespace {

QString T(const char* text)
{
    return QString::fromLatin1(text);
}

struct StyleRig
{
    StyleRig()
    {
        ModelBuildParams params;
        params.cars = 4;
        params.laps = 3;
        BuildRaceModel(model, params);
        PointViews(model);
        model.DefaultCarColor = 0x00C0C0C0;
        // Three entries, so a transponder picks its colour by its remainder modulo 3.
        model.CarColourTable = {0x000000FF, 0x0000FF00, 0x00FF0000};
    }
    ChartBuildInput Input() const { return {model, menu, state}; }

    RaceModel model;
    ChartMenu menu;
    GraphWindowState state;
};

} // namespace

TEST(SeriesStyle, ColourComesFromTheGraphColourTheCarColourOrTheTableByTransponder)
{
    // A graph colour of -1 means none is set, while 0 is a real colour. Transponder 7 takes entry
    // 1, as 7 mod 3 is 1. For -2 the C++ remainder is -2, which must be brought up by 3 to reach
    // entry 1 as well; used directly it would index before the table.
    struct Case
    {
        int32_t graphColor;
        int32_t carColor;
        int32_t transponder;
        int32_t expected;
    } cases[] = {
        {0x00123456, 0x00ABCDEF, 7, 0x00123456}, // its own graph colour
        {0, 0x00ABCDEF, 7, 0},                   // black is a colour of its own
        {-1, 0x00ABCDEF, 7, 0x00ABCDEF},         // a car colour that is not the default
        {-1, 0x00C0C0C0, 7, 0x0000FF00},         // the table at 7 mod 3
        {-1, 0x00C0C0C0, 10, 0x0000FF00},        // 10 = 7 + the table's length: the same colour
        {-1, 0x00C0C0C0, -2, 0x0000FF00},        // a negative transponder stays in the table
    };
    StyleRig rig;
    for (const Case& c : cases) {
        TCompetitorInfo car;
        car.GraphColor = c.graphColor;
        car.CarColor = c.carColor;
        car.TransponderID = c.transponder;
        EXPECT_EQ(CarSeriesColour(rig.model, car), c.expected)
            << c.graphColor << " " << c.carColor << " " << c.transponder;
    }
    // With an empty table there is no length to divide by, and the result is -1 for no colour.
    rig.model.CarColourTable.clear();
    TCompetitorInfo plain;
    plain.GraphColor = -1;
    plain.CarColor = rig.model.DefaultCarColor;
    EXPECT_EQ(CarSeriesColour(rig.model, plain), -1);
}

// New series take their shape from a cycle of nine by index, while a shape stored with a car is an
// ordinal with its own mapping. The two numberings differ: index 0 is a circle, but ordinal 0 is a
// rectangle.
TEST(SeriesStyle, ShapesCycleByIndexAndStoredOrdinalsKeepTheirMeaning)
{
    EXPECT_EQ(PointStyleForIndex(0), PointShape::Circle);
    EXPECT_EQ(PointStyleForIndex(9), PointShape::Circle);
    const PointShape cycle[] = {PointShape::Circle,       PointShape::Triangle,      PointShape::DownTriangle,
                                PointShape::LeftTriangle, PointShape::RightTriangle, PointShape::Diamond,
                                PointShape::Rectangle,    PointShape::Hexagon,       PointShape::Donut};
    // Starting at 18 puts two full rounds of nine before the first shape, so the wrap is tested
    // for every position.
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(PointStyleForIndex(i + 18), cycle[i]) << i;
    // The star can be stored but is not part of the cycle. Ordinals 13 and 99 both come out as a
    // circle.
    const std::pair<int32_t, PointShape> ordinals[] = {
        {0, PointShape::Rectangle},      {1, PointShape::Circle},   {2, PointShape::Triangle},
        {3, PointShape::DownTriangle},   {7, PointShape::Diamond},  {10, PointShape::LeftTriangle},
        {11, PointShape::RightTriangle}, {12, PointShape::Hexagon}, {14, PointShape::Donut},
        {6, PointShape::Star},           {13, PointShape::Circle},  {99, PointShape::Circle},
    };
    for (const auto& [ordinal, shape] : ordinals)
        EXPECT_EQ(PointShapeFromOrdinal(ordinal), shape) << ordinal;
}

TEST(SeriesStyle, WidthsAndSizesComeFromTheCarOrTheWindow)
{
    StyleRig rig;
    // Copies, so the values set here stay out of the model's own list.
    TCompetitorInfo own = rig.model.CompetitorList.at(0);
    own.GraphWidth = 3;
    own.GraphSize = 5;
    own.GraphShape = 2;
    TCompetitorInfo plain = rig.model.CompetitorList.at(1);
    // A value of -1 leaves the choice to the window, or for the shape to the place in the chart.
    plain.GraphWidth = plain.GraphSize = plain.GraphShape = -1;
    rig.state.GraphLineWidth = 2;
    rig.state.GraphPointSize = 4;
    std::vector<ChartSeries> out;
    // The results are kept by value, so they stay valid while later calls make the vector grow.
    const ChartSeries a = AddCarLineSeries(rig.Input(), own, out);
    const ChartSeries b = AddCarPointSeries(rig.Input(), plain, out);
    const ChartSeries c = AddCarBarSeries(rig.Input(), plain, out);
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(a.Title, own.Number);
    EXPECT_EQ(a.Car, own.Number);
    EXPECT_EQ(a.Kind, SeriesKind::Line);
    EXPECT_EQ(a.LineWidth, 3);
    EXPECT_EQ(a.PointSize, 5);
    EXPECT_EQ(a.Shape, PointShape::Triangle);
    EXPECT_EQ(b.Kind, SeriesKind::Points);
    EXPECT_EQ(b.LineWidth, 2);
    EXPECT_FALSE(b.OwnWidth);
    EXPECT_EQ(b.PointSize, 4);
    EXPECT_FALSE(b.Shape.has_value()); // by its place in the chart
    EXPECT_EQ(c.Kind, SeriesKind::Bars);
    for (const ChartSeries& series : out)
        EXPECT_FALSE(series.Transparent);

    // A window line width of 0 makes every new series transparent.
    rig.state.GraphLineWidth = 0;
    // Drops the earlier series, which were made with width 2 and are not transparent. Of the new
    // ones, the first belongs to a car with a width of its own, 3, and must be transparent all the
    // same.
    out.clear();
    AddCarLineSeries(rig.Input(), own, out);
    AddCarPointSeries(rig.Input(), plain, out);
    AddCarBarSeries(rig.Input(), plain, out);
    for (const ChartSeries& series : out)
        EXPECT_TRUE(series.Transparent);
}

TEST(SeriesStyle, AHighlightReturnsToTheCarsOrTheWindowsLook)
{
    StyleRig rig;
    rig.state.GraphLineWidth = 2;
    rig.state.GraphPointSize = 3;
    // References this time, because the look is found through the model's list. They hold as long
    // as that list is not resized.
    TCompetitorInfo& own = rig.model.CompetitorList[0];
    own.GraphWidth = 5;
    own.GraphSize = 6;
    TCompetitorInfo& plain = rig.model.CompetitorList[1];
    plain.GraphWidth = plain.GraphSize = -1;
    // A car with its own width and size gets them back whatever follows its number in the title.
    // Otherwise the window's values apply, and a dash in the title doubles the width, 2 to 4,
    // unless the title contains "-Lap".
    struct Case
    {
        QString title;
        int32_t width;
        int32_t size;
    } cases[] = {
        {own.Number, 5, 6},
        {own.Number + T(" - Smith"), 5, 6},
        {plain.Number, 2, 3},
        {plain.Number + T("-Smith"), 4, 3}, // a driver's series: twice the window's width
        {plain.Number + T("-1 Lap"), 4, 3}, // "-1 Lap" holds no "-Lap"
        {T("99-Lap"), 2, 3},                // a laps-behind line
        {T("no such car-x"), 4, 3},
    };
    // Titles of unknown cars are looked up too, and the lookup must not add a car to the list.
    const int before = int(rig.model.CompetitorList.size());
    for (const Case& c : cases) {
        const SeriesRestore look = RestoredSeriesLook(rig.model, rig.state, c.title);
        EXPECT_EQ(look.LineWidth, c.width) << c.title.toStdString();
        EXPECT_EQ(look.PointSize, c.size) << c.title.toStdString();
    }
    EXPECT_EQ(rig.model.CompetitorList.size(), before);
}

namespace {

// A race of four cars with lap orders of five laps; lap 2 and lap 4 ran under yellow for the leader.
struct BandRig
{
    BandRig()
    {
        ModelBuildParams params;
        params.cars = 4;
        params.laps = 5;
        // No yellow from the builder, so the bands come from the orders filled in below.
        params.yellowPeriods = 0;
        BuildRaceModel(model, params);
        // The lower-case letter counts as a race too; a later test uses "R".
        model.CurrentSession.RunType = T("r");
        model.TeamCarIndex = -1;
        // Removes the orders made by the builder, so that the index in the list is the lap number
        // again.
        model.LapChartOrders.clear();
        model.LapChartOrders.append(QList<TLapInfo>{TLapInfo{}}); // lap 0: entry 0 only
        for (int lap = 1; lap <= 5; ++lap) {
            // Every order starts with a placeholder, which puts the leader at index 1 and the
            // second car at index 2.
            QList<TLapInfo> order{TLapInfo{}};
            for (int k = 0; k < 3; ++k) {
                TLapInfo entry;
                entry.Number = model.CompetitorList.at(k).Number;
                entry.TrackStatus = (lap == 2 || lap == 4) && k == 0 ? T("Y") : T("G");
                // The leader completes a lap every 90000, and the cars behind follow 1000 apart:
                // on lap 2 they stand at 180000, 181000 and 182000.
                entry.ElapsedTime = lap * 90000 + k * 1000;
                order.append(entry);
            }
            model.LapChartOrders.append(order);
        }
        PointViews(model);
        menu.Check(T("mnuLapStatus"), true);
        menu.Show(T("mnuLapStatus"), true);
    }
    ChartBackdrop Backdrop(double min = 1, double max = 5) { return LapStatusBackdrop(model, menu, state, min, max); }

    RaceModel model;
    ChartMenu menu;
    GraphWindowState state;
};

} // namespace

TEST(LapStatusBands, YellowLapsOfARaceOnTheLapAxis)
{
    BandRig rig;
    // A band reaches from the lap before to the lap after: lap 2 gives 1 to 3, lap 4 gives 3 to 5.
    EXPECT_EQ(rig.Backdrop().Yellow, (std::vector<ChartBand>{{1, 3}, {3, 5}}));

    // None outside a race, with "Lap Status" off, or under "Sort By Times".
    rig.model.CurrentSession.RunType = T("P");
    EXPECT_TRUE(rig.Backdrop().Yellow.empty());
    rig.model.CurrentSession.RunType = T("R");
    rig.menu.Check(T("mnuSortByLapTimes"), true);
    EXPECT_TRUE(rig.Backdrop().Yellow.empty());
    rig.menu.Check(T("mnuGapAnalysis"), true); // the gap chart shows them sorted or not
    EXPECT_EQ(rig.Backdrop().Yellow.size(), 2u);
    rig.menu.Check(T("mnuGapAnalysis"), false);
    rig.menu.Check(T("mnuSortByLapTimes"), false);
    rig.menu.Check(T("mnuLapStatus"), false);
    EXPECT_TRUE(rig.Backdrop().Yellow.empty());
    rig.menu.Check(T("mnuLapStatus"), true);

    // A lap whose order holds only entry 0 gets no band.
    rig.model.LapChartOrders[4] = QList<TLapInfo>{TLapInfo{}};
    EXPECT_EQ(rig.Backdrop().Yellow, (std::vector<ChartBand>{{1, 3}}));
}

TEST(LapStatusBands, WithATeamCarItsOwnLapsOrItsClassDecide)
{
    BandRig rig;
    rig.model.TeamCarIndex = 2;
    TCompetitorInfo& team = rig.model.CompetitorList[2];
    // Lap 3 of the team car ran under yellow by its own record; lap 2 has no status of its own.
    team.LapTimes.resize(4);
    // An empty status makes lap 2 fall back on the order of that lap.
    team.LapTimes[2].TrackStatus.clear();
    team.LapTimes[3].TrackStatus = T("Y");
    for (qsizetype lap = 4; lap < team.LapTimes.size(); ++lap)
        team.LapTimes[lap].TrackStatus = T("G");
    // Lap 2 by the order: the first car of the team's class (not the leader, in another class).
    rig.model.CompetitorList[0].ClassIndex = 5;
    rig.model.CompetitorList[1].ClassIndex = team.ClassIndex;
    // Index 2 of lap 2 is the second car, which was just put into the team's class.
    rig.model.LapChartOrders[2][2].TrackStatus = T("Y");
    PointViews(rig.model);
    // Lap 2 gives 1 to 3 and lap 3 gives 2 to 4; overlapping bands are not merged. The leader's
    // yellow on lap 4 no longer counts, as the leader is now in another class.
    EXPECT_EQ(rig.Backdrop().Yellow, (std::vector<ChartBand>{{1, 3}, {2, 4}}));
}

TEST(LapStatusBands, TimeAxesPlaceTheBandsByTheLeadersMomentsAndLeaveTheModelAlone)
{
    BandRig rig;
    rig.menu.Check(T("mnuVsLap"), false);
    rig.menu.Check(T("mnuvsTimeOfDay"), true);
    // A copy taken beforehand, to show that computing the bands does not change the orders.
    const QList<QList<TLapInfo>> before = rig.model.LapChartOrders;
    const double start = rig.model.CurrentSession.StartTimeOfDay;
    // Time axes count in days, so milliseconds are divided by the length of a day, scaled by the
    // session's divisor. The lower bound of 1 keeps a divisor of 0 from making the day zero.
    const double day = 86400000.0 * std::max(1, rig.model.CurrentSession.TimeDivisor);
    const auto at = [&](int lap, double offset) { return (lap * 90000 + offset) / day; };
    // Laps 2 and 4 span the leader's moments of laps 1-3 and 3-5.
    EXPECT_EQ(rig.Backdrop().Yellow,
              (std::vector<ChartBand>{{at(1, start), at(3, start)}, {at(3, start), at(5, start)}}));
    EXPECT_TRUE(rig.model.LapChartOrders == before);
    rig.menu.Check(T("mnuvsTimeOfDay"), false);
    rig.menu.Check(T("mnuvsElapsedTime"), true);
    // Elapsed time leaves out the start of the session: with a divisor of 1, lap 1 lies at 90000 /
    // 86400000, about 0.00104 of a day.
    EXPECT_EQ(rig.Backdrop().Yellow, (std::vector<ChartBand>{{at(1, 0), at(3, 0)}, {at(3, 0), at(5, 0)}}));
}

TEST(LapStatusBands, TheMarkerStandsAtTheCurrentPositionOfAnExtrapolatedGapChart)
{
    BandRig rig;
    rig.state.ExtrapolateLaps = 3;
    // A number of laps in the state is not enough; the marker appears once the menu items are
    // checked.
    EXPECT_FALSE(rig.Backdrop().Marker);
    rig.menu.Check(T("mnuExtrapolateLaps"), true);
    rig.menu.Check(T("mnuGapAnalysis"), true);
    rig.model.ViewSession.CurrentLap = 6;
    // Without a team car the marker stands one lap before the current one, 6 - 1. With a team car
    // it stands at that car's completed laps, 4.
    EXPECT_EQ(rig.Backdrop().Marker, 5.0);
    rig.model.TeamCarIndex = 1;
    rig.model.CompetitorList[1].Laps = 4;
    PointViews(rig.model);
    EXPECT_EQ(rig.Backdrop().Marker, 4.0);
}

TEST(ChartAxes, TheBottomAxisPromptsSetFixOrFreeEachEnd)
{
    struct Case
    {
        const char* name;
        bool laps;
        QStringList answers;
        // A default AxisEnd is an automatic end, while nullopt stands for an answer that could not
        // be read.
        BottomAxisPick expected;
        // In these rows the lock follows the last answer that was read: on if it fixed its end,
        // off if it freed it. So "4" and then "y" leaves it on, while "3" and then "99" leaves it
        // off.
        bool lockScale;
    } cases[] = {
        {"both fixed", true, {T("5"), T("20")}, {AxisEnd{false, 5}, AxisEnd{false, 20}}, true},
        {"0 frees the minimum", true, {T("0"), T("30")}, {AxisEnd{}, AxisEnd{}}, false},
        {"above the maximum frees it", true, {T("3"), T("99")}, {AxisEnd{false, 3}, AxisEnd{}}, false},
        {"unreadable minimum ends", true, {T("x")}, {std::nullopt, std::nullopt}, false},
        {"unreadable maximum ends", true, {T("4"), T("y")}, {AxisEnd{false, 4}, std::nullopt}, true},
        {"times",
         false,
         {T("0:01:00.000"), T("0:02:00.000")},
         {AxisEnd{false, 60.0 / 86400}, AxisEnd{false, 120.0 / 86400}},
         true},
        {"unreadable time counts as 0",
         false,
         {T("soon"), T("0:02:00.000")},
         {AxisEnd{}, AxisEnd{false, 120.0 / 86400}},
         true},
    };
    for (const Case& c : cases) {
        ChartMenu menu;
        menu.Check(T("mnuVsLap"), c.laps);
        if (!c.laps)
            menu.Check(T("mnuvsTimeOfDay"), true);
        // A copy that the callback can empty, since the case itself is const.
        QStringList answers = c.answers;
        QStringList prompts;
        UserPrompts ask;
        ask.input = [&](const QString& title, const QString& prompt, const QString&) {
            prompts.append(title + T("|") + prompt);
            return answers.isEmpty() ? std::nullopt : std::optional<QString>(answers.takeFirst());
        };
        // The axis ends at lap 25 or at three minutes, written as a fraction of a day. An answer
        // of 30 laps therefore lies beyond it and frees the maximum.
        const double max = c.laps ? 25 : 180.0 / 86400;
        EXPECT_EQ(AskBottomAxisRange(ask, menu, c.laps ? 1 : 30.0 / 86400, max), c.expected) << c.name;
        EXPECT_EQ(menu.On(T("mnuLockScale")), c.lockScale) << c.name;
        if (QString(c.name) == T("both fixed")) {
            // The second question names the minimum just entered, 5, as its limit, not the axis'
            // old minimum of 1.
            EXPECT_EQ(prompts, (QStringList{T("Minimum Lap to Display|Minimum Lap to Display (<25)"),
                                            T("Maximum Lap to Display|Maximum Lap to Display (>5)")}));
        }
        if (QString(c.name) == T("times")) {
            EXPECT_EQ(prompts.first(), T("Minimum Time to Display|Minimum Time to Display (<00:03:00.000)"));
        }
    }
}

// One wheel step changes the span by a tenth, here 2 of 20, split by the position of the mouse.
// The minimum takes 150/200 of it and the maximum 50/200, so zooming in gives 81.5 to 99.5, and
// the value under the mouse keeps its place.
TEST(ChartAxes, ShiftWheelZoomsTheLeftAxisAroundTheMouse)
{
    // 200 pixels showing 80..100; the mouse 50 pixels below the top: d = 50, u = 150.
    EXPECT_EQ(WheelZoom({80, 100}, 50, 200, true), (AxisSpan{80 + 0.75 * 2, 100 - 0.25 * 2}));
    EXPECT_EQ(WheelZoom({80, 100}, 50, 200, false), (AxisSpan{80 - 0.75 * 2, 100 + 0.25 * 2}));
    // At the top (d = 0) the maximum stays; at the bottom (u = 0) the minimum does.
    EXPECT_EQ(WheelZoom({80, 100}, 0, 200, true), (AxisSpan{82, 100}));
    EXPECT_EQ(WheelZoom({80, 100}, 200, 200, true), (AxisSpan{80, 98}));
    // A height of 0 leaves no position to divide by, so the span comes back unchanged.
    EXPECT_EQ(WheelZoom({80, 100}, 10, 0, true), (AxisSpan{80, 100}));
}

TEST(ChartAxes, PointLabelsThatMeetAnAxisLabelAreDropped)
{
    // A box is a centre and a full width: 100 with 20 covers 90 to 110.
    const std::vector<LabelBox> axis{{100, 20}, {200, 20}};
    // The label at 113 starts at 111 and just misses the first axis label. The one at 188 ends at
    // 189, short of 190 where the second begins, but the one at 189 reaches 191 and is dropped.
    const std::vector<LabelBox> points{{100, 10}, {125, 10}, {113, 4}, {150, 30}, {188, 2}, {189, 4}};
    EXPECT_EQ(KeptPointLabels(points, axis), (std::vector<bool>{false, true, true, true, true, false}));
}
