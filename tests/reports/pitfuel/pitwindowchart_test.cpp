/*
 * Checks the lap range, yellow-lap marks and row colours of the pit window chart against races
 * built in memory. Tests fill a ChartRace with cars and session values, call View, and then query
 * the chart functions. The order matters: the functions are asked about the model's views, so
 * changes to cars or session are made before View. The style test goes one step further and
 * refreshes a PitWindowGrid, because cell styles are looked up by grid row.
 */
#include "model/competitorregistry.h"
#include "model/racemodel.h"
#include "reports/pitfuel/core/pitwindowchart.h"
#include "reports/pitfuel/core/pitwindowrows.h"
#include "reports/pitfuel/core/pitwindowstyle.h"
#include "support/scopeddatafolder.h"

#include <gtest/gtest.h>

namespace {

// A viewed race on a 2.5-mile track whose team car "7" burns 3.25 miles a gallon: with the
// program's 18.5-gallon tank it lasts 24.05 laps.
struct ChartRace
{
    // Declared before the model, so the data folder is set up first and is destroyed after the
    // model.
    ScopedDataFolder data;
    RaceModel model;

    explicit ChartRace(const char* runType = "R")
    {
        TSessionInfo& s = model.CurrentSession;
        s.RunType = QString::fromLatin1(runType);
        s.TrackLength = 2.5;
        model.DefaultFuelCapacity = 18.5;
    }
    // Finds or adds the car and files its list index under its place. Adding another car can move
    // the list's elements, so finish with the returned reference before calling this again.
    TCompetitorInfo& Car(const QString& number, int place, int laps)
    {
        const int index = FindCompetitor(model, number, true);
        TCompetitorInfo& car = model.CompetitorList[index];
        car.Laps = laps;
        car.Position = place;
        car.GreenEconomy = 3.25;
        SetOrderingEntry(model.MainOrder, place, index);
        return car;
    }
    // Call after the setup and again after changing the session, as the yellow-lap test does when
    // it switches the run type.
    void View()
    {
        model.setViewSource(ViewSource::Live);
        PointViews(model);
    }
};

TEST(PitWindowChart, LapRangeFollowsTheTeamCarWhenZoomedElseTheRace)
{
    struct Case
    {
        const char* what;
        const char* runType;
        bool zoom;
        int currentLap;
        int projectedLaps;
        int totalLaps;
        int64_t first;
        int64_t last;
    };
    // Zoom is centred on the team car's 100 laps: 100 - 1.5 x 24.05 = 63.9 gives 64, and 100 + 2 x
    // 24.05 = 148.1 gives 148. The projected end is current lap + projected laps - 1, so 100 + 31
    // - 1 caps the second case at 130. In the third, 60 + 11 - 1 = 70 lies just 6 laps after 64,
    // so the start moves back to 50. Past the schedule, the end is the leader's 102 laps + 8 =
    // 110.
    const Case cases[] = {
        {"zoom: 1.5 tanks before to 2 tanks after the team car", "R", true, 100, 101, 200, 64, 148},
        {"zoom: at most the projected last lap", "R", true, 100, 31, 200, 64, 130},
        {"zoom: at least 20 laps wide", "R", true, 60, 11, 200, 50, 70},
        {"a race to its scheduled laps", "R", false, 100, 50, 200, 0, 200},
        {"a race past its scheduled laps: the leader's laps and the projection", "R", false, 200, 8, 200, 0, 110},
        {"a short race: at least 20 laps", "R", false, 3, 0, 12, 0, 20},
        {"practice: the leader's lap + 2", "P", false, 40, 0, 0, 0, 42},
    };
    for (const Case& c : cases) {
        ChartRace race(c.runType);
        race.model.CurrentSession.CurrentLap = c.currentLap;
        race.model.CurrentSession.ProjectedLaps = c.projectedLaps;
        race.model.CurrentSession.TotalLaps = c.totalLaps;
        race.Car(QStringLiteral("9"), 1, 102);
        race.Car(QStringLiteral("7"), 2, 100);
        race.model.ReferenceCompetitor.Number = QStringLiteral("7");
        race.View();
        EXPECT_NEAR(TeamLapsPerTank(race.model), 24.05, 1e-9) << c.what;
        const PitChartRange range = PitChartLapRange(race.model, c.zoom);
        EXPECT_EQ(range.First, c.first) << c.what;
        EXPECT_EQ(range.Last, c.last) << c.what;
    }
}

TEST(PitWindowChart, MarksTheLapsItsLeaderRanUnderYellow)
{
    ChartRace race;
    race.model.LapChartOrders.resize(4);
    for (int lap = 1; lap < 4; ++lap) {
        TLapInfo first;
        first.Number = QStringLiteral("9");
        first.TrackStatus = QString::fromLatin1(lap == 2 ? "Y" : "G");
        // Places count from 1, so an empty entry fills slot 0 and the leader sits in slot 1. Laps
        // are indexed the same way, which is why the expected list starts with a false for lap 0.
        race.model.LapChartOrders[lap] = {TLapInfo(), first};
    }
    race.View();
    EXPECT_EQ(PitChartYellowLaps(race.model), (QList<bool>{false, false, true, false}));
    race.model.CurrentSession.RunType = QStringLiteral("Q");
    race.View();
    EXPECT_TRUE(PitChartYellowLaps(race.model).isEmpty());
}

TEST(PitWindowStyle, ColoursTeamCarsShadedRowsAndOffTrackCars)
{
    ChartRace race;
    race.model.TeamCars = QStringLiteral("7,8");
    race.Car(QStringLiteral("7"), 1, 10);
    race.Car(QStringLiteral("8"), 2, 10);
    race.Car(QStringLiteral("9"), 3, 10).OffTrack = true;
    race.Car(QStringLiteral("10"), 4, 10);
    race.View();
    PitWindowGrid grid;
    PitWindowOptions options;
    grid.Refresh(race.model, options, PitWindowSettings{});
    PitGridColours colours;
    colours.Window = 0xFFFFFF;
    colours.Shaded = 0xDDDDDD;
    colours.TeamCar = 0x00A5FF;
    colours.Highlight = 0x00FF00;
    colours.RowsToShade = 2;
    colours.GrowFont = 3;
    const PitCarLookup cars(race.model);
    struct Case
    {
        int row;
        uint32_t background;
        int grow;
        bool italic;
    };
    // Car 8 is in the team list too, yet the highlight colour wins on its row and its font does
    // not grow. With bands of two rows, rows 1 and 2 are unshaded and rows 3 and 4 shaded.
    const Case cases[] = {
        {1, 0x00A5FF, 3, false}, // the team car
        {2, 0x00FF00, 0, false}, // the followed car
        {3, 0xDDDDDD, 0, true},  // the second band of two rows is shaded; off the track
        {4, 0xDDDDDD, 0, false},
    };
    for (const Case& c : cases) {
        const PitCellStyle style = PitWindowCellStyle(race.model, cars, grid, c.row, 5, colours);
        EXPECT_EQ(style.Background, c.background) << "row " << c.row;
        EXPECT_EQ(style.GrowFont, c.grow) << "row " << c.row;
        EXPECT_EQ(style.Italic, c.italic) << "row " << c.row;
    }
    const qsizetype known = race.model.CompetitorList.size();
    EXPECT_EQ(cars.Find(QStringLiteral("99")), nullptr);
    EXPECT_EQ(cars.Find(QStringLiteral(" 7K")), &race.model.ViewCompetitors().at(0)) << "K and C are not part of it";
    EXPECT_EQ(race.model.CompetitorList.size(), known) << "a look-up creates no car";
}

} // namespace
