#include <gtest/gtest.h>

#include "app/core/appsettings.h"
#include "grids/core/resultrowbuilder.h"
#include "gridtimeunits.h"
#include "model/racemodel.h"

namespace {

// One car "5" (index 0) in a race on a 2.5-mile track, live view pointed.
class PitStintColumnsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetGridTestRace(model);
        model.CurrentSession.StartTimeOfDay = 13 * 3600 * S;
        TCompetitorInfo car;
        car.Number = car.ActiveNumber = QStringLiteral("5");
        car.Status = QStringLiteral("Active");
        car.Position = 1;
        model.CompetitorList.append(car);
        options.Settings = &settings;
    }

    TCompetitorInfo& Car() { return model.CompetitorList[0]; }

    QString Cell(const char* title)
    {
        PointViews(model);
        return RenderResultCell(model, 0, QString::fromUtf8(title), options);
    }

    // Gives the car laps 0 .. statuses.size() - 1 with these track statuses, each completed when
    // the leader had completed as many laps.
    void SetLaps(const QString& statuses)
    {
        Car().LapTimes.resize(statuses.size());
        for (qsizetype lap = 0; lap < statuses.size(); ++lap) {
            Car().LapTimes[lap].Lap = int32_t(lap);
            Car().LapTimes[lap].TrackStatus = statuses.mid(lap, 1).trimmed();
            Car().LapTimes[lap].LeaderLap = int32_t(lap);
        }
    }

    // Gives the lap chart one order per lap whose entry 1 holds the leader's track status of that lap.
    void SetLeaderLaps(const QString& statuses)
    {
        model.LapChartOrders.resize(statuses.size());
        for (qsizetype lap = 0; lap < statuses.size(); ++lap) {
            model.LapChartOrders[lap].resize(3);
            model.LapChartOrders[lap][1].Number = QStringLiteral("5");
            model.LapChartOrders[lap][1].TrackStatus = statuses.mid(lap, 1).trimmed();
        }
    }

    static TStint Stint(int32_t startLap, int32_t endLap)
    {
        TStint stint;
        stint.StartLap = startLap;
        stint.EndLap = endLap;
        return stint;
    }

    static TSectionTimes Stop(int32_t pitLaneTime)
    {
        TSectionTimes stop;
        stop.SectionTime = pitLaneTime;
        return stop;
    }

    RaceModel model;
    AppSettings settings;
    ResultRenderOptions options;
};

} // namespace

TEST_F(PitStintColumnsTest, StopLapBeyondTheLapsGivesNoNegativeLapCount)
{
    Car().Laps = 10;
    Car().PitStops = 2;
    Car().LastPitLap = 12;
    Car().TireChangeLap = 12;
    EXPECT_EQ(Cell("Pits"), "2");
    EXPECT_EQ(Cell("LPit"), "12");
    EXPECT_EQ(Cell("TCL"), "12");
    EXPECT_EQ(Cell("LSP"), "0");
    EXPECT_EQ(Cell("MSP"), "-5.000");
    model.CurrentSession.Metric = true;
    EXPECT_EQ(Cell("MSP"), "-8.047");

    Car().LastPitLap = 4;
    EXPECT_EQ(Cell("LSP"), "6");
    model.ResultsDigits = 1;
    EXPECT_EQ(Cell("MSP"), "24.1");
}

TEST_F(PitStintColumnsTest, LongestAndLastStints)
{
    EXPECT_EQ(Cell("LSP_MAX"), ""); // no stint
    EXPECT_EQ(Cell("LSP_LAST"), "");
    Car().Stints = {Stint(1, 20), Stint(21, 55), Stint(56, 0)};
    Car().Laps = 67;
    Car().LastPitLap = 55;
    EXPECT_EQ(Cell("LSP_MAX"), "35");
    EXPECT_EQ(Cell("LSP_LAST"), "35"); // the last stint still runs
    Car().Laps = 100;
    EXPECT_EQ(Cell("LSP_MAX"), "45");
    Car().Stints.last().EndLap = 100;
    EXPECT_EQ(Cell("LSP_LAST"), "45");
    Car().Stints = {Stint(1, 0)};
    EXPECT_EQ(Cell("LSP_LAST"), "");
}

TEST_F(PitStintColumnsTest, GreenLapsByTheLeadersLapsElseByTheCarsOwn)
{
    // Laps 1 .. 8 completed by the leader's laps 1 .. 8 (the chart decides, whatever the car's own
    // statuses); laps 9 and 10 without a leader lap (the car's own laps decide).
    SetLaps(QStringLiteral("GYYYYYYYGGG"));
    Car().LapTimes[9].LeaderLap = 0;
    Car().LapTimes[10].LeaderLap = 0;
    SetLeaderLaps(QStringLiteral(" GGGGYGGK"));
    Car().Laps = 12; // laps 11 and 12 are not in the lap list
    Car().LastPitLap = 2;
    Car().TireChangeLap = 2;
    // Laps 3, 4, 7 and 8 by the chart (5 ends yellow, 6 starts yellow), 9 and 10 by their own.
    EXPECT_EQ(Cell("GLSP"), "6");
    EXPECT_EQ(Cell("LST"), "6");

    // Lap 9: the lap before it ran under yellow. "GLSP" needs both laps green, "LST" only the one before.
    Car().LapTimes[8].TrackStatus = QStringLiteral("Y");
    EXPECT_EQ(Cell("GLSP"), "5");
    EXPECT_EQ(Cell("LST"), "5");
    Car().LapTimes[8].TrackStatus = QStringLiteral("G");
    Car().LapTimes[10].TrackStatus = QStringLiteral("Y");
    EXPECT_EQ(Cell("GLSP"), "5");
    EXPECT_EQ(Cell("LST"), "6");

    // A chart order without an entry 1 before the leader's lap: not green.
    model.LapChartOrders[2].resize(1);
    EXPECT_EQ(Cell("GLSP"), "4");
    // An order of the leader's lap with only one entry: the car's own laps decide.
    model.LapChartOrders[4].resize(1);
    EXPECT_EQ(Cell("GLSP"), "3"); // lap 4 ran under yellow by its own status
}

TEST_F(PitStintColumnsTest, LapsOnTiresRunFromTheStartWhenNoChangeWasRecorded)
{
    SetLaps(QStringLiteral("GGGGGGGGGGGGGGGGGGGGGGGGGGGGGGG"));
    Car().Laps = 30;
    Car().LastPitLap = 20;
    EXPECT_EQ(Cell("LST"), "(30)");
    Car().LastPitLap = 0;
    EXPECT_EQ(Cell("LST"), "30"); // no stop yet

    // A tyre change on lap 40, then 8 green laps.
    SetLaps(QString(30, QLatin1Char('G')) + QString(9, QLatin1Char('Y')) + QString(10, QLatin1Char('G')));
    Car().Laps = 48;
    Car().LastPitLap = 40;
    Car().TireChangeLap = 40;
    EXPECT_EQ(Cell("LST"), "8");
    EXPECT_EQ(Cell("GLSP"), "8");
}

TEST_F(PitStintColumnsTest, LongestDoubleGreenStint)
{
    EXPECT_EQ(Cell("LSP_MAXG"), "");
    // Stint 1: laps 1 .. 6 (lap 3 yellow: laps 3 and 4 do not count); stint 2: laps 7 .. 12 running.
    SetLaps(QStringLiteral("GGGYGGGGGGGGG"));
    Car().Stints = {Stint(1, 6), Stint(7, 0)};
    Car().LastPitLap = 6;
    Car().CurrentLapIndex = 10;
    EXPECT_EQ(Cell("LSP_MAXG"), "5"); // laps 6 .. 10 since the stop; stint 1: laps 1, 2, 5, 6
    Car().CurrentLapIndex = 12;
    EXPECT_EQ(Cell("LSP_MAXG"), "7");
    Car().CurrentLapIndex = 40; // laps beyond the lap list do not count
    EXPECT_EQ(Cell("LSP_MAXG"), "7");
    Car().LastPitLap = 9;
    EXPECT_EQ(Cell("LSP_MAXG"), "4");
}

TEST_F(PitStintColumnsTest, OutingLapsDrawOneBarPerLapFactor)
{
    Car().Laps = 20;
    Car().LastPitLap = 8;
    settings.LapFactor = 5;
    EXPECT_EQ(Cell("Outing Laps"), "||");
    settings.LapFactor = 0;
    EXPECT_EQ(Cell("Outing Laps"), "||||||||||||");
    EXPECT_EQ(settings.LapFactor, 0); // the setting is left as it is
    Car().LastPitLap = 20;
    EXPECT_EQ(Cell("Outing Laps"), "");
    Car().Laps = 2000000000; // a damaged lap count
    EXPECT_EQ(Cell("Outing Laps").size(), 65535);
}

TEST_F(PitStintColumnsTest, PitLaneTimeOfTheStopUnderWayAndOfTheLastStops)
{
    EXPECT_EQ(Cell("ThisPit"), "-.---");
    EXPECT_EQ(Cell("LastPit"), "-.---");

    // 23.4 s into a stop that began at race time 1000 s.
    TSectionTimes stop;
    stop.EntryTime = int32_t(model.CurrentSession.StartTimeOfDay + 1000 * S);
    Car().PitLaneTimes = {stop};
    Car().Status = QStringLiteral("In Pit");
    model.CurrentSession.ElapsedSeconds = 1023.4;
    EXPECT_EQ(Cell("ThisPit"), "23");
    settings.MinimumRequiredPitTime = 25 * S;
    EXPECT_EQ(Cell("ThisPit"), "-23");
    // By the session's date-time when the stop has one.
    model.CurrentSession.TimeOfDay = 46000.5;
    Car().PitLaneTimes[0].EntryDateTime = 46000.5 - 26.0 / 86400.0;
    EXPECT_EQ(Cell("ThisPit"), "26");
    model.ShowMinutes = true;
    model.CurrentSession.TimeOfDay = 46000.5 + 60.0 / 86400.0;
    EXPECT_EQ(Cell("ThisPit"), "1:26");
    model.ShowMinutes = false;
    EXPECT_EQ(Cell("LastPit"), "-.---");

    // The stop is over: its pit-lane time, whatever "m:ss.nnn" says.
    Car().Status = QStringLiteral("Active");
    Car().PitLaneTimes[0].SectionTime = 24100;
    EXPECT_EQ(Cell("ThisPit"), "-24.100-");
    settings.MinimumRequiredPitTime = 0;
    Car().PitLaneTimes.append(Stop(65400));
    EXPECT_EQ(Cell("ThisPit"), "1:05.400");
    EXPECT_EQ(Cell("LastPit"), "24.100");
}

TEST_F(PitStintColumnsTest, StintTimeMarksLongStintsWhileTheCarRuns)
{
    TSessionInfo& session = model.CurrentSession;
    EXPECT_EQ(Cell("STINT"), ""); // no crossing yet
    Car().ElapsedTime = 20000 * S;
    Car().LastLapTime = 90 * S;
    Car().StintStartElapsed = 9000 * S;
    const struct
    {
        double elapsed;
        const char* text;
    } steps[] = {
        {20010, "*3:03:30"},                       // past three hours
        {19800.5, "*3:00:00"},                     // 10,800.5 s: past three hours, shown rounded to the even second
        {19800, "3:00:00"},                        // three hours exactly: neither
        {19300, "/2:51:40"},                       // past 95 % of three hours
        {19200, "2:50:00"},    {20400, "3:10:00"}, // no crossing for four laps: the car no longer runs
    };
    for (const auto& step : steps) {
        session.ElapsedSeconds = step.elapsed;
        EXPECT_EQ(Cell("STINT"), QString::fromLatin1(step.text)) << step.elapsed;
    }
}

TEST_F(PitStintColumnsTest, TimeSinceThePitStopByTheLiveClock)
{
    model.CurrentSession.ElapsedSeconds = 3600.2;
    Car().StintStartElapsed = -1; // unknown
    EXPECT_EQ(Cell("TSP"), "1:00:00");
    Car().StintStartElapsed = 3000 * S;
    EXPECT_EQ(Cell("TSP"), "10:00");
}
