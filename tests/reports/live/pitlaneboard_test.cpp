/*
 * Checks the pit lane board without a window: which cars it lists and in what order, what it
 * writes into the grid, how it freezes and hides cars, and how a cell is coloured. The tests share
 * a fixture that holds a hand-made race model next to the board, grid and times. A test first
 * changes the model or the board's checks and then rebuilds, either the rows alone or the rows and
 * the grid together, because the results are read from the last rebuild. The style tests go one
 * step further and ask for the style of a cell from model, board, grid and a paint state. Element
 * 0 of the order lists and row 0 of the grid are no cars, so cars count from 1.
 */
#include "reports/live/core/pitlaneboard.h"

#include "grids/core/gridstylesteps.h"
#include "grids/core/resultsgrid.h"
#include "model/racemodel.h"
#include "reports/live/core/linechartlaps.h"
#include "reports/live/core/pitlanestyle.h"
#include "reports/live/core/pitlanewindowrules.h"
#include "support/modelbuilder.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>

namespace {

// An aggregate with defaults, so a test spells out just the leading fields it needs. A later field
// needs the ones before it: an LMP car in its stop is {"12", true, 100000, 0, "LMP"}.
struct PitLaneCarSetup
{
    const char* number;
    bool inPitLane = true;  // listed in PitLaneOrder, else out of its stop
    int32_t pitIn = 100000; // time of day the stop began (0: none)
    int32_t pitOut = 0;     // time of day it ended (0: still in the lane)
    // Not checked against the class table: "Safety" is used below although the table has just GT
    // and LMP.
    const char* className = "GT";
    // False leaves PitLaneTimes empty, while the car can still stand in PitLaneOrder; pitIn then
    // reaches the model through the telemetry alone.
    bool stopRecord = true;
};

// A race on a track "SF", "PI", "PO" that started at time of day 0; the cars in the pit lane are
// listed in PitLaneOrder, every car in MainOrder; classes GT and LMP.
struct PitLaneField
{
    RaceModel model;
    PitLaneBoard board;
    ResultsGrid grid;
    PitLaneTimes times;

    // The order of the list is the running order: it sets both the Position of the cars and their
    // place in MainOrder. The run type is "R" unless a test passes another, and finished stops are
    // listed for "R" but not for "P".
    explicit PitLaneField(std::initializer_list<PitLaneCarSetup> cars, const char* runType = "R")
    {
        for (const char* name : {"SF", "PI", "PO"}) {
            TTimeLine line;
            line.Name = QString::fromLatin1(name);
            model.TrackModel.TimeLines.append(line);
        }
        model.PitInLineName = QStringLiteral("PI");
        model.PitOutLineName = QStringLiteral("PO");
        for (const char* name : {"GT", "LMP"}) {
            TClassLeader leader;
            leader.ClassName = QString::fromLatin1(name);
            model.ClassTable.append(leader);
        }
        // Both orders get an empty entry at index 0, as cars are read from index 1 on.
        model.PitLaneOrder.append(TScoreboard{});
        model.MainOrder.append(TScoreboard{});
        int slot = 1;
        for (const PitLaneCarSetup& setup : cars) {
            TCompetitorInfo car;
            car.Number = QString::fromLatin1(setup.number);
            car.Status = setup.inPitLane ? QStringLiteral("In Pit") : QStringLiteral("Active");
            car.ClassName = QString::fromLatin1(setup.className);
            car.Position = slot++;
            car.Laps = 10;
            // The same gap for every car, so a sum of gaps tells how many cars went into it.
            car.GapOnTrack = 500;
            car.DriverName = QStringLiteral("Ann Lee");
            car.Telemetry.LastLine = setup.inPitLane ? QStringLiteral("PI") : QStringLiteral("SF");
            // The same number as the stop's EntryTime below. With a start at time of day 0 the two
            // agree; a test that moves the start can tell which one was used.
            car.Telemetry.LineElapsed = setup.pitIn;
            if (setup.stopRecord) {
                TSectionTimes stop;
                stop.EntryTime = setup.pitIn;
                stop.ExitTime = setup.pitOut;
                stop.TrackStatus = QStringLiteral("G");
                car.PitLaneTimes.append(stop);
            }
            model.CompetitorList.append(car);
            TScoreboard entry;
            // Taken after the append, so size - 1 is the index of the car just added.
            entry.CompetitorIndex = int32_t(model.CompetitorList.size() - 1);
            if (setup.inPitLane)
                model.PitLaneOrder.append(entry);
            model.MainOrder.append(entry);
        }
        model.CurrentSession.RunType = QString::fromLatin1(runType);
        model.CurrentSession.TrackStatus = QStringLiteral("G");
        // With divisor 1 the times count thousandths of a second, and three digits show them all:
        // 28500 becomes "28.500".
        model.CurrentSession.TimeDivisor = 1;
        model.CurrentSession.TimeDigits = 3;
        // In whole seconds, unlike the stop times: 125 is 25 s after the default pit-in of 100000.
        model.CurrentSession.ElapsedSeconds = 125;
        PointViews(model);
        // The answer has three cases: true for a checked class, false for an unchecked one, and an
        // empty optional for a class that has no item. Here each class counts as checked.
        board.Checks.classItem = [](const QString&) { return std::optional<bool>(true); };
        QStringList titles = PitLaneDefaultTitles();
        grid.SetTitles(titles);
    }

    // Gives a reference into the model's list, so a test can edit the car in place; it must not be
    // kept across an append to that list. An unknown number throws, so a mistyped one fails the
    // test instead of changing nothing.
    TCompetitorInfo& car(const char* number)
    {
        for (TCompetitorInfo& c : model.CompetitorList)
            if (c.Number == QLatin1String(number))
                return c;
        throw std::runtime_error("no such car");
    }

    // Rebuilds the rows on each call and then reads them, without touching the grid. The check is
    // an EXPECT because the ASSERT macros return without a value and cannot be used in a function
    // that returns one.
    QStringList Numbers()
    {
        EXPECT_TRUE(board.BuildRows(model));
        QStringList numbers;
        for (qsizetype i = 1; i < board.DisplayOrder.size(); ++i)
            numbers.append(board.DisplayOrder[i].Number);
        return numbers;
    }

    // Finds the column by its exact title at each call, so it still works after the titles were
    // changed. Row 1 is the first car.
    QString Cell(const char* title, int row) const
    {
        return grid.Cell(grid.FindExactTitle(QString::fromLatin1(title)), row);
    }

    // The whole path from the model through the rows to the grid cells and the caption.
    void Refresh() { board.BuildPitLaneRows(model, grid, times); }
};

} // namespace

TEST(PitLaneRows, ListsTheCarsTheirStopsAndFiltersAllow)
{
    // Each case changes a fresh field, so no filter carries over into the next one.
    struct Case
    {
        const char* name;
        std::function<void(PitLaneField&)> setUp;
        QStringList listed;
    };
    const QList<Case> cases = {
        {"a car without a stop record is not listed", [](PitLaneField&) {}, {"1", "7", "12"}},
        {"team cars only: 7,12 lists 12, not 1",
         [](PitLaneField& f) {
             f.board.Checks.ShowAllCars = false;
             f.model.TeamCars = QStringLiteral("7,12");
         },
         {"7", "12"}},
        {"no classes: no pit-lane car", [](PitLaneField& f) { f.model.ClassTable.clear(); }, {}},
        {"an unchecked class drops its cars",
         [](PitLaneField& f) {
             f.board.Checks.classItem = [](const QString& c) { return std::optional<bool>(c != "LMP"); };
         },
         {"1", "7"}},
        {"other classes excluded: the team car's class",
         [](PitLaneField& f) {
             f.board.Checks.ExcludeOtherClasses = true;
             f.model.ReferenceCompetitor.ClassName = QStringLiteral("LMP");
         },
         {"12"}},
        {"a hidden car is passed over",
         [](PitLaneField& f) { f.board.HiddenCars.append(QStringLiteral("7")); },
         {"1", "12"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Five cars with one trait each: "4" is in the lane without a stop record, "12" is the one
        // LMP car, and "3" is out of the lane with a stop that has no end. So "3" and "4" are
        // missing from every expected list, and "1", "7" and "12" remain for the filters to work
        // on.
        PitLaneField f({{"1", true, 100000},
                        {"4", true, 100000, 0, "GT", false},
                        {"7", true, 100000},
                        {"12", true, 100000, 0, "LMP"},
                        {"3", false, 50000, 0}});
        c.setUp(f);
        EXPECT_EQ(f.Numbers(), c.listed);
    }
}

TEST(PitLaneRows, FinishedStopsOnlyInRacesAndSafetyCarsWithoutClassFilter)
{
    // Returns a new field that the caller owns; both callers put it into a unique_ptr at once.
    const auto field = [](const char* runType) {
        return new PitLaneField({{"7", true, 100000},
                                 {"3", false, 50000, 80000},
                                 {"SC", false, 40000, 60000, "Safety"},
                                 {"E1", false, 40000, 70000, "Safety"},
                                 {"5", false, 50000, 0}},
                                runType);
    };
    std::unique_ptr<PitLaneField> practice(field("P"));
    // In a run of type "P" just the car in the lane is left, though three others have a finished
    // stop.
    EXPECT_EQ(practice->Numbers(), QStringList({"7"}));

    std::unique_ptr<PitLaneField> race(field("R"));
    // Answers false for "Safety", and yet "SC" and "E1" are expected below: the class filter does
    // not reach the safety cars.
    race->board.Checks.classItem = [](const QString& c) { return std::optional<bool>(c == "GT"); };
    // In running order after the pit lane; "5" has no pit-out mark, the safety cars no class item.
    EXPECT_EQ(race->Numbers(), QStringList({"7", "3", "SC", "E1"}));
    // Turns off the finished stops as a group, so the safety cars go together with car "3".
    race->board.Checks.ShowLastStops = false;
    EXPECT_EQ(race->Numbers(), QStringList({"7"}));
}

TEST(PitLaneRows, ExcludedClassesCarryTheirGapsToTheNextListedCar)
{
    PitLaneField f({{"7", true, 100000, 0, "LMP"}, {"8", true, 100000, 0, "LMP"}, {"9", true, 100000}});
    f.board.Checks.ExcludeOtherClasses = true;
    f.model.ReferenceCompetitor.ClassName = QStringLiteral("GT");
    ASSERT_EQ(f.Numbers(), QStringList({"9"}));
    // The gaps of the two cars left out are added to the next one's own: 500 + 500 + 500 = 1500.
    // Without this the gap would seem to reach to a car that is not on the board.
    EXPECT_EQ(f.board.DisplayOrder[1].Gap, 1500);
}

// An empty answer means the class has no item yet. The board then asks for the items to be
// rebuilt, once for this one car, and leaves the car out as the answer is still empty afterwards.
TEST(PitLaneRows, AClassWithoutItemRebuildsTheClassItems)
{
    PitLaneField f({{"7", true, 100000}});
    int rebuilt = 0;
    f.board.rebuildClassItems = [&] { ++rebuilt; };
    f.board.Checks.classItem = [](const QString&) { return std::optional<bool>(); };
    EXPECT_TRUE(f.Numbers().isEmpty());
    EXPECT_EQ(rebuilt, 1);
}

// With one car, 0 is the single valid index. The entries lie below the list (-3) and beyond its
// end (99 and 42), in both orders, and must neither be read nor listed.
TEST(PitLaneRows, InvalidIndexesArePassedOver)
{
    PitLaneField f({{"7", true, 100000}});
    f.model.PitLaneOrder.append(TScoreboard{-3, 0});
    f.model.PitLaneOrder.append(TScoreboard{99, 0});
    f.model.MainOrder.append(TScoreboard{42, 0});
    EXPECT_EQ(f.Numbers(), QStringList({"7"}));
}

TEST(PitLaneRows, PitInFromTheDateTimeOrTheTimeOfDay)
{
    PitLaneField f({{"7", true, 100000}, {"3", false, 30000, 60000}});
    // Moves the start away from 0 so that the two sources differ. A time of day loses the start,
    // 30000 - 10000 = 20000 and 60000 - 10000 = 50000, while the last line's time already counts
    // from the start and stays 100000.
    f.model.CurrentSession.StartTimeOfDay = 10000;
    f.Numbers();
    // Stops the test here if a row is missing, since the lines below index the rows directly.
    ASSERT_EQ(f.board.DisplayOrder.size(), 3);
    // The car in the lane without date-times takes its last line's time.
    EXPECT_EQ(f.board.DisplayOrder[1].PitInElapsed, 100000);
    EXPECT_EQ(f.board.DisplayOrder[1].PitOutElapsed, 0);
    // The finished stop from its times of day.
    EXPECT_EQ(f.board.DisplayOrder[2].PitInElapsed, 20000);
    EXPECT_EQ(f.board.DisplayOrder[2].PitOutElapsed, 50000);

    // With date-times, from the session start.
    f.model.CurrentSession.StartDateTime = 46000.5;
    f.car("7").PitLaneTimes.last().EntryDateTime = 46000.5 + 90.0 / 86400.0;
    f.car("3").PitLaneTimes.last().EntryDateTime = 46000.5 + 12.0 / 86400.0;
    f.car("3").PitLaneTimes.last().ExitDateTime = 46000.5 + 40.0 / 86400.0;
    f.Numbers();
    EXPECT_NEAR(f.board.DisplayOrder[1].PitInElapsed, 90000, 1);
    EXPECT_NEAR(f.board.DisplayOrder[2].PitInElapsed, 12000, 1);
    EXPECT_NEAR(f.board.DisplayOrder[2].PitOutElapsed, 40000, 1);
}

// The earliest pit-in comes first: 70000, 80000, then the two at 90000. Cars "7" and "9" tie and
// keep their running order, which takes a stable sort.
TEST(PitLaneRows, SortByPitInTimeKeepsEqualRowsInRunningOrder)
{
    PitLaneField f({{"7", true, 90000}, {"8", true, 80000}, {"9", true, 90000}, {"10", true, 70000}});
    f.board.Checks.SortByPitInTime = true;
    EXPECT_EQ(f.Numbers(), QStringList({"10", "8", "7", "9"}));
}

// For a running stop the time in the lane is the session time less the pit-in, in whole seconds:
// 125 - 100 = 25, which leaves 30 - 25 = 5. A finished stop is exact to the thousandth: 58500 -
// 30000 = 28500, which leaves 1500.
TEST(PitLaneFill, CountDownOfARunningAndAFinishedStop)
{
    PitLaneField f({{"7", true, 100000}, {"3", false, 30000, 58500}});
    f.times.MinimumRequiredTime = 30000;
    f.model.CurrentSession.ElapsedSeconds = 125; // 25 s into the stop of car 7
    f.Refresh();
    EXPECT_EQ(f.Cell("PitLane", 1), "25");
    EXPECT_EQ(f.Cell("CountDown", 1), "5");
    EXPECT_EQ(f.Cell("PitLane", 2), "28.500");
    EXPECT_EQ(f.Cell("CountDown", 2), "1.500");
    // Now 32 s into the stop, 2 s over the minimum: the countdown goes below zero and does not
    // stop at 0.
    f.model.CurrentSession.ElapsedSeconds = 132;
    f.Refresh();
    EXPECT_EQ(f.Cell("CountDown", 1), "-2");
}

// The cases sit on both sides of each limit. With a threshold of 1000 a gap below it gets "R", one
// from 1000 to 1999 gets "Y", and from 2000 on the gap stands bare. A gap of 0 is below the
// threshold too but gets no mark.
TEST(PitLaneFill, GapMarksFollowTheThreshold)
{
    struct Case
    {
        int32_t gap;
        const char* text;
    };
    for (const Case& c :
         {Case{999, "R0.999"}, Case{1000, "Y1.000"}, Case{1999, "Y1.999"}, Case{2000, "2.000"}, Case{0, "0.000"}}) {
        SCOPED_TRACE(c.gap);
        PitLaneField f({{"7", true, 100000}});
        f.board.GapThreshold = 1000;
        f.car("7").GapOnTrack = c.gap;
        f.Refresh();
        EXPECT_EQ(f.Cell("Gap", 1), c.text);
    }
}

TEST(PitLaneFill, PauseMarksTheCaptionOnceAndKeepsTheGrid)
{
    PitLaneField f({{"7", true, 100000}});
    f.Refresh();
    f.board.Checks.Pause = true;
    // The new number shows whether the grid was filled during the pause: it has to stay "P7" until
    // the pause ends. The second Refresh would show a caption that gets its prefix twice.
    f.car("7").Number = QStringLiteral("8");
    f.Refresh();
    f.Refresh();
    EXPECT_EQ(f.board.Caption, "PAUSED - Pit Lane Monitor");
    EXPECT_EQ(f.Cell("Nr", 1), "P7");
    f.board.Checks.Pause = false;
    f.Refresh();
    EXPECT_EQ(f.board.Caption, "Pit Lane Monitor");
    EXPECT_EQ(f.Cell("Nr", 1), "P8");
}

TEST(PitLaneFreeze, TakenOnlyUnderYellowAndDroppedWhenTheLineIsGone)
{
    PitLaneField f({{"7", true, 100000}});
    LineChartLapList laps(1);
    LineChartLine line;
    line.TimeLine = QStringLiteral("SF");
    for (const char* number : {"7", "3"}) {
        TCrossingInfo x;
        x.Number = QString::fromLatin1(number);
        // The caption below reads "Lap 5" for crossings that carry lap 4.
        x.Lap = 4;
        x.CrossingStatus = QStringLiteral("T");
        line.Crossings.append(x);
    }
    laps[0].Lines.append(line);
    // The board keeps a pointer to this list, so clearing the list further down is seen by the
    // next Tick.
    f.board.LineChartLaps = &laps;
    // Set to 0 so that the 1000 expected later can only have been written by Tick.
    f.board.TimerInterval = 0;
    // A new monitor is not frozen; a freeze in force at the first line of the first lap group.
    f.board.Tick(f.model, f.grid, f.times);
    EXPECT_EQ(f.board.Caption, "Pit Lane Monitor");
    f.board.FreezeLap = 0;
    f.board.FreezeLine = 0;
    f.board.TimerInterval = 0;

    f.board.Tick(f.model, f.grid, f.times);
    // A size of 1 is the entry at index 0 alone.
    EXPECT_EQ(f.board.FrozenOrder.size(), 1); // under green: no rows
    EXPECT_EQ(f.board.TimerInterval, 1000);

    f.model.CurrentSession.TrackStatus = QStringLiteral("Y");
    f.board.Tick(f.model, f.grid, f.times);
    // The entry at index 0 and the two crossings. Car "3" is not in the model, so the frozen rows
    // come from the crossings and not from the competitor list.
    ASSERT_EQ(f.board.FrozenOrder.size(), 3);
    EXPECT_EQ(f.board.FrozenOrder[2].Number, "3");
    EXPECT_EQ(f.Cell("Nr", 1), "*P7"); // on track at the freeze, in the pit lane now
    EXPECT_TRUE(f.board.Caption.startsWith("Freeze @ Lap 5 Line:SF at: "));

    // The frozen line no longer exists, so the freeze has nothing to point to; -1 in both fields
    // means that no freeze is in force.
    laps.clear();
    f.board.Tick(f.model, f.grid, f.times);
    EXPECT_EQ(f.board.FreezeLap, -1);
    EXPECT_EQ(f.board.FreezeLine, -1);
}

TEST(PitLaneFreeze, HideCarLeavesTheFrozenOrderAndUndoBringsItBack)
{
    PitLaneField f({{"7", true, 100000}});
    // The frozen order is written by hand, in place of a freeze taken by Tick: index 0 is no car,
    // then "3" and "7".
    f.board.FrozenOrder.resize(3);
    f.board.FrozenOrder[1].Number = QStringLiteral("3");
    f.board.FrozenOrder[2].Number = QStringLiteral("7");
    f.car("7").Status = QStringLiteral("Active");
    EXPECT_EQ(f.board.CarAt(QStringLiteral("Nr-"), 2), "7");
    // A row past the end gives an empty text instead of reading beyond the list.
    EXPECT_EQ(f.board.CarAt(QStringLiteral("Nr-"), 3), "");
    // Hiding works in three places: the car's row leaves the frozen order, its status is put in
    // brackets, and the next build of the rows passes it over.
    f.board.HideCar(f.model, QStringLiteral("7"));
    EXPECT_EQ(f.board.FrozenOrder.size(), 2);
    EXPECT_EQ(f.car("7").Status, "(Active)");
    EXPECT_TRUE(f.Numbers().isEmpty());
    // Undo does not put the row back into the frozen order: it empties that order and makes the
    // car eligible for the normal rows again.
    f.board.Undo();
    EXPECT_TRUE(f.board.FrozenOrder.isEmpty());
    EXPECT_EQ(f.Numbers(), QStringList({"7"}));
}

TEST(PitLaneRows, GeneratedRaceListsEveryFinishedStopInRunningOrder)
{
    RaceModel model;
    ModelBuildParams params;
    params.cars = 8;
    params.laps = 12;
    BuildRaceModel(model, params);
    PointViews(model);
    PitLaneBoard board;
    board.Checks.classItem = [](const QString&) { return std::optional<bool>(true); };
    ASSERT_TRUE(board.BuildRows(model));
    // Worked out from the same model instead of fixed numbers, so it follows the generator. A car
    // counts if its last stop has both an entry and an exit, and MainOrder gives the sequence.
    QStringList expected;
    for (qsizetype j = 1; j < model.MainOrder.size(); ++j) {
        const TCompetitorInfo& car = model.CompetitorList[model.MainOrder[j].CompetitorIndex];
        if (!car.PitLaneTimes.isEmpty() && car.PitLaneTimes.last().EntryTime > 0 &&
            car.PitLaneTimes.last().ExitTime > 0)
            expected.append(car.Number);
    }
    // Two empty lists would compare equal and prove nothing.
    ASSERT_FALSE(expected.isEmpty());
    QStringList listed;
    for (qsizetype i = 1; i < board.DisplayOrder.size(); ++i) {
        listed.append(board.DisplayOrder[i].Number);
        EXPECT_GT(board.DisplayOrder[i].PitOutElapsed, board.DisplayOrder[i].PitInElapsed);
    }
    EXPECT_EQ(listed, expected);
}

// The second argument scales the result: "1:05.5" is 65.5 s, or 65500 thousandths, and with a
// divisor of 10 it becomes 655000. Empty text reads as 0, which the pit time prompt uses to turn
// the countdown off, whereas "soon" gives no time.
TEST(PitLaneTimesAnswer, ReadsTimesAndRefusesText)
{
    EXPECT_EQ(ParsePitLaneTime(QStringLiteral("30"), 1), 30000);
    EXPECT_EQ(ParsePitLaneTime(QStringLiteral("1:05.5"), 10), 655000);
    EXPECT_EQ(ParsePitLaneTime(QString(), 1), 0);
    EXPECT_FALSE(ParsePitLaneTime(QStringLiteral("soon"), 1));
    EXPECT_EQ(PitLaneTimeText(30000, 1), "30.000");
}

TEST(PitLaneStyle, CountDownMarkersAndSafetyCarColours)
{
    PitLaneField f({{"7", true, 100000}, {"8", true, 100000}, {"SC", true, 100000}, {"9", true, 100000}});
    f.Refresh();
    PitLanePaintState state;
    // The minimum switches the markers on, and the time from box to pit-out sets the limit between
    // them: 5 s left is within 8000 and yellow, 12 s is more and red, and a value below zero is
    // lime.
    state.Times.MinimumRequiredTime = 30000;
    state.Times.PitBoxToPitOutTime = 8000;
    state.Settings.RowsToShade = 2;
    const int countDown = f.grid.FindExactTitle(QStringLiteral("CountDown"));
    const int line = f.grid.FindExactTitle(QStringLiteral("Line"));
    // Writes the text first, because the marker is read from the cell's text and not from the
    // stop. The state is captured by reference, so later changes to it take effect here.
    const auto background = [&](int column, int row, const QString& text) {
        f.grid.SetCell(column, row, text);
        return uint32_t(PitLaneCellStyle(f.model, f.board, f.grid, state, column, row).Background);
    };
    EXPECT_EQ(background(countDown, 1, QStringLiteral("5")), gridstyle::Yellow);
    EXPECT_EQ(background(countDown, 1, QStringLiteral("12")), gridstyle::Red);
    EXPECT_EQ(background(countDown, 1, QStringLiteral("-2")), gridstyle::Lime);
    state.Times.MinimumRequiredTime = 0;
    EXPECT_EQ(background(countDown, 1, QStringLiteral("5")), gridstyle::White);

    // "*P" red with a blue frame and the value alone; "P" alone white with the frame; "Line" keeps its
    // "P". (In "Nr" the class colour of the row's "CLS" cell comes after the markers.)
    const int elapsed = f.grid.FindExactTitle(QStringLiteral("Elapsed"));
    f.grid.SetCell(elapsed, 1, QStringLiteral("*P7"));
    GridCellStyle style = PitLaneCellStyle(f.model, f.board, f.grid, state, elapsed, 1);
    EXPECT_EQ(uint32_t(style.Background), gridstyle::Red);
    // The style carries its own text: the marks are cut from what is painted while the cell keeps
    // "*P7".
    EXPECT_EQ(style.Text, "7");
    EXPECT_GE(style.Frame, 0);
    f.grid.SetCell(elapsed, 1, QStringLiteral("P7"));
    style = PitLaneCellStyle(f.model, f.board, f.grid, state, elapsed, 1);
    EXPECT_EQ(uint32_t(style.Background), gridstyle::White);
    EXPECT_GE(style.Frame, 0);
    f.grid.SetCell(line, 1, QStringLiteral("PPI"));
    style = PitLaneCellStyle(f.model, f.board, f.grid, state, line, 1);
    EXPECT_EQ(style.Text, "PPI");
    EXPECT_GE(style.Frame, 0);

    // The safety car red on yellow in every column; the second band of two rows darkened.
    style = PitLaneCellStyle(f.model, f.board, f.grid, state, line, 3);
    EXPECT_EQ(uint32_t(style.Background), gridstyle::Red);
    EXPECT_EQ(uint32_t(style.TextColour), gridstyle::Yellow);
    EXPECT_EQ(uint32_t(PitLaneCellStyle(f.model, f.board, f.grid, state, line, 4).Background),
              DarkenColour(gridstyle::White, 25));
    EXPECT_EQ(uint32_t(PitLaneCellStyle(f.model, f.board, f.grid, state, line, 2).Background), gridstyle::White);
}

TEST(PitLaneStyle, PitInUnderYellowAndTheTeamClassLeadLapUnderCaution)
{
    PitLaneField f({{"7", true, 100000}, {"8", true, 100000, 0, "LMP"}});
    // The status stored with the stop itself; the session stays at "G", so the yellow can come
    // from nowhere else.
    f.car("7").PitLaneTimes.last().TrackStatus = QStringLiteral("Y");
    f.grid.SetTitles(f.grid.Titles() << QStringLiteral("LSP"));
    f.Refresh();
    PitLanePaintState state;
    // Without bands an unmarked cell is plain white in every row.
    state.ShadedRows = false;
    state.TeamClass = QStringLiteral("GT");
    const auto background = [&](const char* title, int row) {
        return uint32_t(
            PitLaneCellStyle(f.model, f.board, f.grid, state, f.grid.FindExactTitle(QString::fromLatin1(title)), row)
                .Background);
    };
    EXPECT_EQ(background("PitIn", 1), gridstyle::Yellow);
    EXPECT_EQ(background("PitIn", 2), gridstyle::White);
    EXPECT_EQ(background("LSP", 1), gridstyle::White);
    // No Refresh follows: the style takes the session's status from the model at the moment it is
    // asked.
    f.model.CurrentSession.TrackStatus = QStringLiteral("Y");
    EXPECT_EQ(background("LSP", 1), gridstyle::Lime);
    EXPECT_EQ(background("LSP", 2), gridstyle::White); // another class than the team car's
}

TEST(PitLaneStyle, ClassLeadersTakeTheirClassColourOrAquaWithoutAClassColumn)
{
    PitLaneField f({{"7", true, 100000}, {"8", true, 100000, 0, "LMP"}});
    f.Refresh();
    ASSERT_EQ(f.board.DisplayOrder.size(), 3);
    // Set after the Refresh and not followed by another, which would build the rows anew.
    f.board.DisplayOrder[1].ClassPosition = 1;
    f.board.DisplayOrder[2].ClassPosition = 2;
    PitLanePaintState state;
    state.ShadedRows = false;
    state.classColour = [](const QString& name) { return name == QLatin1String("GT") ? 0x123456 : 0x654321; };
    const auto background = [&](const char* title, int row) {
        return uint32_t(
            PitLaneCellStyle(f.model, f.board, f.grid, state, f.grid.FindExactTitle(QString::fromLatin1(title)), row)
                .Background);
    };
    const int cls = f.grid.FindExactTitle(QStringLiteral("CLS"));
    ASSERT_GT(cls, 0);
    // Trimmed because the lookup needs the bare class name.
    const uint32_t first = uint32_t(state.classColour(f.grid.Cell(cls, 1).trimmed()));
    const uint32_t second = uint32_t(state.classColour(f.grid.Cell(cls, 2).trimmed()));
    // Equal colours would let the checks below pass with the wrong class.
    ASSERT_NE(first, second);
    // A class leader's row in its class colour; another car's only in "Nr", "PIC" and "CLS".
    EXPECT_EQ(background("Line", 1), first);
    EXPECT_EQ(background("Line", 2), gridstyle::White);
    for (const char* title : {"Nr", "PIC", "CLS"})
        EXPECT_EQ(background(title, 2), second) << title;
    // Without a "CLS" column the leader's row is aqua and the class columns keep the row's colour.
    QStringList titles = f.grid.Titles();
    // Columns are found by title, so a new name is enough to make "CLS" disappear for the style.
    titles[cls] = QStringLiteral("Class");
    f.grid.SetTitles(titles);
    EXPECT_EQ(background("Line", 1), gridstyle::Aqua);
    EXPECT_EQ(background("PIC", 2), gridstyle::White);
}
