/*
 * Checks the rows, captions and timer interval that RunningOrderBoard leaves after a freeze, a
 * start grid, a restart, an undo or a hidden car. FreezeField supplies six cars and a board wired
 * to its own lap list; FreezeLine and AddLap build the crossings whose order, times and flags
 * decide the outcome. A test sets the switches in Checks first and then calls the board's command,
 * because the result depends on them. FrozenOrder, DisplayOrder and BlendLineOrder count their
 * rows from 1, with slot 0 as a filler. Lap and line indexes count from 0, and -1 means that none
 * is set.
 */
#include "reports/live/core/linechartlaps.h"
#include "reports/live/core/runningorderboard.h"

#include "model/racemodel.h"

#include <gtest/gtest.h>

namespace {

// One car's crossing of a timing line. The defaults describe an ordinary green crossing, so a test
// spells out only what matters to it; a crossing status of "P" is what later gives the row its pit
// suffix.
struct FreezeCrossing
{
    const char* number;
    int64_t elapsed;
    const char* trackStatus = "G";
    const char* crossingStatus = "T";
    int32_t gap = 500;
};

// Builds a timing line whose crossings keep the order of the list, not of their times. That order
// becomes the row order, so callers must list the cars as they crossed.
LineChartLine FreezeLine(const char* name, std::initializer_list<FreezeCrossing> crossings, int32_t lap = 4)
{
    LineChartLine line;
    line.TimeLine = QString::fromLatin1(name);
    for (const FreezeCrossing& c : crossings) {
        TCrossingInfo crossing;
        crossing.Number = QString::fromLatin1(c.number);
        crossing.ElapsedTime = c.elapsed;
        crossing.TrackStatus = QString::fromLatin1(c.trackStatus);
        crossing.CrossingStatus = QString::fromLatin1(c.crossingStatus);
        crossing.GapOnTrack = c.gap;
        crossing.Lap = lap;
        line.Crossings.append(crossing);
    }
    // Reading element 0 of an empty list is not allowed, so without crossings FirstElapsed keeps
    // its default.
    if (!line.Crossings.isEmpty())
        line.FirstElapsed = line.Crossings[0].ElapsedTime;
    return line;
}

// Cars "1" to "6", all active; a race at 1000 s under `trackStatus` with the start/finish line at
// index 0 and the start line at index 1.
struct FreezeField
{
    RaceModel model;
    RunningOrderBoard board;
    // The board holds a pointer to this list, so laps added later are seen without further wiring.
    // A copied FreezeField would have a board that still reads the laps of the original.
    LineChartLapList laps;

    explicit FreezeField(const char* trackStatus = "Y")
    {
        for (int n = 1; n <= 6; ++n) {
            TCompetitorInfo car;
            car.Number = QString::number(n);
            car.Status = QStringLiteral("Active");
            // Odd cars get 1 and even cars 0, so the "Freeze Field" test meets cars with and
            // without a lap highlight.
            car.ClassDiffInLaps = n % 2;
            model.CompetitorList.append(car);
        }
        // Slot 0 is a filler: places on track count from 1, so car "1" (index 0 in CompetitorList)
        // stands in slot 1.
        model.LeaderTrackOrder.append(TScoreboard{});
        for (int32_t i = 0; i < 6; ++i) {
            TScoreboard entry;
            entry.CompetitorIndex = i;
            model.LeaderTrackOrder.append(entry);
        }
        model.CurrentSession.RunType = QStringLiteral("R");
        model.CurrentSession.TrackStatus = QString::fromLatin1(trackStatus);
        model.CurrentSession.TimeDivisor = 1;
        model.CurrentSession.ElapsedSeconds = 1000;
        // These two indexes must match the order in which AddLap appends its lines, SF first and
        // ST second. Otherwise the start grid and the restart would be read from the wrong line.
        model.TrackModel.SFLineIndex = 0;
        model.TrackModel.StartLineIndex = 1;
        PointViews(model);
        board.LineChartLaps = &laps;
    }

    // A lap group whose start/finish line (0) and start line (1) start under the given flags.
    void AddLap(const char* sfStatus, const char* startStatus, int32_t lap)
    {
        LineChartGroup group;
        // Car 1 leads at this line and car 2 at the next, so the row order alone tells which of
        // the two lines the board has read.
        group.Lines.append(FreezeLine("SF", {{"1", 100000 * lap, sfStatus}, {"2", 100000 * lap + 900, sfStatus}}, lap));
        // For lap 2 car 2 crosses at 200050 and car 1 at 200700, which is the gap of 650 that the
        // start grid test expects.
        group.Lines.append(
            FreezeLine("ST", {{"2", 100000 * lap + 50, startStatus}, {"1", 100000 * lap + 700, startStatus}}, lap));
        laps.append(group);
    }

    // Leaves out slot 0, so an order without elements and one with only the filler both give an
    // empty list. Tests that care about the difference look at the size as well.
    static QStringList Numbers(const TRunningOrderArray& order)
    {
        QStringList numbers;
        for (qsizetype i = 1; i < order.size(); ++i)
            numbers.append(order[i].Number);
        return numbers;
    }
};

} // namespace

TEST(RunningOrderFreeze, FrozenRowsCarryTheLineThePitSuffixAndPlacesAmongAllCrossings)
{
    FreezeField field;
    field.board.HiddenCars = {QStringLiteral("2")};
    // With HideInactive on, this status drops car 4 from the freeze, while car 5 in the pit keeps
    // its row.
    field.model.CompetitorList[3].Status = QStringLiteral("Off-Track");
    field.model.CompetitorList[4].Status = QStringLiteral("In Pit");
    field.board.Checks.HideInactive = true;
    field.board.Checks.StartGrid = true;
    field.board.Checks.BlendLine = true;
    // Crossing order is 1, 2, 4, 5, 3. Without hidden car 2 and inactive car 4 the rows are 1, 5,
    // 3, yet car 5 keeps place 4 and car 3 place 5.
    const LineChartLine line = FreezeLine(
        "T1",
        {{"1", 5000, "G", "T", 0}, {"2", 5400}, {"4", 5800}, {"5", 6100, "Y", "P", 700}, {"3", 6300, "G", "T", 200}});
    field.board.FreezeAtLap(field.model, line, 7000, 3, 2);
    const TRunningOrderArray& frozen = field.board.FrozenOrder;
    ASSERT_EQ(FreezeField::Numbers(frozen), (QStringList{"1", "5", "3"}));
    EXPECT_EQ(frozen[2].LastLine, QStringLiteral("T1P"));
    EXPECT_EQ(frozen[2].Status, QStringLiteral("P"));
    EXPECT_EQ(frozen[2].LineTrackStatus, QStringLiteral("Y"));
    EXPECT_EQ(frozen[2].Gap, 700);
    EXPECT_EQ(frozen[2].Position, 4); // its place among all crossings, hidden and inactive cars too
    EXPECT_EQ(frozen[3].LastLine, QStringLiteral("T1"));
    EXPECT_EQ(frozen[3].Position, 5);
    // A freeze ends the start grid and blend-line modes, both of which were switched on above.
    EXPECT_FALSE(field.board.Checks.StartGrid || field.board.Checks.BlendLine);
    EXPECT_EQ(field.board.FreezeLap, 3);
    EXPECT_EQ(field.board.FreezeLine, 2);
    EXPECT_EQ(field.board.HeldLap, -1);
    EXPECT_EQ(field.board.TimerInterval, 1000);
    // The crossings carry lap 4 and the caption shows one more. The time comes from the 7000
    // passed in, not from a crossing.
    EXPECT_EQ(field.board.Caption, QStringLiteral("Freeze @ Lap 5 Line:T1 at: 7.0000"));

    // A line of hidden cars only: no rows, the caption without a lap.
    field.board.HiddenCars = {QStringLiteral("1"), QStringLiteral("2")};
    field.board.FreezeAtLap(field.model, FreezeLine("T2", {{"1", 5000}, {"2", 5100}}), 7000, 3, 3);
    // Only the filler in slot 0 is left; the freeze itself was still taken.
    EXPECT_EQ(field.board.FrozenOrder.size(), 1);
    EXPECT_EQ(field.board.Caption, QStringLiteral("Freeze @ Line:T2 at: 7.0000"));
}

// A freeze is the window's own: a new board is not frozen, and the line chart's crossings that
// another window froze at do not freeze it at its refresh or its first show.
TEST(RunningOrderFreeze, ANewBoardIsNotFrozenUntilAFreezeIsTakenInIt)
{
    FreezeField field;
    // Without a freeze or frozen rows the caller's own colour comes back unchanged.
    EXPECT_EQ(field.board.ShownFixedColour(111), 111);
    field.AddLap("G", "G", 1);
    field.board.RefreshClick(field.model);
    EXPECT_EQ(field.board.FreezeLap, -1);
    // Accepts an order with no elements as well as one with only the filler, since both mean that
    // there are no frozen rows.
    EXPECT_LE(field.board.FrozenOrder.size(), 1);
    EXPECT_EQ(field.board.TimerInterval, 0);
    EXPECT_EQ(field.board.Caption, QStringLiteral("Running Order"));

    field.board.FreezeAtLap(field.model, field.laps[0].Lines[0], 0, 0, 0);
    EXPECT_EQ(field.board.FreezeLap, 0);
    EXPECT_EQ(FreezeField::Numbers(field.board.FrozenOrder), (QStringList{"1", "2"}));
    EXPECT_EQ(field.board.TimerInterval, 1000);
    EXPECT_EQ(field.board.ShownFixedColour(111), 12632256);

    // Clear Freeze keeps the rows, stops the timer; Refresh no longer re-freezes.
    field.board.ClearFreeze();
    EXPECT_EQ(field.board.FreezeLap, -1);
    EXPECT_EQ(field.board.TimerInterval, 0);
    EXPECT_EQ(field.board.Caption, QStringLiteral("Running Order"));
    // The line now holds car 3 alone, so a refresh that wrongly froze again would replace the rows
    // 1 and 2 checked below.
    field.laps[0].Lines[0] = FreezeLine("SF", {{"3", 100}});
    field.board.RefreshClick(field.model);
    EXPECT_EQ(FreezeField::Numbers(field.board.FrozenOrder), (QStringList{"1", "2"}));
    EXPECT_EQ(field.board.ShownFixedColour(111), 65535); // a frozen order without a freeze: yellow
    field.board.Checks.BlendLine = true;
    // The frozen rows are still there, so this shows that BlendLine goes before them in the choice
    // of colour.
    EXPECT_EQ(field.board.ShownFixedColour(111), 16776960);
}

TEST(RunningOrderFreeze, TheFreezeIsTakenAgainWhileItsLapAndLineExistAndDroppedWhenTheyVanish)
{
    FreezeField field;
    field.AddLap("G", "G", 1);
    field.AddLap("G", "G", 2);
    field.board.FreezeAtLap(field.model, field.laps[1].Lines[0], 0, 1, 0);
    // Adds a second crossing of car 2 to the frozen line. The new freeze does not merge it with
    // the first: the filler and three rows make a size of 4.
    field.laps[1].Lines[0].Crossings.append(field.laps[0].Lines[1].Crossings[0]);
    field.board.Refreeze(field.model);
    EXPECT_EQ(field.board.FrozenOrder.size(), 4);
    // 16:40 is the session's 1000 seconds, so a repeated freeze shows the current time and not the
    // 0 given to the first one.
    EXPECT_EQ(field.board.Caption, QStringLiteral("Freeze @ Lap 3 Line:SF at: 16:40.0000"));

    // Only the groups 0 and 1 exist, so index 3 points past the end. Both indexes are then reset,
    // but the rows taken before stay.
    field.board.FreezeLap = 3;
    field.board.FreezeLine = 1;
    field.board.Refreeze(field.model);
    EXPECT_EQ(field.board.FreezeLap, -1);
    EXPECT_EQ(field.board.FreezeLine, -1);
    EXPECT_EQ(field.board.FrozenOrder.size(), 4);
}

TEST(RunningOrderFreeze, StartGridSkipsCautionStartsAndHoldsNoRowsUnderGreen)
{
    struct Case
    {
        const char* name;
        std::vector<const char*> startFlags; // first crossing's flag at the start line, per lap
        const char* trackStatus;
        int heldLap;
        QStringList rows;
    };
    // With the flags U, G, G the search passes index 0 and holds index 1. When the track is green
    // now, a lap is still found and held at index 0, but no rows are shown.
    const Case cases[] = {
        {"first lap under U skipped", {"U", "G", "G"}, "Y", 1, {"2", "1"}},
        {"all under U", {"U", "U"}, "Y", -1, {}},
        {"green now", {"G"}, "G", 0, {}},
        {"no laps", {}, "Y", -1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FreezeField field(c.trackStatus);
        int32_t lap = 1;
        for (const char* flag : c.startFlags)
            field.AddLap("G", flag, lap++);
        // Car 1 is the frozen leader, which gives the position change below something to count
        // from.
        field.board.FrozenOrder = {TRunningOrderDetail{}, TRunningOrderDetail{}};
        field.board.FrozenOrder[1].Number = QStringLiteral("1");
        field.board.Checks.StartGrid = true;
        field.board.StartGridOrder(field.model);
        EXPECT_EQ(field.board.HeldLap, c.heldLap);
        // The timer runs even when no lap was found.
        EXPECT_EQ(field.board.TimerInterval, 1000);
        if (c.heldLap >= 0) {
            EXPECT_EQ(FreezeField::Numbers(field.board.DisplayOrder), c.rows);
            EXPECT_TRUE(field.board.Caption.startsWith(QStringLiteral("Start of Race:ST at: ")));
        }
        if (!c.rows.isEmpty()) {
            // The gap is the time behind the first car at the line; the change against the frozen row.
            EXPECT_EQ(field.board.DisplayOrder[2].Gap, 650);
            // Car 1 was in frozen row 1 and is now in row 2: 2 - 1 = 1, so a positive change means
            // places lost.
            EXPECT_EQ(field.board.DisplayOrder[2].PositionChange, 1);
        }
    }
}

TEST(RunningOrderFreeze, TheRestartIsTheLapAfterTheLastCautionLapAndIsFoundOnlyOnceItExists)
{
    struct Case
    {
        const char* name;
        std::vector<const char*> sfFlags;
        int heldLap;
        const char* caption;
    };
    // The expected index is that of the last caution lap plus one. In the first case the caution
    // is at index 2, so index 3 is held; its crossings carry lap 4 and begin at 400000, shown as
    // 6:40. In the last case index 3 lies past the three laps: it is held for the moment, but the
    // caption reports no restart.
    const Case cases[] = {
        {"caution on lap 2", {"G", "G", "Y", "G", "G"}, 3, "Race Restart:SF on Lap 4 at 6:40.0000"},
        {"green back to lap 1", {"G", "G", "G", "G"}, -1, "Restart not found"},
        {"caution on the last lap", {"G", "Y", "Y"}, 3, "Restart not found"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FreezeField field;
        int32_t lap = 1;
        for (const char* flag : c.sfFlags)
            field.AddLap(flag, "G", lap++);
        field.board.Checks.Restart = true;
        field.board.RestartOrder(field.model);
        EXPECT_EQ(field.board.HeldLap, c.heldLap);
        EXPECT_EQ(field.board.Caption, QString::fromLatin1(c.caption));
        // The next build looks again: a held lap that does not exist yet is dropped.
        field.board.DropVanishedHeldOrder();
        if (QString::fromLatin1(c.caption) == QLatin1String("Restart not found")) {
            EXPECT_EQ(field.board.HeldLap, -1);
        }
    }
}

TEST(RunningOrderFreeze, HeldOrdersEndOnceTheirModeIsOff)
{
    FreezeField field;
    field.AddLap("G", "G", 1);
    field.AddLap("Y", "G", 2);
    field.AddLap("G", "G", 3);
    field.board.Checks.Restart = true;
    field.board.RestartOrder(field.model);
    ASSERT_EQ(field.board.HeldLap, 2);
    // The caution at index 1 makes index 2 the restart. That lap exists and the mode is on, so
    // this call must leave it held; only switching the mode off ends it.
    field.board.DropVanishedHeldOrder();
    EXPECT_EQ(field.board.HeldLap, 2);
    field.board.Checks.Restart = false;
    field.board.DropVanishedHeldOrder();
    EXPECT_EQ(field.board.HeldLap, -1);
}

TEST(RunningOrderFreeze, UndoGivesBackTheFrozenOrderBeforeEachChangeAndTheHiddenCars)
{
    const auto freezeOf = [](FreezeField& field) {
        field.board.FreezeAtLap(field.model, FreezeLine("T1", {{"1", 10}, {"2", 20}, {"3", 30}}), 0, 0, 0);
    };
    const std::pair<const char*, std::function<void(FreezeField&)>> changes[] = {
        {"Freeze Field", [](FreezeField& f) { f.board.ResetFreeze(f.model); }},
        {"a new freeze",
         [](FreezeField& f) {
             f.board.FreezeAtLap(f.model, FreezeLine("T2", {{"4", 10}}), 0, 1, 0);
         }},
        {"Start Grid",
         [](FreezeField& f) {
             f.board.Checks.StartGrid = true;
             f.board.ItemToggled(f.model, RunningOrderBoard::ToggledItem::StartGrid);
         }},
        {"Hide Car", [](FreezeField& f) { f.board.HideCar(f.model, QStringLiteral("2")); }},
    };
    for (const auto& [name, change] : changes) {
        SCOPED_TRACE(name);
        FreezeField field;
        freezeOf(field);
        // A copy, because the change that follows alters the board's own order.
        const TRunningOrderArray before = field.board.FrozenOrder;
        change(field);
        // Makes sure that the change really touched the frozen rows; otherwise the comparison
        // after Undo would pass without proving anything.
        EXPECT_NE(FreezeField::Numbers(field.board.FrozenOrder), FreezeField::Numbers(before));
        field.board.Undo();
        EXPECT_EQ(FreezeField::Numbers(field.board.FrozenOrder), FreezeField::Numbers(before));
        // Matters for "Hide Car": undoing it must bring back the row and also take car 2 off the
        // hidden list, or the next build would leave it out again.
        EXPECT_TRUE(field.board.HiddenCars.isEmpty());
    }
}

TEST(RunningOrderFreeze, FreezeFieldTakesEachCarsLapsDownNow)
{
    FreezeField field;
    field.board.ResetFreeze(field.model);
    for (const TCompetitorInfo& car : field.model.CompetitorList) {
        SCOPED_TRACE(car.Number.toStdString());
        EXPECT_EQ(car.ShownClassDiffInLaps, car.ClassDiffInLaps);
        EXPECT_EQ(car.LapHighlight, car.ClassDiffInLaps != 0);
    }
    // Here the order has no elements at all, not even the filler that a freeze without rows
    // leaves.
    EXPECT_TRUE(field.board.FrozenOrder.isEmpty());
    EXPECT_EQ(field.board.FreezeLap, -1);
}

TEST(RunningOrderHideCar, TheCarLeavesBothOrdersAndAnActiveStatusIsMarked)
{
    FreezeField field;
    field.board.FreezeAtLap(field.model, FreezeLine("T1", {{"1", 10}, {"2", 20}, {"3", 30}}), 0, 0, 0);
    field.board.BlendLineOrder = field.board.FrozenOrder;
    field.board.DisplayOrder = field.board.FrozenOrder;
    // "Nr" reads the shown order and "Nr-" the frozen one. A row of 0, a row past the end or an
    // unknown title gives an empty answer instead of an invalid access.
    EXPECT_EQ(field.board.CarAt(QStringLiteral("Nr"), 2), QStringLiteral("2"));
    EXPECT_EQ(field.board.CarAt(QStringLiteral("Nr-"), 3), QStringLiteral("3"));
    EXPECT_TRUE(field.board.CarAt(QStringLiteral("Nr"), 0).isEmpty());
    EXPECT_TRUE(field.board.CarAt(QStringLiteral("Nr"), 9).isEmpty());
    EXPECT_TRUE(field.board.CarAt(QStringLiteral("Nrx"), 1).isEmpty());
    // A safety car in row 1 moves the reference rows down by one.
    field.board.DisplayOrder[1].ClassName = QStringLiteral("Safety");
    EXPECT_EQ(field.board.CarAt(QStringLiteral("Nr-"), 3), QStringLiteral("2"));

    field.model.CompetitorList[2].Status = QStringLiteral("In Pit");
    // Car 6 is in neither order but is still hidden and marked. Car 3 is in the pit, so its status
    // stays without brackets.
    for (const char* number : {"2", "3", "6"})
        field.board.HideCar(field.model, QString::fromLatin1(number));
    EXPECT_EQ(FreezeField::Numbers(field.board.FrozenOrder), QStringList{"1"});
    EXPECT_EQ(FreezeField::Numbers(field.board.BlendLineOrder), QStringList{"1"});
    EXPECT_EQ(field.board.HiddenCars, (QStringList{"2", "3", "6"}));
    EXPECT_EQ(field.model.CompetitorList[1].Status, QStringLiteral("(Active)"));
    EXPECT_EQ(field.model.CompetitorList[2].Status, QStringLiteral("In Pit"));
    EXPECT_EQ(field.model.CompetitorList[5].Status, QStringLiteral("(Active)"));
}

TEST(RunningOrderCommands, SetLeaderHighlightGapAndTheCaptionsOfTheModes)
{
    FreezeField field;
    // The first of the five entries takes slot 0, so cars 1 to 4 stand in rows 1 to 4.
    for (const char* number : {"", "1", "2", "3", "4"}) {
        TRunningOrderDetail row;
        row.Number = QString::fromLatin1(number);
        field.board.BlendLineOrder.append(row);
    }
    EXPECT_TRUE(field.board.SetLeader(QStringLiteral(" 3 ")));
    // The blanks around the answer are ignored, and the order is rotated rather than one car
    // moved: 1, 2, 3, 4 becomes 3, 4, 1, 2.
    EXPECT_EQ(FreezeField::Numbers(field.board.BlendLineOrder), (QStringList{"3", "4", "1", "2"}));
    for (const char* unknown : {"9", "", "  "}) {
        EXPECT_FALSE(field.board.SetLeader(QString::fromLatin1(unknown)));
        EXPECT_EQ(FreezeField::Numbers(field.board.BlendLineOrder), (QStringList{"3", "4", "1", "2"}));
    }
    field.board.FrozenOrder = field.board.BlendLineOrder;
    EXPECT_EQ(field.board.LeaderProposal(QStringLiteral("Nr"), 2), QStringLiteral("4"));
    // Row 2 exists in the frozen order too, so it is the column that rules out a proposal here.
    EXPECT_TRUE(field.board.LeaderProposal(QStringLiteral("Nr-"), 2).isEmpty());
    EXPECT_TRUE(field.board.LeaderProposal(QStringLiteral("Gap"), 2).isEmpty());

    struct GapCase
    {
        const char* answer;
        int32_t divisor;
        bool taken;
        int32_t threshold;
    };
    // The threshold is the answer in seconds times 1000 times the divisor: 1.5 * 1000 * 10 =
    // 15000. A decimal comma is accepted, and 0 is a valid answer, unlike text that is no number.
    const GapCase gaps[] = {
        {"1.5", 10, true, 15000}, {"0", 1, true, 0}, {"2,25", 1, true, 2250}, {"fast", 1, false, 0}, {"", 1, false, 0},
    };
    for (const GapCase& g : gaps) {
        SCOPED_TRACE(g.answer);
        field.board.GapThreshold = 0;
        EXPECT_EQ(field.board.SetHighlightGap(QString::fromLatin1(g.answer), g.divisor), g.taken);
        EXPECT_EQ(field.board.GapThreshold, g.threshold);
    }
    field.board.GapThreshold = 15000;
    // The way back: 15000 / 10 / 1000 = 1.5, written with the three digits asked for.
    EXPECT_EQ(field.board.HighlightGapCaption(10, 3), QStringLiteral("Highlight Gap (1.500)"));

    // "Start Grid" with "Live Rank", no frozen order, floating, before the builder finds a lap.
    FreezeField modes;
    modes.model.CurrentSession.ElapsedSeconds = 0;
    PointViews(modes.model);
    modes.board.Checks.LiveRank = true;
    modes.board.Checks.StartGrid = true;
    modes.board.Checks.BlendLine = true;
    modes.board.ItemToggled(modes.model, RunningOrderBoard::ToggledItem::StartGrid);
    EXPECT_EQ(modes.board.Caption, QStringLiteral("Running Order (Live Rank) Start Grid"));
    // Switching the start grid on ends the blend-line mode, so the caption above does not mention
    // it.
    EXPECT_FALSE(modes.board.Checks.BlendLine);
    modes.board.Checks.LiveRank = false;
    modes.board.Checks.StartGrid = false;
    modes.board.Checks.Restart = true;
    modes.board.Checks.ExcludeOtherClasses = true;
    modes.board.ItemToggled(modes.model, RunningOrderBoard::ToggledItem::Restart);
    EXPECT_EQ(modes.board.Caption, QStringLiteral("ReStart - Exclude Other Classes"));
    // "BlendLine" switched on with an empty blend-line order starts it from the shown order.
    modes.board.Checks.Restart = false;
    modes.board.Checks.ExcludeOtherClasses = false;
    modes.board.Checks.BlendLine = true;
    // The filler and one row; the seeded blend-line order must therefore hold car 5 alone.
    modes.board.DisplayOrder = {TRunningOrderDetail{}, TRunningOrderDetail{}};
    modes.board.DisplayOrder[1].Number = QStringLiteral("5");
    modes.board.ItemToggled(modes.model, RunningOrderBoard::ToggledItem::BlendLine);
    EXPECT_EQ(modes.board.Caption, QStringLiteral("Running Order BlendLine included"));
    EXPECT_EQ(FreezeField::Numbers(modes.board.BlendLineOrder), QStringList{"5"});
    EXPECT_EQ(modes.board.WindowColour, 16711680);
}
