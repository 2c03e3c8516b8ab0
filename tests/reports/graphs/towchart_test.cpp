#include "reports/graphs/core/chartrefresh.h"
#include "reports/graphs/core/towchart.h"

#include "model/competitorregistry.h"
#include "model/lapspeed.h"
#include "model/racemodel.h"
#include "support/modelbuilder.h"
#include "support/programchartrig.h"

#include <gtest/gtest.h>

#include <cmath>

// Named, so that its helpers meet no other test file's in a unity batch.
namespace tow_chart_test {

QString T(const char* text)
{
    return QString::fromUtf8(text);
}

// Car "1" of a race of 5 laps on a track of timing lines SF, L1, L2, L3 (and the pit lines) and
// sections S1 (SF to L1), S2 (L1 to L2), S3 (L2 to SF); laps 1 to 5 green on track with minimum gaps
// of 1.234 s, ..., 5.234 s.
struct TowRig : ProgramChartRig
{
    TowRig()
    {
        ModelBuildParams params;
        params.cars = 2;
        params.laps = 5;
        params.pitStops = 0;
        params.yellowPeriods = 0;
        BuildRaceModel(model, params);
        menu.Check(T("mnuCustomCarList"), true);
        menu.Check(T("mnuTowAnalysis"), true);
        state.CarList = {T("1")};
        for (int l = 1; l <= 5; ++l)
            Lap(l).MinimumGap = 1000 * l + 234;
    }

    TLapTimes& Lap(int l) { return model.CompetitorList[FindCompetitor(model, T("1"), false)].LapTimes[l]; }

    void ChooseSection(const char* alias)
    {
        menu.AddSectionItem(T(alias), 1);
        menu.Check(SectionItemName(T(alias)), true);
    }
};

TEST(TowChart, GreenLapsOnTrackAreDrawnAgainstTheirMinimumGap)
{
    TowRig rig;
    rig.Lap(2).MinimumGap = 0;
    rig.Lap(3).TrackStatus = T("Y");
    rig.Lap(4).Status = T("P");
    const ChartPlan plan = rig.Build();
    EXPECT_EQ(plan.Title, T("Tow Analysis -  Lap Time vs. Minimum Gap"));
    EXPECT_EQ(plan.Left.Title, T("Time"));
    EXPECT_EQ(plan.Bottom.Title, T("Tow (minimum Gap during lap)"));
    ASSERT_EQ(plan.Series.size(), 1u);
    const ChartSeries& series = plan.Series[0];
    EXPECT_EQ(series.Kind, SeriesKind::Points);
    ASSERT_EQ(series.Points.size(), 3u);
    // In x order: lap 2 at 0, lap 1, lap 5.
    EXPECT_EQ(series.Points[0].X, 0);
    EXPECT_EQ(series.Points[0].Label, T("0.00"));
    EXPECT_DOUBLE_EQ(series.Points[0].Y, rig.Lap(2).LapTime / 1000.0);
    EXPECT_DOUBLE_EQ(series.Points[1].X, 1.234);
    EXPECT_EQ(series.Points[1].Label, T("1.23"));
    EXPECT_EQ(series.Points[2].Label, T("5.23"));
}

TEST(TowChart, SpeedIsDrawnOnlyWithATrackLength)
{
    TowRig rig;
    rig.menu.Check(T("mnuGraphAsSpeed"), true);
    rig.model.CurrentSession.Metric = true;
    ChartPlan plan = rig.Build();
    EXPECT_EQ(plan.Title, T("Tow Analysis -  Lap Speed vs. Minimum Gap"));
    EXPECT_EQ(plan.Left.Title, T("Speed"));
    const double lapTime = rig.Lap(1).LapTime / 1000.0;
    EXPECT_NEAR(plan.Series[0].Points[0].Y, 2.5 * KilometresPerMile * 3600 / lapTime, 1e-9);

    rig.model.CurrentSession.TrackLength = 0;
    plan = rig.Build();
    EXPECT_EQ(plan.Title, T("Tow Analysis -  Lap Speed vs. Minimum Gap"));
    EXPECT_DOUBLE_EQ(plan.Series[0].Points[0].Y, lapTime);
}

TEST(TowChart, ASectionIsDrawnAgainstTheGapOfTheCrossingOfItsStartLine)
{
    TowRig rig;
    // S2 starts at L1 (line 1); S1 at SF (line 0), whose crossing that began lap l sits on lap l.
    for (int l = 1; l <= 5; ++l) {
        rig.Lap(l).Crossings[1].GapOnTrack = 1200 + l;
        rig.Lap(l).Crossings[0].GapOnTrack = 700 + l;
    }
    rig.Lap(6).Crossings[0].GapOnTrack = 999; // the crossing that ended lap 5
    rig.ChooseSection("S2");
    ChartPlan plan = rig.Build();
    EXPECT_EQ(plan.Title, T("Tow Analysis -  Section Time vs. Gap"));
    EXPECT_EQ(plan.SubTitle, T("(S2)"));
    EXPECT_EQ(plan.Bottom.Title, T("Tow (Gap at section entry)"));
    ASSERT_EQ(plan.Series[0].Points.size(), 5u);
    EXPECT_DOUBLE_EQ(plan.Series[0].Points[0].X, 1.201);
    EXPECT_EQ(plan.Series[0].Points[0].Label, T("1.20"));
    EXPECT_DOUBLE_EQ(plan.Series[0].Points[0].Y, rig.Lap(1).Sections[1].SectionTime / 1000.0);

    rig.ChooseSection("S1");
    plan = rig.Build();
    ASSERT_EQ(plan.Series[0].Points.size(), 5u);
    EXPECT_DOUBLE_EQ(plan.Series[0].Points.back().X, 0.705);
}

TEST(TowChart, ASectionOfNoLengthGivesNoPointAndAnUnknownCaptionTheWholeLap)
{
    TowRig rig;
    rig.ChooseSection("S2");
    rig.model.TrackModel.Sections[1].Length = 0;
    for (const bool speed : {false, true}) {
        rig.menu.Check(T("mnuGraphAsSpeed"), speed);
        const ChartPlan plan = rig.Build();
        ASSERT_EQ(plan.Series.size(), 1u);
        EXPECT_TRUE(plan.Series[0].Points.empty());
    }
    // A caption that names no section: the whole lap, the sub-title as it was.
    rig.menu.Check(T("mnuGraphAsSpeed"), false);
    rig.ChooseSection("Trap");
    const ChartPlan plan = rig.Build();
    EXPECT_EQ(plan.Title, T("Tow Analysis -  Lap Time vs. Minimum Gap"));
    EXPECT_EQ(plan.SubTitle, T("(S2)"));
    EXPECT_EQ(plan.Series[0].Points.size(), 5u);
}

} // namespace tow_chart_test
