#include "reports/graphs/core/chartrefresh.h"
#include "reports/graphs/core/passcharts.h"

#include "model/competitorregistry.h"
#include "model/racemodel.h"
#include "shared/timetext.h"
#include "support/modelbuilder.h"

#include <gtest/gtest.h>

#include <functional>

// Named, so that its helpers meet no other test file's in a unity batch.
namespace pass_charts_test {

QString P(const char* text)
{
    return QString::fromUtf8(text);
}

// Two cars of four laps on a track of three "S" sections and the pit lane; the test sets car 1's
// push-to-pass values and passes.
struct PassChartRig
{
    PassChartRig()
    {
        ModelBuildParams params;
        params.cars = 2;
        params.laps = 4;
        params.pitStops = 0;
        params.yellowPeriods = 0;
        BuildRaceModel(model, params);
        PointViews(model);
        menu.Check(P("mnuCustomCarList"), true);
        state.CarList = {P("1")};
    }

    TCompetitorInfo& Car() { return model.CompetitorList[FindCompetitor(model, P("1"), false)]; }

    // What car 1 carried across the start/finish line at the end of laps 1, 2, ...: the crossing
    // that ends lap l is the one stored on lap l + 1.
    void SetRemaining(const std::vector<int32_t>& values)
    {
        const int32_t sf = model.TrackModel.SFLineIndex;
        for (size_t i = 0; i < values.size(); ++i)
            Car().LapTimes[qsizetype(i) + 2].Crossings[sf].PushToPass = values[i];
    }

    ChartPlan Build(const char* type)
    {
        menu.Check(P(type), true);
        ChartRefresh refresh(ProgramChartBuilders());
        refresh.Rebuild(model, menu, state);
        return refresh.Plan();
    }

    RaceModel model;
    ChartMenu menu;
    GraphWindowState state;
};

// The points as "x:y" in their order, with the label after "=" when `labels`.
QString PassPoints(const ChartPlan& plan, bool labels = false)
{
    QStringList points;
    for (const ChartSeries& series : plan.Series)
        for (const ChartPoint& point : series.Points)
            points << QString::number(point.X, 'g', 7) + QLatin1Char(':') + QString::number(point.Y, 'g', 7) +
                          (labels ? QLatin1Char('=') + point.Label : QString());
    return points.join(QLatin1Char(' '));
}

} // namespace pass_charts_test

using namespace pass_charts_test;

TEST(PassCharts, PushToPassPerLapComesFromTheCrossingThatEndsTheLap)
{
    struct Case
    {
        const char* name;
        std::vector<int32_t> remaining; // laps 1..4
        std::function<void(PassChartRig&)> setup;
        const char* left;
        const char* used;
    };
    const Case cases[] = {
        {"a steady use", {200, 190, 190, 150}, {}, "1:200 2:190 3:190 4:150", "2:10 3:0 4:40"},
        {"an empty tank after 60 s", {60, 0, 0, 0}, {}, "1:60", "2:60"},
        {"a value that grows is a negative use", {100, 120, 0, 0}, {}, "1:100 2:120", "2:-20 3:120"},
        {"lap 1 is used from the start's value", {100, 90, 0, 0},
         [](PassChartRig& r) {
             TCrossingInfo& start = r.Car().LapTimes[1].Crossings[r.model.TrackModel.SFLineIndex];
             start.Number = r.Car().Number;
             start.PushToPass = 110;
         },
         "1:100 2:90", "1:10 2:10 3:90"},
        {"without its crossing a lap takes its last section's value", {100, 90, 80, 70},
         [](PassChartRig& r) {
             TLapTimes& lap = r.Car().LapTimes[3];
             lap.Crossings[r.model.TrackModel.SFLineIndex] = TCrossingInfo{};
             // Sections 0 to 2 crossed; the pit lane was not.
             r.Car().LapTimes[2].Sections[0].PushToPassLeft = 50;
             r.Car().LapTimes[2].Sections[2].PushToPassLeft = 85;
         },
         "1:100 2:85 3:80 4:70", "2:15 3:5 4:10"},
    };
    for (const Case& c : cases) {
        PassChartRig rig;
        rig.SetRemaining(c.remaining);
        if (c.setup)
            c.setup(rig);
        EXPECT_EQ(PassPoints(rig.Build("mnuP2PRemaining")), P(c.left)) << c.name;
        EXPECT_EQ(PassPoints(rig.Build("mnuP2PUsed")), P(c.used)) << c.name;
    }
}

TEST(PassCharts, PerSectionTotalsTakeSectorsOrEverySectionWithTheirLabels)
{
    PassChartRig rig;
    QList<TSectionData>& sections = rig.model.TrackModel.Sections;
    // Two sectors, then a trap, then the pit lane; the first sector is labelled by its name.
    sections[0].Alias.clear();
    sections[1].Alias = P("Back");
    sections[2].Kind = P("T");
    for (qsizetype l = 1; l <= 4; ++l) {
        QList<TSectionTimes>& laps = rig.Car().LapTimes[l].Sections;
        for (qsizetype s = 0; s < laps.size(); ++s) {
            laps[s].PushToPassUsed = int32_t(s + 1);
            laps[s].PassesMade = 1;
            laps[s].TimesPassed = int32_t(s);
        }
        // An entry past the track's sections belongs to none.
        laps.append(laps.front());
    }
    EXPECT_EQ(PassPoints(rig.Build("mnuP2PUsedPerSection"), true), P("1:4=S1 2:8=Back"));
    EXPECT_EQ(PassPoints(rig.Build("mnuPassesPerSection"), true), P("1:4=S1 2:8=Back 3:12=S3 4:16=PIT"));

    // Out of range a total is not drawn, and its number is used up.
    rig.state.LeftAxisAutoMin = rig.state.LeftAxisAutoMax = false;
    rig.state.LeftAxisMin = 5;
    rig.state.LeftAxisMax = 12;
    EXPECT_EQ(PassPoints(rig.Build("mnuPassesPerSection")), P("2:8 3:12"));
}

TEST(PassCharts, PassesPerLapStandAtDayFractionsThatAreNotDateTimes)
{
    PassChartRig rig;
    rig.SetRemaining({200, 190, 190, 150});
    rig.Car().LapTimes[2].PassesMade = 3;
    const TLapTimes& second = rig.Car().LapTimes[2];
    const double day = double(second.TimeOfDay) / 86400000.0;

    ChartPlan perLap = rig.Build("mnuPassesPerLap");
    EXPECT_EQ(PassPoints(perLap), P("1:0 2:3 3:0 4:0")) << "every lap, 0 included";
    EXPECT_EQ(perLap.Series.at(0).Kind, SeriesKind::Bars);
    EXPECT_EQ(perLap.Series.at(0).Points.at(1).Label, P("2"));
    EXPECT_EQ(perLap.Title, P("Passes Per Lap"));

    rig.menu.Check(P("mnuvsTimeOfDay"), true);
    perLap = rig.Build("mnuPassesPerLap");
    ASSERT_EQ(perLap.Series.at(0).Points.size(), 4u);
    EXPECT_DOUBLE_EQ(perLap.Series.at(0).Points.at(1).X, day);
    EXPECT_EQ(perLap.Series.at(0).Points.at(1).Label, FormatSeconds(double(second.TimeOfDay) / 1000, false, 3));
    EXPECT_FALSE(perLap.Bottom.Time);
    EXPECT_EQ(perLap.Bottom.Title, P("Lap"));

    // The push-to-pass laps are date-times then.
    const ChartPlan used = rig.Build("mnuP2PUsed");
    EXPECT_TRUE(used.Bottom.Time);
    EXPECT_DOUBLE_EQ(used.Series.at(0).Points.at(0).X, day);
    EXPECT_EQ(used.Title, P("P2P Usage"));
    EXPECT_EQ(used.Left.Title, P("P2P Used (s)"));
}

TEST(PassCharts, SeriesAreTitledByCarAndLeaveOutCarsThatAreNotThere)
{
    PassChartRig rig;
    rig.state.CarList = {P("2"), P("99"), P("1")};
    rig.menu.Check(P("mnuChartDriverName"), true);
    const ChartPlan plan = rig.Build("mnuP2PRemaining");
    ASSERT_EQ(plan.Series.size(), 2u);
    EXPECT_EQ(plan.Series.at(0).Title, P("2-") + rig.model.CompetitorList.at(1).LastName);
    EXPECT_EQ(plan.Series.at(1).Kind, SeriesKind::Line);
    EXPECT_EQ(FindCompetitor(rig.model, P("99"), false), -1) << "a listed car is not created";
}
