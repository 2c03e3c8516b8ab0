/*
 * Tests the gap chart from lap times to the finished plan: the reference that gaps are measured
 * against, caution offsets, point colours, the lap axis with extrapolated laps, and virtual lines.
 * GapRig builds a plain race whose laps a test overwrites in seconds; the model holds
 * milliseconds, and the chart's gaps are in seconds again. The usual order is SetAll or SetLaps,
 * then Order to rank the cars lap by lap, then marks and state, then Build. Laps changed after
 * Order keep the old ranking, which the test with the lapped car depends on. Series, Titles and
 * Gaps reduce a plan to short text for comparison.
 */
#include "reports/graphs/core/chartrefresh.h"
#include "reports/graphs/core/gapchart.h"
#include "reports/graphs/core/lappoints.h"

#include "model/competitorregistry.h"
#include "model/lapchart.h"
#include "model/racemodel.h"
#include "shared/colours.h"
#include "support/modelbuilder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

// Named, so that its helpers meet no other test file's in a unity batch.
namespace gap_chart_test {

QString T(const char* text)
{
    return QString::fromUtf8(text);
}

// Cars "1", "2", "3", ... of one class whose laps the test sets; car 1 leads.
struct GapRig
{
    explicit GapRig(int cars = 3)
    {
        ModelBuildParams params;
        params.cars = cars;
        params.laps = 30;
        // The built race has no stops or cautions of its own, so a pit or yellow lap in a test is
        // one that the test set.
        params.pitStops = 0;
        params.yellowPeriods = 0;
        params.classes = 1;
        BuildRaceModel(model, params);
        // Gives the lap times in the subtitles their three decimals, as in 95.000.
        model.CurrentSession.TimeDigits = 3;
        for (TCompetitorInfo& car : model.CompetitorList)
            car.GraphColor = 0x00101010 * car.Number.toInt();
        menu.Check(T("mnuGapAnalysis"), true);
        // The custom mode keeps the car list as the test sets it instead of choosing the cars anew
        // on each build.
        menu.Check(T("mnuCustomCarList"), true);
    }

    TCompetitorInfo& Car(const char* number) { return model.CompetitorList[Index(number)]; }
    int Index(const char* number) { return FindCompetitor(model, T(number), false); }

    // The car completed laps of these times (seconds) from elapsed 0, green, status "T", each at
    // the class leader's lap; its green average is its mean lap.
    void SetLaps(const char* number, const std::vector<double>& seconds)
    {
        TCompetitorInfo& car = Car(number);
        const qsizetype count = qsizetype(seconds.size());
        // One slot more than there are laps, since laps count from 1 and slot 0 stays blank. Laps
        // left over from the longer race that was built are cut off here.
        car.LapTimes.resize(count + 1);
        car.LapTimes[0] = TLapTimes{};
        int64_t elapsed = 0;
        for (qsizetype n = 1; n <= count; ++n) {
            TLapTimes& lap = car.LapTimes[n];
            // Seconds become whole milliseconds, and elapsed adds them up: laps of 100, 100 and
            // 120 s end at 100000, 200000 and 320000.
            lap.LapTime = std::llround(seconds[size_t(n - 1)] * 1000);
            elapsed += lap.LapTime;
            lap.ElapsedTime = elapsed;
            // 36000000 ms is 10:00:00, the time of day at which the elapsed time is 0.
            lap.TimeOfDay = 36000000 + elapsed;
            lap.Status = T("T");
            lap.TrackStatus = T("G");
            lap.ClassLeaderLap = int32_t(n);
        }
        car.Laps = int32_t(count);
        car.ElapsedTime = elapsed;
        car.LastLapTime = count > 0 ? car.LapTimes[count].LapTime : 0;
        // The guard keeps a car without laps from dividing by zero. A test with slow laps may have
        // to set this average again, because the mean counts them in.
        car.AverageGreenLap = count > 0 ? int32_t(elapsed / count) : 0;
        car.Status = T("Active");
    }

    // Every car at `seconds` a lap for `laps` laps.
    void SetAll(int laps, double seconds)
    {
        // Car n is n - 1 seconds a lap slower than car 1. With 95 given, car 2 runs laps of 96 s
        // and falls back by one more second on each.
        for (TCompetitorInfo& car : model.CompetitorList)
            SetLaps(car.Number.toUtf8().constData(),
                    std::vector<double>(size_t(laps), seconds + car.Number.toInt() - 1));
    }

    // The lap orders from the elapsed times, car 1 the leader of the running order.
    void Order()
    {
        // The laps have to be set before this runs. The old orders are cleared so that none of the
        // race first built remains in them.
        model.LapChartOrders.clear();
        UpdateLapChartOrders(model, true);
        model.MainOrder[1].CompetitorIndex = Index("1");
        PointViews(model);
    }

    ChartPlan Build()
    {
        // The views are pointed again so that changes made after Order are read, and the refresh
        // is new so that two builds in one test share no plan.
        PointViews(model);
        ChartRefresh refresh(ProgramChartBuilders());
        refresh.Rebuild(model, menu, state);
        return refresh.Plan();
    }

    void Check(const char* item) { menu.Check(T(item), true); }

    RaceModel model;
    ChartMenu menu;
    GraphWindowState state;
};

// The result points into the plan and is valid only as long as the plan lives. With a temporary,
// as in Series(rig.Build(), "1"), it has to be used up within the same expression.
const ChartSeries* Series(const ChartPlan& plan, const char* title)
{
    for (const ChartSeries& series : plan.Series)
        if (series.Title == QLatin1String(title))
            return &series;
    return nullptr;
}

QStringList Titles(const ChartPlan& plan)
{
    QStringList titles;
    for (const ChartSeries& series : plan.Series)
        titles << series.Title;
    return titles;
}

// The y values rounded to milliseconds, in lap order.
QString Gaps(const ChartSeries* series)
{
    // A missing series becomes text, so that the comparison fails with a readable message instead
    // of reading through a null pointer.
    if (!series)
        return T("(none)");
    QStringList gaps;
    // Each point is written as lap:gap, such as 2:4.5, so the text also shows which laps have no
    // point.
    for (const ChartPoint& point : series->Points)
        gaps << QString::number(point.X) + QLatin1Char(':') + QString::number(std::round(point.Y * 1000) / 1000);
    return gaps.join(QLatin1Char(' '));
}

TEST(GapChart, CautionOffsetsAddTheExtraTimeOfSlowCautionLaps)
{
    GapRig rig(1);
    // Lap 3 yellow at 1.2 times the green average: nothing. Lap 5 at 1.3 times: its time less
    // the baseline. Lap 7 at 2.5 times: the elapsed difference less the baseline. Lap 8 is green
    // after a yellow lap and 1.4 times: examined too.
    rig.SetLaps("1", {100, 100, 120, 100, 130, 100, 250, 140, 100, 100});
    TCompetitorInfo& car = rig.Car("1");
    for (const int n : {3, 5, 7})
        car.LapTimes[n].TrackStatus = T("Y");
    for (qsizetype n = 7; n < car.LapTimes.size(); ++n)
        car.LapTimes[n].ElapsedTime += 10000; // lap 7 ended 10 s later than its time says
    // SetLaps left the mean of all ten laps here, 124000, against which lap 5 would be only about
    // 1.05 times the average. The factors named above hold for 100000.
    car.AverageGreenLap = 100000;
    rig.Order();
    rig.Check("mnuCautionOffset");
    rig.state.AverageLapOverride = 100000;
    rig.state.CarList = {T("1")};
    const ChartPlan plan = rig.Build();
    const GapAverageLap average = ComputeGapAverageLap({rig.model, rig.menu, rig.state});
    // The offsets add up from lap to lap: 30000 on lap 5, then 260000 - 100000 = 160000 more on
    // lap 7 makes 190000, and 40000 on lap 8 makes 230000. Slot 0 is kept so that the index is the
    // lap number.
    const std::vector<int64_t> expected = {0, 0, 0, 0, 0, 30000, 30000, 190000, 230000, 230000, 230000};
    EXPECT_EQ(average.CautionOffsets, expected);
    EXPECT_EQ(average.ReferenceLap, 100000);
    EXPECT_EQ(plan.Title, T("Gap Analysis vs. Average Lap"));
    EXPECT_EQ(plan.SubTitle, T("(User:100.000 s)"));

    // Green laps: timed, status "T", neither they nor the lap before yellow (laps 1, 2, 9, 10).
    EXPECT_EQ(average.GreenCount, 4);
    // Four laps of 100 s. Laps 4, 6 and 8 are green too, but each follows a yellow lap and so adds
    // nothing.
    EXPECT_EQ(average.GreenSum, 400000);
    // Without the option the table stays at 0.
    rig.menu.Check(T("mnuCautionOffset"), false);
    EXPECT_EQ(ComputeGapAverageLap({rig.model, rig.menu, rig.state}).CautionOffsets, std::vector<int64_t>(11, 0));
}

TEST(GapChart, AverageLapTitleNamesTheUserOrTheReferenceCar)
{
    GapRig rig;
    rig.SetAll(4, 95);
    rig.Order();
    rig.state.CarList = {T("1")};
    rig.state.AverageLapOverride = 95123;
    EXPECT_EQ(rig.Build().SubTitle, T("(User:95.123 s)"));
    // An override of 0 means that none is set. The reference is then car 1's own average, 95 s
    // because its laps are all equal.
    rig.state.AverageLapOverride = 0;
    EXPECT_EQ(rig.Build().SubTitle, T("(Car 1:95.000 s, Green Lap Average=95.000 s)"));
}

// "Exclude Other Classes" on without a team car (the program's default): the leaders are the
// overall ones, so the average lap is the leader's and "vs Lap Leader" draws every lap.
TEST(GapChart, WithoutATeamCarTheClassOptionMeasuresAgainstTheOverallLeaders)
{
    GapRig rig;
    rig.SetAll(4, 95);
    rig.Order();
    rig.model.ExcludeOtherClasses = true;
    // An empty number stands for having no team car, which the assertion below makes sure of.
    rig.model.ReferenceCompetitor = TCompetitorInfo{};
    ASSERT_TRUE(rig.model.ReferenceCompetitor.Number.isEmpty());
    rig.state.CarList = {T("1"), T("2")};
    ChartPlan plan = rig.Build();
    EXPECT_EQ(plan.SubTitle, T("(Car 1:95.000 s, Green Lap Average=95.000 s)"));
    // Car 2 has run 3 * 96 = 288 s after lap 3 and the average lap gives 3 * 95 = 285 s, hence a
    // gap of 3.
    EXPECT_EQ(Gaps(Series(plan, "2")), T("1:1 2:2 3:3 4:4"));
    rig.Check("mnuvsLapLeader");
    plan = rig.Build();
    EXPECT_EQ(plan.Title, T("Gap Analysis vs. Lap Leader"));
    EXPECT_EQ(Gaps(Series(plan, "2")), T("1:1 2:2 3:3 4:4"));
}

TEST(GapChart, GapsAreMeasuredAgainstTheChosenReference)
{
    struct Case
    {
        const char* name;
        std::function<void(GapRig&)> setup;
        const char* title;
        const char* car2; // car 2's gaps
    } cases[] = {
        {"vs Current Leader", [](GapRig& r) { r.Check("mnuvsCurrentLeader"); }, "Gap Analysis vs. Current Leader",
         "1:1 2:2 3:3 4:4"},
        {"Leader On Top turns the sign",
         [](GapRig& r) {
             r.Check("mnuvsCurrentLeader");
             r.Check("mnuLeaderOnTop");
         },
         "Gap Analysis vs. Current Leader", "1:-1 2:-2 3:-3 4:-4"},
        {"vs Specific Car",
         [](GapRig& r) {
             r.Check("mnuvsSpecificCar");
             // Car 3 runs laps of 97 s, so car 2 is ahead of it and its gap is negative: 192 - 194
             // = -2 after lap 2.
             r.state.CompareCar = T("3");
         },
         "Gap Analysis vs. #3", "1:-1 2:-2 3:-3 4:-4"},
        {"a compare car that does not exist: the overall leader",
         [](GapRig& r) {
             r.Check("mnuvsSpecificCar");
             r.state.CompareCar = T("99");
         },
         "Gap Analysis vs. Current Leader", "1:1 2:2 3:3 4:4"},
        {"vs Lap Leader", [](GapRig& r) { r.Check("mnuvsLapLeader"); }, "Gap Analysis vs. Lap Leader",
         "1:1 2:2 3:3 4:4"},
        {"vs Average Lap at 95 s", [](GapRig& r) { r.state.AverageLapOverride = 95000; },
         "Gap Analysis vs. Average Lap", "1:1 2:2 3:3 4:4"},
        {"vs LSP draws the lap axis",
         [](GapRig& r) {
             r.Check("mnuvsLSP");
             r.Check("mnuvsCurrentLeader");
         },
         "Gap Analysis vs. Current Leader", "1:1 2:2 3:3 4:4"},
        {"Max Laps draws the last laps",
         [](GapRig& r) {
             r.Check("mnuvsCurrentLeader");
             r.Check("mnuMaxLaps");
             // The first lap drawn is 4 - 2 = 2 and is itself included, so a limit of two laps
             // gives three points.
             r.state.MaxLapsToGraph = 2;
         },
         "Gap Analysis vs. Current Leader", "2:2 3:3 4:4"},
    };
    for (const Case& c : cases) {
        GapRig rig;
        rig.SetAll(4, 95); // car n runs laps of 94 + n seconds
        rig.Order();
        // Car 77 is not in the race; it has to be passed over without a series and without
        // disturbing the other two.
        rig.state.CarList = {T("1"), T("2"), T("77")};
        c.setup(rig);
        // Taken before the build and compared after it, because looking up the unknown cars 77 and
        // 99 must not add them to the model.
        const int cars = int(rig.model.CompetitorList.size());
        const ChartPlan plan = rig.Build();
        EXPECT_EQ(plan.Title, T(c.title)) << c.name;
        EXPECT_EQ(Titles(plan), QStringList({T("1"), T("2")})) << c.name;
        EXPECT_EQ(Gaps(Series(plan, "2")), T(c.car2)) << c.name;
        EXPECT_EQ(plan.Bottom.Title, T("Lap")) << c.name;
        EXPECT_EQ(rig.model.CompetitorList.size(), cars) << c.name;
    }
    // The reference car lies on the zero line.
    GapRig rig;
    // Measured against itself, car 1 has to give 0 on each lap and still be drawn.
    rig.SetAll(4, 95);
    rig.Order();
    rig.state.CarList = {T("1")};
    rig.Check("mnuvsCurrentLeader");
    EXPECT_EQ(Gaps(Series(rig.Build(), "1")), T("1:0 2:0 3:0 4:0"));
}

TEST(GapChart, PointsAreYellowForCautionAndRedForPitLaps)
{
    GapRig rig;
    rig.SetAll(3, 95);
    rig.Car("2").LapTimes[1].TrackStatus = T("Y");
    rig.Car("2").LapTimes[2].TrackStatus = T("Y");
    // Lap 2 is now both a yellow and a pit lap, and there the pit colour has to win. Lap 3 is
    // neither, so its point keeps -1, which means no colour of its own.
    rig.Car("2").LapTimes[2].Status = T("P");
    rig.Order();
    rig.state.CarList = {T("2")};
    rig.Check("mnuvsCurrentLeader");
    rig.Check("mnuYellowLaps");
    rig.Check("mnuPitStops");
    const ChartPlan plan = rig.Build();
    const ChartSeries* two = Series(plan, "2");
    ASSERT_TRUE(two);
    ASSERT_EQ(two->Points.size(), 3u);
    EXPECT_EQ(two->Points[0].Colour, kCautionPointColour);
    EXPECT_EQ(two->Points[1].Colour, kPitPointColour);
    EXPECT_EQ(two->Points[2].Colour, -1);
}

TEST(GapChart, ALappedCarTakesTheCautionTimeAtItsClassLeadersLap)
{
    GapRig rig;
    rig.SetAll(6, 100);
    rig.Order(); // car 1 first on every lap
    // Changed after Order on purpose: car 1 stays first in the lap orders, although the added 50 s
    // would put it behind car 2 from lap 3 on.
    TCompetitorInfo& leader = rig.Car("1");
    leader.LapTimes[3].TrackStatus = T("Y");
    // This lap is 50 s over the baseline, and the elapsed times from here on move by the same
    // amount, so that lap times and elapsed times agree.
    leader.LapTimes[3].LapTime = 150000;
    for (qsizetype n = 3; n < leader.LapTimes.size(); ++n)
        leader.LapTimes[n].ElapsedTime += 50000;
    leader.AverageGreenLap = 100000;
    rig.Car("2").LapTimes[2].ClassLeaderLap = 3; // car 2 finished lap 2 when the leader finished lap 3
    rig.Check("mnuCautionOffset");
    rig.state.AverageLapOverride = 100000;
    // The gap is the elapsed time less the baseline laps and less the caution time: 101 - 100 = 1
    // on lap 1, 202 - 200 - 50 = -48 on lap 2 and 303 - 300 - 50 = -47 on lap 3. If the caution
    // time were looked up by car 2's own lap number, lap 2 would give 2.
    rig.state.CarList = {T("2")};
    // Car 2 runs laps of 101 s; the caution time (50 s) counts from lap 3, and for car 2's lap 2
    // already.
    EXPECT_EQ(Gaps(Series(rig.Build(), "2")), T("1:1 2:-48 3:-47 4:-46 5:-45 6:-44"));
}

TEST(GapChart, ClassLapLeaderIsTheFirstCarOfTheTeamsClass)
{
    GapRig rig(4);
    rig.SetAll(3, 95);
    rig.Car("3").ClassName = T("GT");
    rig.Car("4").ClassName = T("GT");
    rig.Car("1").ClassName = T("P");
    rig.Car("2").ClassName = T("P");
    rig.Order();
    rig.model.ExcludeOtherClasses = true;
    // The team's car makes GT the class to look at, which holds cars 3 and 4. Car 1 leads overall
    // but is in class P and has to be passed over.
    rig.model.ReferenceCompetitor.Number = T("3");
    rig.model.ReferenceCompetitor.ClassIndex = 0;
    rig.model.ReferenceCompetitor.ClassName = T("GT");
    // Lap 2's order holds no car of the team's class.
    QList<TLapInfo>& two = rig.model.LapChartOrders[2];
    // remove_if only moves the entries to keep to the front, and erase then cuts off the rest.
    // Both start after slot 0, which stays in place. Build does not call Order again, so the
    // shortened order is the one the chart reads.
    two.erase(std::remove_if(two.begin() + 1, two.end(),
                             [](const TLapInfo& entry) {
                                 return entry.Number == QLatin1String("3") || entry.Number == QLatin1String("4");
                             }),
              two.end());
    rig.Check("mnuvsLapLeader");
    // Car 4 runs laps of 98 s and car 3 laps of 97 s. With no class leader on lap 2 the point is
    // left out, not drawn as 0.
    rig.state.CarList = {T("4")};
    // Against car 3, the class's first car, one second a lap; no point on lap 2.
    EXPECT_EQ(Gaps(Series(rig.Build(), "4")), T("1:1 3:3"));
}

TEST(GapChart, MaxLapsAndExtrapolationSetTheLapAxis)
{
    struct Case
    {
        const char* name;
        bool extrapolateChecked;
        const char* status;
        int64_t lastLap;
        double min;
        double max;
        // With 25 laps run, the axis starts at 25 - 10 = 15 and ends at 25, or at 25 + 3 = 28.
        // Laps 15 to 25 make 11 points, and the three extrapolated laps make 14.
        size_t points;
    } cases[] = {
        {"the axis leaves the extrapolated laps out unchecked", false, "Active", 1, 15, 25, 14},
        {"plus the extrapolated laps", true, "Active", 1, 15, 28, 14},
        {"no extrapolation off track", true, "In Pit", 1, 15, 28, 11},
        {"no extrapolation without a last lap time", true, "Active", 0, 15, 28, 11},
    };
    for (const Case& c : cases) {
        GapRig rig;
        rig.SetAll(25, 100);
        rig.Order();
        rig.Check("mnuvsCurrentLeader");
        rig.Check("mnuMaxLaps");
        // This mark only decides where the axis ends: unchecked, the extrapolated points are still
        // in the series but lie past its end at 25.
        rig.menu.Check(T("mnuExtrapolateLaps"), c.extrapolateChecked);
        rig.state.MaxLapsToGraph = 10;
        rig.state.ExtrapolateLaps = 3;
        rig.state.CarList = {T("2")};
        // SetLaps made the car Active and gave it a last lap time, so both have to be replaced
        // after SetAll.
        rig.Car("2").Status = T(c.status);
        rig.Car("2").LastLapTime = c.lastLap;
        const ChartPlan plan = rig.Build();
        EXPECT_FALSE(plan.Bottom.Automatic) << c.name;
        EXPECT_EQ(plan.Bottom.Min, c.min) << c.name;
        EXPECT_EQ(plan.Bottom.Max, c.max) << c.name;
        ASSERT_TRUE(Series(plan, "2")) << c.name;
        const ChartSeries& two = *Series(plan, "2");
        EXPECT_EQ(two.Points.size(), c.points) << c.name;
        if (c.points > 11) {
            // At the green average of both cars: the gap keeps growing by one second a lap, in the
            // series' colour brightened.
            EXPECT_EQ(two.Points.back().X, 28) << c.name;
            // The gap is 25 s after lap 25 and grows by 101 - 100 = 1 s on each of the three
            // further laps. A last lap time of 1 does not change this, as it only has to differ
            // from 0. The tolerance allows for floating-point steps.
            EXPECT_NEAR(two.Points.back().Y, 28, 1e-9) << c.name;
            EXPECT_EQ(two.Points.back().Colour, int32_t(BrightenColour(uint32_t(two.Colour), 50))) << c.name;
        }
    }
}

TEST(GapChart, VirtualLinesFollowTheirEntries)
{
    struct Case
    {
        const char* name;
        // A car number with L asks for lines whole laps behind that car, a number with G and
        // seconds for a shifted copy of it, and L alone for lines whole laps behind the leader.
        QStringList entries;
        std::function<void(GapRig&)> setup;
        const char* titles;
    } cases[] = {
        {"lap-down lines span the largest gap in the car's laps", {T("2L")}, nullptr, "1 2 3 2-1 Lap 2-2 Lap"},
        {"a car not in the model draws none", {T("77L"), T("77G1")}, nullptr, "1 2 3"},
        {"a shifted car", {T("2G2.5")}, nullptr, "1 2 3 2-2.5s"},
        {"laps behind the leader", {T("L")}, nullptr, "1 2 3 1-Lap 2-Lap"},
        {"no laps-behind-leader lines while the leader has no elapsed time",
         {T("L")},
         [](GapRig& r) { r.Car("1").ElapsedTime = 0; },
         "1 2 3"},
    };
    for (const Case& c : cases) {
        GapRig rig;
        rig.SetAll(10, 100);
        // Lap 10 then ends at 1020 + 250 = 1270 s against the leader's 1000 s. Two laps of 100 s
        // fit into the gap of 270 s, which is why two lines are expected.
        rig.Car("3").LapTimes[10].ElapsedTime += 250000; // 270 s behind at the end: two laps and some
        // The car's total has to match its last lap, as it does after SetLaps.
        rig.Car("3").ElapsedTime = rig.Car("3").LapTimes[10].ElapsedTime;
        rig.Order();
        rig.Check("mnuvsCurrentLeader");
        rig.state.CarList = {T("1"), T("2"), T("3")};
        rig.state.VirtualCarOffsets = c.entries;
        // Some cases have no setup, and calling an empty std::function would throw.
        if (c.setup)
            c.setup(rig);
        // The entries for car 77 must not add it to the model, which the count after the build
        // checks.
        const int cars = int(rig.model.CompetitorList.size());
        EXPECT_EQ(Titles(rig.Build()).join(QLatin1Char(' ')), T(c.titles)) << c.name;
        EXPECT_EQ(rig.model.CompetitorList.size(), cars) << c.name;
    }
}

TEST(GapChart, LapDownLineRunsWithACarOneLapBehind)
{
    GapRig rig;
    rig.SetAll(10, 100);
    // Car 3 completes each lap n when car 2 completes lap n + 1.
    TCompetitorInfo& two = rig.Car("2");
    TCompetitorInfo& three = rig.Car("3");
    // Stops at n = 9, since lap 10 is the last that car 2 has. Car 3's lap 1, for instance, now
    // ends at 202 s, the end of car 2's lap 2.
    for (qsizetype n = 1; n + 1 < two.LapTimes.size(); ++n)
        three.LapTimes[n].ElapsedTime = two.LapTimes[n + 1].ElapsedTime;
    // Lap 10 of car 3 has no counterpart and is cut off; the lap count and the total follow, so
    // that Order ranks a car with nine complete laps.
    three.LapTimes.resize(10);
    three.Laps = 9;
    three.ElapsedTime = three.LapTimes[9].ElapsedTime;
    rig.Order();
    rig.Check("mnuvsCurrentLeader");
    rig.state.CarList = {T("2"), T("3")};
    rig.state.VirtualCarOffsets = {T("2L")};
    const ChartPlan plan = rig.Build();
    ASSERT_TRUE(Series(plan, "2-1 Lap"));
    // Car 3 is exactly one lap of car 2 behind, so the computed line has to meet its gaps on each
    // lap while keeping the colour of car 2.
    EXPECT_EQ(Gaps(Series(plan, "2-1 Lap")), Gaps(Series(plan, "3")));
    EXPECT_EQ(Series(plan, "2-1 Lap")->Colour, Series(plan, "2")->Colour);
}

TEST(GapChart, ShiftedCarAddsItsSecondsInTheUsersNumberFormat)
{
    struct Case
    {
        const char* entry;
        bool onTop;
        // Car 2's own gaps are 1, 2 and 3, and 2.5 is added to each. With the leader on top the
        // sign turns after the adding: -(1 + 2.5) = -3.5. Text that cannot be read as a number
        // adds nothing, but the line is still drawn.
        const char* gaps;
    } cases[] = {
        {"2G2.5", false, "1:3.5 2:4.5 3:5.5"},
        {"2G2.5", true, "1:-3.5 2:-4.5 3:-5.5"},
        {"2G2,5", false, "1:1 2:2 3:3"},
        {"2Gfast", false, "1:1 2:2 3:3"},
    };
    for (const Case& c : cases) {
        GapRig rig;
        rig.SetAll(3, 95);
        rig.Order();
        rig.Check("mnuvsCurrentLeader");
        rig.menu.Check(T("mnuLeaderOnTop"), c.onTop);
        rig.state.CarList = {T("1")};
        rig.state.VirtualCarOffsets = {T(c.entry)};
        const ChartPlan plan = rig.Build();
        // Series 0 is the listed car 1 and the virtual line follows it, even though car 2 itself
        // is not in the list.
        ASSERT_EQ(plan.Series.size(), 2u) << c.entry;
        // mid(2) drops the leading "2G", so the title shows the rest as it was typed, whether or
        // not it could be read.
        EXPECT_EQ(plan.Series[1].Title, T("2-") + T(c.entry).mid(2) + T("s")) << c.entry;
        EXPECT_EQ(Gaps(&plan.Series[1]), T(c.gaps)) << c.entry << c.onTop;
    }
}

TEST(GapChart, VirtualLineColoursFollowTheCarListAndTheChart)
{
    struct Case
    {
        const char* name;
        const char* entry;
        bool dark;
        bool lapStatus;
        // A value of 0 is black, so it must not be mistaken for "no colour", which is -1 for a
        // point.
        int32_t line;
        int32_t yellowPoint; // of lap 2, under yellow for the leader
    } cases[] = {
        {"a car not listed: black", "3L", false, false, 0, -1},
        {"silver on a dark chart", "3L", true, false, 0xC0C0C0, -1},
        {"laps behind the leader: black", "L", false, false, 0, -1},
        {"with Lap Status: black points on yellow laps", "L", true, true, 0xC0C0C0, 0},
    };
    for (const Case& c : cases) {
        GapRig rig;
        rig.SetAll(10, 100);
        // Car 1 leads, so its yellow lap is the one that the lines behind the leader go by.
        rig.Car("1").LapTimes[2].TrackStatus = T("Y");
        rig.Order();
        rig.Check("mnuvsCurrentLeader");
        rig.menu.Check(T("mnuDarkMode"), c.dark);
        rig.menu.Show(T("mnuLapStatus"), true);
        rig.menu.Check(T("mnuLapStatus"), c.lapStatus);
        rig.state.CarList = {T("1")};
        rig.state.VirtualCarOffsets = {T(c.entry)};
        const ChartPlan plan = rig.Build();
        ASSERT_GE(plan.Series.size(), 2u) << c.name;
        const ChartSeries& line = plan.Series[1];
        EXPECT_EQ(line.Colour, c.line) << c.name;
        ASSERT_GE(line.Points.size(), 2u) << c.name;
        // Points stand in lap order from lap 1, so index 1 is the yellow lap 2 and index 0 the
        // green lap before it, which has to stay without a colour of its own.
        EXPECT_EQ(line.Points[1].Colour, c.yellowPoint) << c.name;
        EXPECT_EQ(line.Points[0].Colour, -1) << c.name;
    }
}

} // namespace gap_chart_test
