/*
 * Checks places, leaders and difference texts within each class, for races, practice, replays and
 * single laps. SetField builds a field in running order; ComputeClassPositions then ranks it
 * through the current view, while other tests call FormatClassDiff and FormatClassGap directly on
 * one car. Races compare laps and elapsed time, other sessions compare fastest laps. Leaders are
 * stored in the class table as car indexes, with -1 for a leader not yet known, and they must be
 * in place or findable in MainOrder before a difference can be formed. Times are in thousandths of
 * a second when the divisor is 1.
 */
#include <gtest/gtest.h>

#include "model/classpositions.h"
#include "support/scopeddatafolder.h"

namespace {

// One row of a test field, filled by position. The order of the members matters to the tables
// below, and values left out at the end of a row stay zero or empty.
struct ClassCar
{
    const char* number;
    int32_t classIndex;
    int32_t laps = 0;
    int64_t elapsed = 0;
    int64_t lastLap = 0;
    int64_t fast = 0;
    int32_t line = 0;
    const char* className = "";
};

// The cars in running order (MainOrder slot k holds car k - 1, Position k), live view pointed.
void SetField(RaceModel& model, const QList<ClassCar>& cars, const char* runType, QStringList classes = {"GT"})
{
    model.CurrentSession.RunType = runType;
    model.CurrentSession.TimeDivisor = 1;
    model.CurrentSession.TimeDigits = 3;
    model.ClassTable.clear();
    for (const QString& name : classes) {
        TClassLeader leader;
        leader.ClassName = name;
        // No leader yet: a test either sets one itself or relies on the code to find it.
        leader.LeaderIndex = -1;
        model.ClassTable.append(leader);
    }
    model.CompetitorList.clear();
    ResetOrdering(model.MainOrder);
    for (const ClassCar& c : cars) {
        TCompetitorInfo car;
        car.Number = c.number;
        car.ActiveNumber = c.number;
        car.ClassIndex = c.classIndex;
        car.ClassName = c.className;
        car.Laps = c.laps;
        car.ElapsedTime = c.elapsed;
        car.LastLapTime = c.lastLap;
        car.FastTime = c.fast;
        car.Telemetry.CurrentTimeLine = c.line;
        // Taken before the append, so the first car gets Position 1 while its slot in MainOrder
        // holds index 0.
        car.Position = static_cast<int32_t>(model.CompetitorList.size() + 1);
        model.MainOrder.append(TScoreboard{static_cast<int32_t>(model.CompetitorList.size()), 0});
        model.CompetitorList.append(car);
    }
    // Comes last, once session, classes, cars and order are all filled in.
    PointViews(model);
}

} // namespace

TEST(ClassPositions, GtaCarTakesAPlaceAmongTheGtCars)
{
    RaceModel model;
    SetField(model, {{"1", 1, 5, 0, 0, 0, 0, "GTA"}, {"2", 0, 5, 0, 0, 0, 0, "GT"}, {"3", 0, 5, 0, 0, 0, 0, "GT"}}, "R",
             {"GT", "GTA"});
    // Car "1" is in class GTA but counts as first among the GT cars, which moves the GT cars to 2
    // and 3. If classes were ranked apart, car "2" would be first.
    ComputeClassPositions(model);
    EXPECT_EQ(model.CompetitorList.at(0).ClassPosition, 1);
    EXPECT_EQ(model.CompetitorList.at(1).ClassPosition, 2);
    EXPECT_EQ(model.CompetitorList.at(2).ClassPosition, 3);
    EXPECT_EQ(model.ClassTable.at(1).LeaderIndex, 0);
    // No GT car is first in its class: the difference texts take the first GT car as its leader.
    EXPECT_EQ(model.ClassTable.at(0).LeaderIndex, 1);
}

TEST(ClassPositions, LeaderTextsAndClassBestTime)
{
    struct Case
    {
        const char* runType;
        bool showMinutes;
        int32_t divisor;
        QString text;
    };
    // A race leader shows its laps, any other leader its fastest lap. 83456 reads 83.456 or
    // 1:23.456; with a divisor of 10 it becomes 8345.6, rounded to 8.346.
    const Case cases[] = {
        {"R", false, 1, "<12>"},
        {"P", false, 1, "<83.456>"},
        {"Q", true, 1, "<1:23.456>"},
        {"P", false, 10, "<8.346>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        RaceModel model;
        SetField(model, {{"1", 0, 12, 0, 0, 83456}, {"2", 0, 11, 0, 0, 0}, {"3", -1, 11, 0, 0, 0}}, c.runType);
        model.ShowMinutes = c.showMinutes;
        model.CurrentSession.TimeDivisor = c.divisor;
        // Slower than the leader's 83456, so the ranking has to replace it.
        model.ClassTable[0].BestTime = 90000;
        PointViews(model);
        ComputeClassPositions(model);
        const TCompetitorInfo& leader = model.CompetitorList.at(0);
        EXPECT_EQ(leader.ClassDiffText, c.text);
        EXPECT_EQ(leader.ClassGapText, c.text);
        EXPECT_EQ(leader.ClassDiff, 0);
        EXPECT_EQ(model.ClassTable.at(0).BestTime, 83456); // improved by the leader, not lowered by a car without time
        EXPECT_EQ(model.CompetitorList.at(1).ClassPosition, 2);
        EXPECT_EQ(model.CompetitorList.at(2).ClassPosition, 0); // no class
    }
}

TEST(ClassPositions, RaceDifferenceToTheClassLeader)
{
    // Leader: 10 laps, done at 900 s, last lap 90 s, at line 1.
    struct Case
    {
        const char* what;
        ClassCar car;
        QString text;
        int32_t inLaps;
        int32_t diff;
    };
    const Case cases[] = {
        {"same lap, finished after the leader", {"2", 0, 10, 905500, 0, 0, 1}, "-5.500", 0, 5500},
        {"one lap down, finished before the leader", {"2", 0, 9, 850000, 0, 0, 1}, "+40.000", 1, 40000},
        {"one lap down, ahead within the lap", {"2", 0, 9, 850000, 0, 0, 2}, "+40.000", 0, 40000},
        {"two laps down, behind within the lap", {"2", 0, 8, 880000, 0, 0, 0}, "2L", 2, 70000},
        {"two laps down, ahead within the lap", {"2", 0, 8, 880000, 0, 0, 2}, "1L", 1, 70000},
        {"three laps down, behind within the lap", {"2", 0, 7, 880000, 0, 0, 0}, "3L", 3, 70000},
        {"three laps down, ahead within the lap", {"2", 0, 7, 880000, 0, 0, 2}, "2L", 2, 70000},
        {"a lap down, finished after the leader", {"2", 0, 9, 901000, 0, 0, 0}, "-1L", 1, 1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RaceModel model;
        SetField(model, {{"1", 0, 10, 900000, 90000, 0, 1}, c.car}, "R");
        model.ClassTable[0].LeaderIndex = 0;
        // A copy of the car: the formatter writes ClassDiff and ClassDiffInLaps into the object it
        // is given, so the list entry keeps its old values.
        TCompetitorInfo car = model.CompetitorList.at(1);
        EXPECT_EQ(FormatClassDiff(model, car), c.text);
        EXPECT_EQ(car.ClassDiffInLaps, c.inLaps);
        EXPECT_EQ(car.ClassDiff, c.diff);
    }
}

TEST(ClassPositions, RaceGapToTheClassCarAhead)
{
    // The car ahead in the class is in slot 2 (slot 1 is another class): 10 laps, done at 900 s,
    // last lap 90 s.
    struct Case
    {
        const char* what;
        ClassCar car;
        QString text;
        int32_t inLaps;
    };
    // ClassGapInLaps is the difference in laps, less one if the car finished its last lap before
    // the car ahead. That gives 1 - 1 = 0 in the second case, 0 - 1 = -1 in the third and 3 - 1 =
    // 2 in the last. In the third case the time has the other car's lap added: 850000 + 90000 -
    // 900000 = 40000.
    const Case cases[] = {
        {"same lap, behind", {"3", 0, 10, 903250}, "+3.250", 0},
        {"a lap down, finished before the car ahead", {"3", 0, 9, 850000}, "-1L", 0},
        {"same lap, finished before the car ahead", {"3", 0, 10, 850000}, "+40.000", -1},
        {"a lap down, finished after the car ahead", {"3", 0, 9, 901000}, "+1.000", 1},
        {"two laps down, finished after the car ahead", {"3", 0, 8, 901000}, "-3L", 2},
        {"three laps down, finished before the car ahead", {"3", 0, 7, 850000}, "-3L", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RaceModel model;
        // The table has two classes, and the car in slot 1 belongs to the second. The search for
        // the car ahead must pass over it and stop at slot 2.
        SetField(model, {{"1", 1, 12, 890000, 80000}, {"2", 0, 10, 900000, 90000}, c.car}, "R", {"GT", "P"});
        TCompetitorInfo car = model.CompetitorList.at(2);
        EXPECT_EQ(FormatClassGap(model, car), c.text);
        EXPECT_EQ(car.ClassGapInLaps, c.inLaps);
    }
    // No class car ahead: the car's laps.
    RaceModel model;
    SetField(model, {{"1", 1, 12, 890000, 80000}, {"2", 0, 10, 900000}}, "R", {"GT", "P"});
    TCompetitorInfo car = model.CompetitorList.at(1);
    EXPECT_EQ(FormatClassGap(model, car), "<10>");
}

TEST(ClassPositions, PracticeDifferencesByFastestLap)
{
    RaceModel model;
    model.ShowMinutes = false; // the clock form is used all the same
    SetField(model,
             {{"1", 0, 3, 0, 0, 90000}, {"2", 0, 3, 0, 0, 90500}, {"3", 0, 3, 0, 0, 91234}, {"4", 0, 3, 0, 0, 0}}, "P");
    model.ClassTable[0].LeaderIndex = 0;
    TCompetitorInfo third = model.CompetitorList.at(2);
    // Against the leader 91234 - 90000 = 1234, against the car ahead 91234 - 90500 = 734.
    EXPECT_EQ(FormatClassDiff(model, third), "+1.234");
    EXPECT_EQ(third.ClassDiff, 1234);
    EXPECT_EQ(FormatClassGap(model, third), "+0.734");
    EXPECT_EQ(third.ClassGap, 734);
    TCompetitorInfo slowest = model.CompetitorList.at(3);
    // This car has no fastest lap, so the text shows the size of the leader's own time, 90000.
    EXPECT_EQ(FormatClassDiff(model, slowest), "1:30.000");
    EXPECT_EQ(FormatClassGap(model, slowest), "+-1:31.234"); // a car without a time, as the rule has it

    model.CompetitorList[2].FastTime = 0; // the car ahead has no time: the car's own
    EXPECT_EQ(FormatClassGap(model, slowest), "0.000");
    TCompetitorInfo second = model.CompetitorList.at(1);
    model.CurrentSession.TimeDigits = 4;
    model.ResultsDigits = 2;
    PointViews(model);
    // The gap is 90500 - 90000 = 500, written with the two decimals that ResultsDigits asks for.
    EXPECT_EQ(FormatClassGap(model, second), "+0.50");
}

TEST(ClassPositions, LeaderIsFoundInTheRunningOrderWhenTheTableHasNone)
{
    ScopedDataFolder data;
    RaceModel model;
    SetField(model, {{"1", 1, 12, 890000}, {"2", 0, 10, 900000, 90000}, {"3", 0, 10, 903000}}, "R", {"GT"});
    // Entries added to the class table later get as many best sections as the track has.
    model.TrackModel.Sections.resize(3);
    TCompetitorInfo car = model.CompetitorList.at(2);
    // With LeaderIndex at -1 the order is searched for the first car of class 0. Slot 1 is class
    // 1, so index 1 is taken and stored: 903000 - 900000 = 3000.
    EXPECT_EQ(FormatClassDiff(model, car), "-3.000");
    EXPECT_EQ(model.ClassTable.at(0).LeaderIndex, 1);
    // A class beyond the table lengthens it with empty entries.
    model.CompetitorList[0].ClassIndex = 2;
    // The copy needs the new class too, as it does not follow the list. Car 0 is then the first of
    // class 2 in the running order.
    car.ClassIndex = 2;
    FormatClassDiff(model, car);
    ASSERT_EQ(model.ClassTable.size(), 3);
    EXPECT_EQ(model.ClassTable.at(1).LeaderIndex, -1);
    EXPECT_EQ(model.ClassTable.at(1).BestSections.Sections.size(), 3);
    EXPECT_EQ(model.ClassTable.at(2).LeaderIndex, 0);
}

TEST(ClassPositions, ReplayedCarsAreRankedAgainstTheReplayedField)
{
    RaceModel model;
    SetField(model, {{"1", 0, 12, 900000, 80000}, {"2", 0, 11, 905000}}, "R");
    // Not the true live leader, which is car 0. If the ranking touched the live table, this value
    // would change and the check at the end would fail.
    model.ClassTable[0].LeaderIndex = 1;
    TReplayState& replay = model.ReplayState;
    replay.Active = true;
    // The replay starts as a copy of the live race, then differs in run type, fastest laps and
    // order, so that results from the wrong field would show.
    replay.Session = model.CurrentSession;
    replay.Session.RunType = "P";
    replay.Competitors = model.CompetitorList;
    replay.Competitors[0].FastTime = 91000;
    replay.Competitors[1].FastTime = 90000;
    replay.Competitors[1].Position = 1;
    replay.Competitors[0].Position = 2;
    // Slot 0 is a placeholder; places start at slot 1, here in the reverse of the live order.
    replay.MainOrder = {TScoreboard{}, TScoreboard{1, 0}, TScoreboard{0, 0}};
    replay.ClassTable = model.ClassTable;
    replay.ClassTable[0].LeaderIndex = -1;
    // Must follow the setting of Active and the replay data, since the views now have to lead to
    // the replay.
    PointViews(model);

    ComputeClassPositions(model);
    // As a practice session the replay is ranked by fastest lap: car 1 leads with 90000 and car 0
    // is 91000 - 90000 = 1000 behind.
    EXPECT_EQ(replay.Competitors.at(1).ClassDiffText, "<90.000>");
    EXPECT_EQ(replay.Competitors.at(0).ClassDiffText, "+1.000");
    EXPECT_EQ(replay.Competitors.at(0).ClassGapText, "+1.000");
    EXPECT_EQ(replay.ClassTable.at(0).LeaderIndex, 1);
    EXPECT_EQ(replay.ClassTable.at(0).BestTime, 90000);
    // The live data is untouched.
    EXPECT_EQ(model.ClassTable.at(0).LeaderIndex, 1);
    EXPECT_EQ(model.ClassTable.at(0).BestTime, 0);
    EXPECT_TRUE(model.CompetitorList.at(0).ClassDiffText.isEmpty());
}

TEST(ClassPositions, LapClassPlacesInOrderOfCompletion)
{
    ScopedDataFolder data;
    RaceModel model;
    SetField(
        model,
        {{"10", 0, 0, 0, 0, 0, 0, "GT"}, {"20", 1, 0, 0, 0, 0, 0, "GTA"}, {"30", 0, 0, 0, 0, 0, 0, "GT"}, {"40", 0}},
        "R", {"GT", "GTA"});
    for (TCompetitorInfo& car : model.CompetitorList)
        car.LapTimes.resize(2);
    // Its list ends at index 0, so there is no record for lap 1 to write a place into.
    model.CompetitorList[3].LapTimes.resize(1); // no lap 1
    const auto lapInfo = [](const char* number) {
        TLapInfo info;
        info.Number = number;
        return info;
    };
    // Lap 0 has an empty order and lap 1 a placeholder followed by the finishers. "99" is not in
    // the field and the blank number is no car; both are passed over without using up a place, so
    // "30" is third after "20" and "10".
    model.LapChartOrders = {
        {}, {TLapInfo{}, lapInfo("20"), lapInfo("10"), lapInfo("99"), lapInfo(""), lapInfo("30"), lapInfo("40")}};
    // An old place, to show that it is overwritten.
    model.CompetitorList[0].LapTimes[1].ClassPosition = 7;

    ComputeLapClassPositions(model, 1);
    EXPECT_EQ(model.CompetitorList.at(1).LapTimes.at(1).ClassPosition, 1);
    EXPECT_EQ(model.CompetitorList.at(0).LapTimes.at(1).ClassPosition, 2);
    EXPECT_EQ(model.CompetitorList.at(2).LapTimes.at(1).ClassPosition, 3);
    EXPECT_EQ(model.CompetitorList.size(), 4); // no car was created

    // Lap 0 has no finishers, 2 lies past the end of the chart and -1 before it. The 9 must
    // survive each of them.
    for (const int32_t lap : {0, 2, -1}) {
        model.CompetitorList[1].LapTimes[1].ClassPosition = 9;
        ComputeLapClassPositions(model, lap);
        EXPECT_EQ(model.CompetitorList.at(1).LapTimes.at(1).ClassPosition, 9);
    }
}
