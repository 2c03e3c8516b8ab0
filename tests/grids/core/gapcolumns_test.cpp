/*
 * Checks the texts of the columns that compare cars: gaps, pace, speed differences, laps down and
 * the time left on a lap. Each test changes the live race or the render options and then asks Cell
 * for one text. Cell copies the live session into the viewed one before it renders, so a change
 * counts from the next call on. Changes add up within a test, and later checks often rely on what
 * earlier ones left behind. S is one second in the model's time units, so 50500 is 50.5 s.
 */
#include <gtest/gtest.h>

#include "grids/core/resultrowbuilder.h"
#include "gridtimeunits.h"
#include "model/racemodel.h"

namespace {

// Three cars on a 2.5-mile track, live view pointed: "1" (index 0) leads, "7" (index 1) runs
// second, "9" (index 2) third; the track order is the running order.
class GapColumnsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetGridTestRace(model);
        model.CurrentSession.SessionState = QStringLiteral("In Progress");
        AddCar("1", 50 * S);
        AddCar("7", 50500);
        AddCar("9", 52 * S);
        Point();
    }

    // Position is taken from the list size before the append, so the first car gets 1. GapOnTrack
    // follows from it: 1, 2 and 3 s for the three cars.
    void AddCar(const char* number, int64_t lapTime)
    {
        TCompetitorInfo car;
        car.Number = car.ActiveNumber = QString::fromLatin1(number);
        car.Status = QStringLiteral("Active");
        car.Position = int32_t(model.CompetitorList.size()) + 1;
        car.TrackPosition = car.Position;
        car.LastLapTime = car.FastTime = lapTime;
        car.GapOnTrack = car.Position * S;
        model.CompetitorList.append(car);
        // Entry 0 is a placeholder, so that a list index equals the position; a list cut down to
        // one entry therefore means no leader.
        if (model.MainOrder.isEmpty())
            model.MainOrder.append(TScoreboard{});
        model.MainOrder.append(TScoreboard{int32_t(model.CompetitorList.size()) - 1, 0});
        model.LeaderTrackOrder = model.MainOrder;
    }

    // Copies the live session into the viewed one, as the display tick does.
    void Point() { PointViews(model); }

    TCompetitorInfo& Car(int index) { return model.CompetitorList[index]; }

    // Without a second argument the cell is that of car "7", which has a car ahead and one behind.
    QString Cell(const char* title, int competitor = 1)
    {
        Point();
        return RenderResultCell(model, competitor, QString::fromUtf8(title), options);
    }

    RaceModel model;
    ResultRenderOptions options;
};

} // namespace

TEST_F(GapColumnsTest, NonRunningStatusTakesThePlaceOfTheGaps)
{
    TCompetitorInfo& car = Car(1);
    car.GapText = QStringLiteral("0.500");
    car.ClassGapText = QStringLiteral("0.400");
    car.DiffText = QStringLiteral("1 L");
    car.ClassDiffText = QStringLiteral("2.000");
    for (const char* running : {"Active", "Finished", "In Pit", "Classified"}) {
        car.Status = QString::fromLatin1(running);
        EXPECT_EQ(Cell("Gap"), "0.500") << running;
        EXPECT_EQ(Cell("CLSGap"), "0.400") << running;
        EXPECT_EQ(Cell("Diff"), "1 L") << running;
        EXPECT_EQ(Cell("CLSDiff"), "2.000") << running;
    }
    // The loop above left the status at its last value.
    EXPECT_EQ(Cell("GapOnTrack"), "Classified"); // only "Active" shows the gap on track

    car.Status = QStringLiteral("Off-Track");
    EXPECT_EQ(Cell("Gap"), "Off-Track");
    EXPECT_EQ(Cell("CLSGap"), "Off-Track");
    EXPECT_EQ(Cell("GapOnTrack"), "Off-Track");
    EXPECT_EQ(Cell("Diff"), "Off-Track");
    EXPECT_EQ(Cell("CLSDiff"), "Off-Track");

    // A finished session brings back the Diff figure for a stopped car, but not the class one.
    model.CurrentSession.SessionState = QStringLiteral("FINISHED");
    EXPECT_EQ(Cell("Diff"), "1 L");
    EXPECT_EQ(Cell("CLSDiff"), "Off-Track");

    // In this run type it is the class difference that shows its figure, while Gap still gives way
    // to the status.
    model.CurrentSession.RunType = QStringLiteral("P");
    EXPECT_EQ(Cell("Gap"), "Off-Track");
    EXPECT_EQ(Cell("CLSDiff"), "2.000");
}

// The leader shows its own last lap, the others their distance to it: 50.400 - 50.000 = 0.400.
// Shown as speed, the difference is not worked out here but read from SpeedDiffToLeader and
// rounded.
TEST_F(GapColumnsTest, PaceComparesTheLastLapWithTheLeaders)
{
    Car(1).LastLapTime = 50400;
    EXPECT_EQ(Cell("Pace", 0), "50.000");
    EXPECT_EQ(Cell("Pace", 1), "0.400");

    options.ShowAsSpeed = true;
    Car(0).LastLapSpeed = 180.0;
    Car(1).SpeedDiffToLeader = 1.4286;
    EXPECT_EQ(Cell("Pace", 0), "180.000");
    EXPECT_EQ(Cell("Pace", 1), "1.429");

    // Only the placeholder is left, so there is no leader to compare with.
    model.MainOrder.resize(1);
    EXPECT_EQ(Cell("Pace", 1), "-.---");
}

TEST_F(GapColumnsTest, SpeedDifferencesToTheCarAheadAndTheLeader)
{
    EXPECT_EQ(Cell("Diff SPD"), "");
    EXPECT_EQ(Cell("Gap SPD"), "");

    // Speeds for Diff SPD come from the lap times: 2.5 miles in 50 s is 180.000 mph, in 50.5 s
    // 178.218 mph.
    model.CurrentSession.RunType = QStringLiteral("P");
    EXPECT_EQ(Cell("Diff SPD"), "1.782"); // 180.000 - 178.218
    EXPECT_EQ(Cell("Diff SPD", 0), "0.000");
    EXPECT_EQ(Cell("Gap SPD", 0), ""); // no car ahead

    // Gap SPD reads these speeds and gives 2.000, or 3.219 in km/h. Diff SPD goes on using the lap
    // times, hence 2.868 and not 3.219 further down.
    Car(0).FastLapSpeed = 180.0;
    Car(1).FastLapSpeed = 178.0;
    EXPECT_EQ(Cell("Gap SPD"), "2.000");
    model.CurrentSession.Metric = true;
    EXPECT_EQ(Cell("Gap SPD"), "3.219");
    model.ResultsDigits = 1; // always three decimals
    EXPECT_EQ(Cell("Diff SPD"), "2.868");
    // A speed of 0 for the car ahead means none is known, and the cell stays empty instead of
    // showing a large negative figure.
    Car(0).FastLapSpeed = 0;
    EXPECT_EQ(Cell("Gap SPD"), "");
}

TEST_F(GapColumnsTest, OvalQualifyingSpeedsComeFromTheQualifyingRuns)
{
    model.CurrentSession.RunType = QStringLiteral("Q");
    model.TrackModel.Oval = true;
    // Two-lap runs: "9" qualified first (100 s), "7" second (101 s); "1" has no run.
    Car(2).QRank = 1;
    // Two laps are 5 miles: 100 s gives 180.000 mph and 101 s gives 178.218 mph.
    Car(2).QualifyingTotal = 100 * S;
    Car(2).QualifyingLapCount = 2;
    Car(1).QRank = 2;
    Car(1).QualifyingTotal = 101 * S;
    Car(1).QualifyingLapCount = 2;
    Car(0).QRank = 3;
    model.OverallRankOrder = {TScoreboard{}, TScoreboard{2, 0}, TScoreboard{1, 0}, TScoreboard{0, 0}};
    EXPECT_EQ(Cell("Gap SPD"), "1.782");  // 180.000 - 178.218
    EXPECT_EQ(Cell("Diff SPD"), "1.782"); // the same car is first
    EXPECT_EQ(Cell("Gap SPD", 2), "");
    EXPECT_EQ(Cell("Gap SPD", 0), "");
    EXPECT_EQ(Cell("Diff SPD", 0), "");

    // The figure stays the same although its source changes: now the best laps of 50 s and 50.5 s
    // are compared, again 180.000 - 178.218.
    model.TrackModel.Oval = false; // road-course qualifying compares best laps
    EXPECT_EQ(Cell("Diff SPD"), "1.782");
}

// The cell shows the GapOnTrack of the next car in track order, so the leader shows the 2.000 of
// car "7". Behind the last car the order starts again at the front.
TEST_F(GapColumnsTest, GapToNextWrapsToTheFirstCarOnTrack)
{
    EXPECT_EQ(Cell("GapToNext", 0), "2.000");
    EXPECT_EQ(Cell("GapToNext", 2), "1.000"); // the last car: the first car's gap
    Car(2).Status = QStringLiteral("In Pit");
    EXPECT_EQ(Cell("GapToNext", 1), "1.000"); // the next car is not running: the first car
    EXPECT_EQ(Cell("GapToNext", 2), "In Pit");

    // The order lists must shrink with the cars, or their indexes would point past the end. One
    // car alone has no next car.
    model.CompetitorList.resize(1);
    model.MainOrder.resize(2);
    model.LeaderTrackOrder = model.MainOrder;
    EXPECT_EQ(Cell("GapToNext", 0), "-");
}

TEST_F(GapColumnsTest, LapsDownOnlyInRacesWithALeader)
{
    Car(1).LapsBehindLeader = 2;
    Car(1).ClassDiffInLaps = 1;
    EXPECT_EQ(Cell("LapsDown"), "2");
    EXPECT_EQ(Cell("LD"), "2");
    // The same column now counts the laps behind the class leader.
    model.ExcludeOtherClasses = true;
    EXPECT_EQ(Cell("LD"), "1");
    model.MainOrder.resize(1);
    EXPECT_EQ(Cell("LD"), "---");
    // The leader is put back so that the dashes below can come only from the run type.
    model.MainOrder = {TScoreboard{}, TScoreboard{0, 0}};
    model.CurrentSession.RunType = QStringLiteral("P");
    EXPECT_EQ(Cell("LapsDown"), "---");
}

// The time left is the base lap less the time since the car's ElapsedTime: 90 - (1005 - 1000) = 85
// s. One star marks the last part of the lap, two an overdue car, and a P is added in the pit.
TEST_F(GapColumnsTest, LapTimeRemainingCountsDownTheBaseLap)
{
    // Whole-second clock text: 85 s left show as 1:25.
    options.LTRBaseLap = 2; // "Last Lap"
    options.LTRThreshold = 0.1;
    TCompetitorInfo& car = Car(1);
    car.LastLapTime = 90 * S;
    car.AverageGreenLap = 92 * S; // marks the last 9.2 s
    car.ElapsedTime = 1000 * S;
    const struct
    {
        double elapsed;
        const char* status;
        const char* text;
    } steps[] = {
        {1005, "Active", "1:25"},  {1085, "Active", "*5"},      {1095, "Active", "**-5"},
        {1095, "In Pit", "**-5P"}, {1094.6, "In Pit", "**-5P"}, {1095, "Off-Track", ""},
    };
    // The step at 1094.6 s is 4.6 s overdue and shows -5, so the seconds are rounded, not cut off.
    for (const auto& step : steps) {
        model.CurrentSession.ElapsedSeconds = step.elapsed;
        car.Status = QString::fromLatin1(step.status);
        EXPECT_EQ(Cell("LTR"), QString::fromLatin1(step.text)) << step.elapsed << " " << step.status;
    }

    // A threshold from 1 on is a time: the last 20 s are marked.
    car.Status = QStringLiteral("Active");
    // 15 s are left: outside the 9.2 s of the factor, inside the 20 s set next.
    model.CurrentSession.ElapsedSeconds = 1075;
    EXPECT_EQ(Cell("LTR"), "15");
    options.LTRThreshold = 20 * S;
    EXPECT_EQ(Cell("LTR"), "*15");
    // The clock stands 75 s before the car's ElapsedTime, which lengthens the wait: 90 + 75 = 165
    // s, or 2:45.
    model.CurrentSession.ElapsedSeconds = 925;
    EXPECT_EQ(Cell("LTR"), "2:45");
}

// The clock is 10 s past the car's ElapsedTime throughout, so each text is the chosen lap less 10
// s, and 1:22 stands for the car's own 92 s. Every lap has a different length, which shows which
// one was used.
TEST_F(GapColumnsTest, LapTimeRemainingFallsBackToTheSessionLaps)
{
    TCompetitorInfo& car = Car(1);
    car.AverageGreenLap = 92 * S;
    car.ElapsedTime = 1000 * S;
    model.CurrentSession.ElapsedSeconds = 1010;
    model.SessionAverageSections.LapTime = 120 * S;
    model.LeaderLastLap.LapTime = 95 * S;
    options.LTRBaseLap = 0; // "Average Lap"
    EXPECT_EQ(Cell("LTR"), "1:22");

    model.CurrentSession.TrackStatus = QStringLiteral("Y");
    EXPECT_EQ(Cell("LTR"), "1:50"); // the session's yellow average lap
    // Zero means no such lap, and the next source is tried; when the leader's lap is zero as well,
    // nothing is shown.
    model.SessionAverageSections.LapTime = 0;
    EXPECT_EQ(Cell("LTR"), "1:25"); // the leader's lap
    model.LeaderLastLap.LapTime = 0;
    EXPECT_EQ(Cell("LTR"), "");

    // The leader's laps; without a leader only the fall-backs remain.
    model.LeaderLastLap.LapTime = 95 * S;
    options.LTRBaseLap = 4; // "P1 Best Lap" counts under yellow too
    EXPECT_EQ(Cell("LTR"), "40");
    // The session average is still zero here, so under yellow this choice ends at the leader's
    // last lap: 95 - 10 = 85 s.
    options.LTRBaseLap = 3; // "P1 Average Lap" does not
    EXPECT_EQ(Cell("LTR"), "1:25");
    model.CurrentSession.TrackStatus = QStringLiteral("G");
    Car(0).AverageGreenLap = 60 * S;
    EXPECT_EQ(Cell("LTR"), "50");
    // LeaderLastLap is kept apart from the order list, so it still serves once the list has no
    // leader.
    model.MainOrder.resize(1);
    EXPECT_EQ(Cell("LTR"), "1:25");
}
