/*
 * Tests the charts of a car's gap on track and of its gap to the leader or class leader, from a
 * generated race to the finished chart plan. A rig holds the race model, the chart menu and the
 * window state; a test overwrites a few laps with round numbers, checks menu options and asks for
 * a plan. The plan reflects model, menu and state as they stand at that call, so edits come first
 * and a later edit needs another build. Expected values are worked out by hand from times kept in
 * milliseconds and drawn in seconds.
 */
#include "reports/graphs/core/chartrefresh.h"
#include "reports/graphs/core/gapontrackcharts.h"

#include "model/competitorregistry.h"
#include "model/racemodel.h"
#include "support/modelbuilder.h"
#include "support/programchartrig.h"

#include <gtest/gtest.h>

#include <cmath>

// Named, so that its helpers meet no other test file's in a unity batch.
namespace gap_on_track_charts_test {

QString T(const char* text)
{
    return QString::fromUtf8(text);
}

// Cars "1", "2", "3" of a race of 8 laps, on a track of `lines` timing lines.
struct TrackGapRig : ProgramChartRig
{
    explicit TrackGapRig(int lines = 6)
    {
        ModelBuildParams params;
        params.cars = 3;
        params.laps = 8;
        params.lines = lines;
        params.sections = 2;
        params.pitStops = 0;
        params.yellowPeriods = 0;
        BuildRaceModel(model, params);
        menu.Check(T("mnuCustomCarList"), true);
        state.CarList = {T("1")};
    }

    // The number has to belong to a car of the model: the lookup adds nothing and gives -1 for an
    // unknown one, which is no index. The result is a reference into the model's list, so writing
    // to it changes what the next build sees.
    TCompetitorInfo& Car(const char* number) { return model.CompetitorList[FindCompetitor(model, T(number), false)]; }

    // Every crossing of every car without a gap.
    void ClearCrossingGaps()
    {
        for (TCompetitorInfo& car : model.CompetitorList)
            for (TLapTimes& lap : car.LapTimes)
                for (TCrossingInfo& crossing : lap.Crossings)
                    crossing.GapOnTrack = 0;
    }

    // Lap u's crossing order: these cars, at these elapsed times (seconds) of their lap u.
    void OrderLap(int u, const std::vector<std::pair<const char*, double>>& cars)
    {
        QList<TLapInfo>& order = model.LapChartOrders[u];
        // A blank entry fills index 0, so the cars start at index 1: for {"2", "1"} the list is
        // blank, 2, 1, and the lap's leader is entry 1.
        order = {TLapInfo{}};
        for (const auto& [number, elapsed] : cars) {
            TLapInfo entry;
            entry.Number = T(number);
            order.append(entry);
            // Rounded to whole milliseconds, so 501.5 becomes 501500. The lap must already exist
            // in the car's LapTimes.
            Car(number).LapTimes[u].ElapsedTime = std::llround(elapsed * 1000);
        }
    }

    ChartPlan Build(const char* type)
    {
        // Options checked earlier stay on, so a test can change one thing and build again.
        menu.Check(T(type), true);
        return ProgramChartRig::Build();
    }
};

// The points as "x:y" (both rounded to milliseconds), in order.
QString PointsText(const ChartSeries& series)
{
    QStringList texts;
    // Rounding makes thirds comparable as text: 10.33333 becomes 10.333. QString::number keeps six
    // significant digits, so values from 1000 up would lose the third decimal.
    for (const ChartPoint& point : series.Points)
        texts << QString::number(std::round(point.X * 1000) / 1000) + QLatin1Char(':') +
                     QString::number(std::round(point.Y * 1000) / 1000);
    return texts.join(QLatin1Char(' '));
}

// The point at x, or null.
const ChartPoint* PointAt(const ChartSeries& series, double x)
{
    // The tolerance absorbs floating-point error in a computed x. The pointer leads into the
    // series, so the plan has to outlive it.
    for (const ChartPoint& point : series.Points)
        if (std::abs(point.X - x) < 1e-9)
            return &point;
    return nullptr;
}

TEST(GapOnTrackChart, GapAtEachLineSpreadsTheCrossingsOverTheLeadersLapOnTracksOfMoreThanThreeLines)
{
    // Four lines: SF, L1 and the pit lines PI and PO. Lap 7 stood at leader lap 10.
    TrackGapRig rig(4);
    // Without this the generated gaps of the other crossings would add points to the four expected
    // below.
    rig.ClearCrossingGaps();
    TCompetitorInfo& car = rig.Car("1");
    car.Laps = 7;
    TLapTimes& lap = car.LapTimes[7];
    lap.LeaderLap = 10;
    // Crossing i is drawn at 10 + i / 3, so the four crossings span leader lap 10 to 11, with gaps
    // of 1 to 4 seconds.
    for (int i = 0; i < 4; ++i)
        lap.Crossings[i].GapOnTrack = 1000 * (i + 1);
    rig.menu.Check(T("mnuGapAtEachLine"), true);
    ChartPlan plan = rig.Build("mnuGapOnTrackAnalysis");
    EXPECT_EQ(plan.Title, T("Gap On Track Analysis"));
    EXPECT_EQ(plan.Left.Title, T("Gap On Track (s)"));
    EXPECT_EQ(plan.Bottom.LabelAngle, 45);
    ASSERT_EQ(plan.Series.size(), 1u);
    EXPECT_EQ(PointsText(plan.Series[0]), T("10:1 10.333:2 10.667:3 11:4"));
    EXPECT_EQ(plan.Series[0].Points[1].Label, T("10-L1"));

    // A crossing without a gap gives no point; the lap's own gap of 0 is drawn without the option.
    lap.Crossings[1].GapOnTrack = 0;
    // The remaining points keep their places: the third crossing stays at 10.667 and does not move
    // up.
    EXPECT_EQ(PointsText(rig.Build("mnuGapOnTrackAnalysis").Series[0]), T("10:1 10.667:3 11:4"));
    lap.GapOnTrack = 0;
    rig.menu.Check(T("mnuGapAtEachLine"), false);
    plan = rig.Build("mnuGapOnTrackAnalysis");
    // One point per lap up to the car's Laps of 7, although the race has 8. The last is at x 10,
    // the leader's lap, not at 7.
    ASSERT_EQ(plan.Series[0].Points.size(), 7u);
    EXPECT_EQ(PointsText(plan.Series[0]).split(QLatin1Char(' ')).last(), T("10:0"));
    EXPECT_EQ(plan.Bottom.LabelAngle, 0);
}

TEST(GapOnTrackChart, ThreeTimingLinesGiveOnePointPerLapAndMaxLapsEndsAtTheHighestLapWalked)
{
    TrackGapRig rig(3);
    rig.menu.Check(T("mnuGapAtEachLine"), true);
    rig.menu.Check(T("mnuMaxLaps"), true);
    rig.state.MaxLapsToGraph = 10;
    // Fewer laps than the 10 to graph: the axis ends at 6, and its start stays at 0 where 6 - 10
    // would give -4.
    rig.Car("1").Laps = 6;
    const ChartPlan plan = rig.Build("mnuGapOnTrackAnalysis");
    ASSERT_EQ(plan.Series.size(), 1u);
    const ChartSeries& series = plan.Series[0];
    ASSERT_EQ(series.Points.size(), 6u);
    const TLapTimes& lap = rig.Car("1").LapTimes[4];
    EXPECT_EQ(series.Points[3].X, 4);
    EXPECT_EQ(series.Points[3].Label, T("4"));
    EXPECT_DOUBLE_EQ(series.Points[3].Y, lap.GapOnTrack / 1000.0);
    EXPECT_FALSE(plan.Bottom.Automatic);
    EXPECT_EQ(plan.Bottom.Min, 0);
    EXPECT_EQ(plan.Bottom.Max, 6);
}

TEST(GapOnTrackChart, ACarThatIsNotInTheRaceGetsNoSeriesAndIsNotCreated)
{
    TrackGapRig rig;
    // The unknown car comes first, so the test also shows that skipping it does not stop the cars
    // after it.
    rig.state.CarList = {T("99"), T("2")};
    rig.menu.Check(T("mnuCompareBestLap"), true);
    const qsizetype cars = rig.model.CompetitorList.size();
    for (const char* type : {"mnuGapOnTrackAnalysis", "mnuGapToLeaderAnalysis", "mnuTowAnalysis", "mnuLapDiffAnalysis"}) {
        const ChartPlan plan = rig.Build(type);
        ASSERT_EQ(plan.Series.size(), 1u) << type;
        EXPECT_EQ(plan.Series[0].Car, T("2")) << type;
    }
    EXPECT_EQ(rig.model.CompetitorList.size(), cars);
    EXPECT_EQ(FindCompetitor(rig.model, T("99"), false), -1);
}

TEST(GapToLeaderChart, EachLapIsMeasuredAgainstTheLeadersCrossingOfTheLeadersLap)
{
    TrackGapRig rig;
    rig.state.CarList = {T("1"), T("2"), T("3")};
    for (const char* number : {"1", "2", "3"})
        rig.Car(number).Laps = 5;
    // Car 2 finished lap 5 first; car 3, lapped, completed its lap 4 while the leader was on lap 5.
    rig.Car("3").Laps = 4;
    // Places this lap at x 5 although it is the car's fourth; its gap is 530 - 500 = 30 seconds.
    rig.Car("3").LapTimes[4].LeaderLap = 5;
    rig.OrderLap(5, {{"2", 500}, {"1", 501.5}});
    rig.Car("3").LapTimes[4].ElapsedTime = 530000;
    const ChartPlan plan = rig.Build("mnuGapToLeaderAnalysis");
    EXPECT_EQ(plan.Title, T("Gap To Leader Analysis"));
    EXPECT_EQ(plan.Left.Title, T("Gap To Leader (s)"));
    ASSERT_EQ(plan.Series.size(), 3u);
    // Car 1 is 501.5 - 500 = 1.5 behind. The leader itself still gets a point, at 0.
    const double expected[] = {1.5, 0, 30};
    for (size_t i = 0; i < 3; ++i) {
        const ChartPoint* point = PointAt(plan.Series[i], 5);
        ASSERT_NE(point, nullptr) << i;
        EXPECT_NEAR(point->Y, expected[i], 1e-9) << i;
        EXPECT_EQ(point->Label, T("5"));
    }
}

TEST(GapToLeaderChart, TheClassLeaderIsTheFirstCarOfTheTeamCarsClassInTheLapsOrder)
{
    TrackGapRig rig;
    rig.state.CarList = {T("1"), T("3")};
    rig.Car("1").ClassIndex = 0;
    rig.Car("2").ClassIndex = 1;
    rig.Car("3").ClassIndex = 1;
    for (const char* number : {"1", "2", "3"})
        rig.Car(number).Laps = 6;
    // Makes class 1 the one that counts. On lap 5 its first car is car 2 at 500, so car 1 gets 499
    // - 500 = -1 and car 3 gets 502 - 500 = 2.
    rig.model.ReferenceCompetitor = rig.Car("3");
    rig.OrderLap(5, {{"1", 499}, {"2", 500}, {"3", 502}});
    // Lap 6: no car of the team car's class recorded.
    rig.OrderLap(6, {{"1", 600}});
    const ChartPlan plan = rig.Build("mnuGapToClassLeaderAnalysis");
    EXPECT_EQ(plan.Title, T("Gap To Class Leader Analysis"));
    ASSERT_EQ(plan.Series.size(), 2u);
    // Car 1, of another class, is measured against the team car's class leader too.
    EXPECT_NEAR(PointAt(plan.Series[0], 5)->Y, -1, 1e-9);
    EXPECT_NEAR(PointAt(plan.Series[1], 5)->Y, 2, 1e-9);
    EXPECT_EQ(PointAt(plan.Series[0], 6), nullptr);
    EXPECT_EQ(PointAt(plan.Series[1], 6), nullptr);
    // A lap without a class leader loses only its own point; the generated lap 4 is still drawn.
    EXPECT_NE(PointAt(plan.Series[1], 4), nullptr);
}

TEST(GapToLeaderChart, OutsideARaceOnlyTheTitleSaysSo)
{
    const struct
    {
        const char* type;
        const char* title;
    } cases[] = {
        {"mnuGapOnTrackAnalysis", "Gap On Track Analysis - Not available for non-Race sessions"},
        {"mnuGapToLeaderAnalysis", "Gap To Leader Analysis - Not available for non-Race sessions"},
        {"mnuGapToClassLeaderAnalysis", "Gap To Class Leader Analysis - Not available for non-Race sessions"},
    };
    for (const auto& c : cases) {
        TrackGapRig rig;
        // Any laps and listed cars are still there; the run type alone empties the chart.
        rig.model.CurrentSession.RunType = T("Q");
        const ChartPlan plan = rig.Build(c.type);
        EXPECT_EQ(plan.Title, T(c.title));
        EXPECT_TRUE(plan.Series.empty()) << c.type;
    }
}

TEST(GapToLeaderChart, MaxLapsEndsAtTheSessionsCurrentLap)
{
    TrackGapRig rig;
    rig.menu.Check(T("mnuMaxLaps"), true);
    rig.state.MaxLapsToGraph = 3;
    // The axis covers the last 3 laps up to this one, 7 - 3 = 4 to 7, though the model holds 8
    // laps.
    rig.model.CurrentSession.CurrentLap = 7;
    const ChartPlan plan = rig.Build("mnuGapToLeaderAnalysis");
    EXPECT_FALSE(plan.Bottom.Automatic);
    EXPECT_EQ(plan.Bottom.Min, 4);
    EXPECT_EQ(plan.Bottom.Max, 7);
}

} // namespace gap_on_track_charts_test
