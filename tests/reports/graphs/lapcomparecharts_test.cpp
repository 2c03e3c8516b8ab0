/*
 * Tests the charts that set a compare lap of each listed car against a base lap, either at the
 * timing lines or section by section. CompareRig fills a small race and checks the menu items; a
 * test then alters the menu, the state or the model, and Build gives a ChartPlan whose titles,
 * labels and points are checked. A car whose compare lap is the base lap itself gets a series at 0
 * throughout, and several tests use this through ZeroSeries to tell which lap was taken as the
 * base.
 */
#include "reports/graphs/core/chartrefresh.h"
#include "reports/graphs/core/lapcomparecharts.h"

#include "model/competitorregistry.h"
#include "model/lapspeed.h"
#include "model/racemodel.h"
#include "support/modelbuilder.h"
#include "support/programchartrig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

// Named, so that its helpers meet no other test file's in a unity batch.
namespace lap_compare_charts_test {

QString T(const char* text)
{
    return QString::fromUtf8(text);
}

// Cars "1", "2", "3" of a race of 5 laps on a 2.5-mile track: timing lines SF, L1, L2, L3 (a
// quarter of the lap apart) and the pit lines, sections S1, S2, S3 and the pit lane "PIT". Each
// car's best lap is its lap 3; base "Zero" and compare "Best Lap" are checked.
struct CompareRig : ProgramChartRig
{
    CompareRig()
    {
        ModelBuildParams params;
        params.cars = 3;
        params.laps = 5;
        params.pitStops = 0;
        params.yellowPeriods = 0;
        BuildRaceModel(model, params);
        // The best lap is set by hand, so a test that picks lap 3 as its base gets the same lap as
        // "Best Lap" of that car.
        for (TCompetitorInfo& car : model.CompetitorList)
            car.BestLap = car.LapTimes[3];
        menu.Check(T("mnuCustomCarList"), true);
        menu.Check(T("mnuLapDiffAnalysis"), true);
        menu.Check(T("mnuCompareBestLap"), true);
        // The tests index the series in this order: Series[0] is car 1 and Series[1] is car 2.
        state.CarList = {T("1"), T("2"), T("3")};
    }

    // Car uses the result directly as an index, so it is meant for numbers that are in the race.
    int Index(const char* number) { return FindCompetitor(model, T(number), false); }
    TCompetitorInfo& Car(const char* number) { return model.CompetitorList[Index(number)]; }
};

QString Labels(const ChartSeries& series)
{
    QStringList labels;
    for (const ChartPoint& point : series.Points)
        labels << point.Label;
    return labels.join(QLatin1Char(' '));
}

// all_of holds for an empty range, so a series without points is ruled out first. The comparison
// with 0 can be exact because a value minus itself leaves no rounding error.
bool AllZero(const ChartSeries& series)
{
    return !series.Points.empty() &&
           std::all_of(series.Points.begin(), series.Points.end(), [](const ChartPoint& p) { return p.Y == 0; });
}

// The titles of the series that lie at 0 everywhere.
QStringList ZeroSeries(const ChartPlan& plan)
{
    QStringList titles;
    for (const ChartSeries& series : plan.Series)
        if (AllZero(series))
            titles << series.Title;
    return titles;
}

TEST(LapDiffChart, BaseZeroRisesFromTheFirstLineToTheBestLapTimeAtTheTrackLength)
{
    CompareRig rig;
    const ChartPlan plan = rig.Build();
    EXPECT_EQ(plan.Title, T("Lap Analysis -  Lap Diff at line vs. Distance into Lap\n Best Lap"));
    EXPECT_EQ(plan.Left.Title, T("Time to timeline (s)"));
    EXPECT_EQ(plan.Bottom.Title, T("Lap Distance (Section/TimeLine)"));
    ASSERT_EQ(plan.Series.size(), 3u);
    const ChartSeries& series = plan.Series[0];
    // The pit lines have no crossing on a lap on track.
    EXPECT_EQ(Labels(series), T("SF L1 L2 L3 SF"));
    const TLapTimes& best = rig.Car("1").BestLap;
    EXPECT_EQ(series.Points.front().X, 0);
    EXPECT_EQ(series.Points.front().Y, 0);
    // The lines stand a quarter of a lap apart, so the third point, L2, lies at 2 × 2.5 / 4 = 1.25
    // miles. Its height is the time since the lap's first crossing, turned from milliseconds into
    // seconds.
    EXPECT_DOUBLE_EQ(series.Points[2].X, 1.25);
    EXPECT_DOUBLE_EQ(series.Points[2].Y, (best.Crossings[2].ElapsedTime - best.Crossings[0].ElapsedTime) / 1000.0);
    // The second SF point closes the lap, so it has to show the whole lap time.
    EXPECT_DOUBLE_EQ(series.Points.back().X, 2.5);
    EXPECT_DOUBLE_EQ(series.Points.back().Y, best.LapTime / 1000.0);
}

TEST(LapDiffChart, TheTeamCarsOwnBestAgainstTeamBestIsZeroEverywhere)
{
    CompareRig rig;
    // The team car is named twice, by the reference competitor and by its index; both have to mean
    // car 2.
    rig.model.ReferenceCompetitor = rig.Car("2");
    rig.model.TeamCarIndex = rig.Index("2");
    // This base takes the place of Zero without unchecking it here, as the new title shows.
    rig.menu.Check(T("mnuBaseLapTeamBestLap"), true);
    ChartPlan plan = rig.Build();
    EXPECT_EQ(plan.Title, T("Lap Analysis -  Lap Diff at line vs. Distance into Lap\nTeam Best Lap vs.  Best Lap"));
    EXPECT_EQ(plan.Left.Title, T("Delta Time to timeline (s)"));
    // The list holding car 2 alone also proves that cars 1 and 3 differ from the base.
    EXPECT_EQ(ZeroSeries(plan), QStringList{T("2")});
    EXPECT_EQ(plan.Series[1].Points.size(), 5u);

    rig.menu.Check(T("mnuLapAnalysis"), true);
    plan = rig.Build();
    EXPECT_EQ(plan.Title, T("Lap Analysis - Section Details\nTeam Best Lap vs.  Best Lap"));
    EXPECT_EQ(ZeroSeries(plan), QStringList{T("2")});
    // The pit lane is no sector.
    EXPECT_EQ(Labels(plan.Series[1]), T("S1 S2 S3"));
}

TEST(LapDiffChart, P1IsTheOverallRankLeaderInARaceAndTheRunningLeaderOtherwise)
{
    CompareRig rig;
    rig.menu.Check(T("mnuBaseLapBestLap"), true);
    // The two orders disagree on purpose, with car 3 first in one and car 1 in the other, so the
    // series at 0 tells which of them was read. Entry 1 is the first place.
    rig.model.OverallRankOrder[1].CompetitorIndex = rig.Index("3");
    rig.model.MainOrder[1].CompetitorIndex = rig.Index("1");
    ChartPlan plan = rig.Build();
    EXPECT_EQ(plan.Title, T("Lap Analysis -  Lap Diff at line vs. Distance into Lap\nP1 Best Lap vs.  Best Lap"));
    EXPECT_EQ(ZeroSeries(plan), QStringList{T("3")});
    // Nothing but the run type changes, and the base moves to car 1 through MainOrder.
    rig.model.CurrentSession.RunType = T("P");
    plan = rig.Build();
    EXPECT_EQ(ZeroSeries(plan), QStringList{T("1")});
}

TEST(LapDiffChart, AMissingBaseOrCompareChoiceOrBaseLapDrawsNothing)
{
    // Each case takes a rig that would draw its cars and spoils one choice. A missing choice is
    // reported in the second line of the title; a base that is chosen but yields no lap replaces
    // the title.
    const struct
    {
        const char* name;
        std::function<void(CompareRig&)> setup;
        const char* title;
    } cases[] = {
        {"no base item", [](CompareRig& r) { r.menu.Check(T("mnuBaseLapZero"), false); },
         "Lap Analysis -  Lap Diff at line vs. Distance into Lap\nBase Lap not selected"},
        {"no compare item", [](CompareRig& r) { r.menu.Check(T("mnuCompareBestLap"), false); },
         "Lap Analysis -  Lap Diff at line vs. Distance into Lap\nCompare Lap not selected."},
        {"specific lap 0",
         [](CompareRig& r) {
             // Car 2 exists, so the lap number 0 alone makes the base invalid.
             r.menu.Check(T("mnuBaseLapSpecificLap"), true);
             r.state.BaseLapCar = T("2");
             r.state.BaseLapNumber = 0;
         },
         "Lap Analysis - Base Lap invalid."},
        {"a car that is not in the race",
         [](CompareRig& r) {
             // Lap 2 is a valid number here; it is the car that cannot be found.
             r.menu.Check(T("mnuBaseLapSpecificLap"), true);
             r.state.BaseLapCar = T("77");
             r.state.BaseLapNumber = 2;
         },
         "Lap Analysis - Base Lap invalid."},
        {"no team car", [](CompareRig& r) { r.menu.Check(T("mnuBaseLapTeamOptimalLap"), true); },
         "Lap Analysis - Base Lap invalid."},
    };
    for (const auto& c : cases) {
        CompareRig rig;
        c.setup(rig);
        // Looking for car 77 must not leave a new car in the model, so the size of the list is
        // compared across the build.
        const qsizetype cars = rig.model.CompetitorList.size();
        const ChartPlan plan = rig.Build();
        EXPECT_EQ(plan.Title, T(c.title)) << c.name;
        EXPECT_TRUE(plan.Series.empty()) << c.name;
        EXPECT_EQ(rig.model.CompetitorList.size(), cars) << c.name;
    }
}

TEST(LapDiffChart, ASpecificBaseLapIsTakenFromItsCarAndSpeedsDifferInTheSessionsUnit)
{
    CompareRig rig;
    rig.menu.Check(T("mnuBaseLapSpecificLap"), true);
    rig.state.BaseLapCar = T("2");
    rig.state.BaseLapNumber = 3;
    rig.menu.Check(T("mnuGraphAsSpeed"), true);
    rig.model.CurrentSession.Metric = true;
    const ChartPlan plan = rig.Build();
    EXPECT_EQ(plan.Title,
              T("Lap Analysis -  Lap Diff at line vs. Distance into Lap\n#2 Lap 3 vs.  Best Lap (speed)"));
    EXPECT_EQ(plan.Left.Title, T("Delta Average Speed to timeline (Kph)"));
    // Lap 3 is also car 2's best lap, so base and compare are the same lap for this car.
    EXPECT_EQ(ZeroSeries(plan), QStringList{T("2")});
    // Car 1's lap end: car 2's lap speed minus its own, in km/h at 2.5 miles in km.
    const ChartPoint& end = plan.Series[0].Points.back();
    const TSessionInfo& session = rig.model.CurrentSession;
    // The x axis follows the session's unit too: 2.5 miles become 2.5 × 1.609344 = 4.02336 km.
    EXPECT_DOUBLE_EQ(end.X, 2.5 * KilometresPerMile);
    // Speeds are base minus compare, so the value is positive where the base lap was faster.
    EXPECT_NEAR(end.Y,
                LapSpeed(session, double(rig.Car("2").LapTimes[3].LapTime)) -
                    LapSpeed(session, double(rig.Car("1").BestLap.LapTime)),
                1e-9);
}

TEST(LapDiffChart, BaseZeroWithSpeedShowsTheCompareLapsOwnSpeeds)
{
    CompareRig rig;
    rig.menu.Check(T("mnuLapAnalysis"), true);
    rig.menu.Check(T("mnuGraphAsSpeed"), true);
    rig.model.CurrentSession.Metric = true;
    const ChartPlan plan = rig.Build();
    EXPECT_EQ(plan.Left.Title, T("Section Speed (Kph)"));
    const ChartPoint& first = plan.Series[0].Points.front();
    const TSectionData& s1 = rig.model.TrackModel.Sections[0];
    const int32_t time = rig.Car("1").BestLap.Sections[0].SectionTime;
    // EndDistance is in metres and goes through miles into km, while Length is in miles. The speed
    // is km per hour from milliseconds: half a mile in 20 s would give 0.804672 × 3600000 / 20000
    // = 144.84 km/h.
    EXPECT_DOUBLE_EQ(first.X, s1.EndDistance / MetresPerMile * KilometresPerMile);
    EXPECT_NEAR(first.Y, s1.Length * KilometresPerMile * 3600000.0 / time, 1e-9);
    EXPECT_EQ(first.Label, T("S1"));
}

TEST(LapDiffChart, ACurrentLapMissingFromTheLapListLeavesThatCarsSeriesEmpty)
{
    CompareRig rig;
    rig.menu.Check(T("mnuCompareCurrentLap"), true);
    // The race has 5 laps, so index 40 lies beyond car 2's lap list.
    rig.Car("2").CurrentLapIndex = 40;
    const ChartPlan plan = rig.Build();
    // Car 2 keeps its place with an empty series, so the car after it does not move up.
    ASSERT_EQ(plan.Series.size(), 3u);
    EXPECT_TRUE(plan.Series[1].Points.empty());
    // The lap in progress has only the crossing that began it.
    EXPECT_EQ(Labels(plan.Series[0]), T("SF"));
}

TEST(LapDiffChart, ANewBestSectionOfTheBaseCarRedrawsEveryCarAsARebuildWould)
{
    CompareRig rig;
    rig.menu.Check(T("mnuLapAnalysis"), true);
    rig.menu.Check(T("mnuBaseLapOptimalLap"), true);
    rig.state.CarList = {T("1"), T("2")};
    // Car 3 supplies the base lap as P1 but is not drawn, so its change can reach the chart
    // through the base alone.
    rig.model.OverallRankOrder[1].CompetitorIndex = rig.Index("3");
    // The first build gives Update a plan to start from.
    rig.Build();
    // Car 3, not listed, improves its best first sector.
    rig.Car("3").BestSections.Sections[0].SectionTime -= 500;
    ModelChangeSet changes;
    changes.markCar(rig.Index("3"), CarChangeSections);
    // Update must report a change although no listed car was marked.
    ASSERT_TRUE(rig.refresh.Update(rig.model, rig.menu, rig.state, changes));
    // Copied before the rebuild on the next line, which may replace the plan that the refresh
    // holds.
    const ChartPlan updated = rig.refresh.Plan();
    EXPECT_EQ(updated, rig.Build());
}

} // namespace lap_compare_charts_test
