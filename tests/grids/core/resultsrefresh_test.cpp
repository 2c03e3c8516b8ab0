/*
 * Refreshes a results grid from a race model and checks which car ends in which row under the
 * different sort modes, and what the refresh leaves in its status lines. The fixture owns model,
 * grid and options and gives the refresh references to them, so a test changes these, calls
 * PointViews after changing the model's lists, and then calls UpdateScoreboard. Callbacks in the
 * hooks supply what lies outside the model, such as the feed state, the clock, the class filter
 * and the timing windows. Some results need two refreshes, because the first one only prepares the
 * ranks or unchecks a mode.
 */
#include "grids/core/resultsrefresh.h"

#include "model/racemodel.h"
#include "shared/optionset.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// A race model with cars "1" .. "n" in running order, all "Active", and a results grid.
class ResultsRefreshTest : public ::testing::Test
{
protected:
    // Unchecks the sort modes so that rows follow MainOrder unless a test picks a mode. The titles
    // contain no "imp", which would start the improvement table.
    void SetUp() override
    {
        grid_.SetTitles({"P", "Nr", "Name"});
        for (P p : {P::SortByQRankPlus, P::SortByNTR, P::SortByQRank, P::SortScoreboard})
            options_.setChecked(p, false);
        refresh_.hooks.setCaption = [this](const QString& text) { caption_ = text; };
    }

    // Can be called repeatedly: numbers and positions go on from the cars already there. MainOrder
    // gets a placeholder in slot 0 first, so the slot of a car equals its position.
    void AddCars(int n, const QString& className = {})
    {
        if (model_.MainOrder.isEmpty())
            model_.MainOrder.append(TScoreboard{});
        for (int i = 0; i < n; ++i) {
            TCompetitorInfo c;
            c.Number = c.ActiveNumber = QString::number(model_.CompetitorList.size() + 1);
            c.Status = QStringLiteral("Active");
            c.ClassName = className;
            c.Position = int(model_.CompetitorList.size()) + 1;
            c.StartPosition = c.Position;
            model_.CompetitorList.append(c);
            // The car is already in the list here, so its index is the size minus 1.
            model_.MainOrder.append(TScoreboard{int(model_.CompetitorList.size()) - 1, 0});
        }
        PointViews(model_);
    }

    // The car numbers of the rows 1 .. last ("-" for a blank row).
    QString Rows() const
    {
        // Starts at row 1 to leave out the titles. A negative RowCompetitor marks a row without a
        // car.
        QStringList rows;
        for (int row = 1; row < grid_.RowCount(); ++row) {
            const int c = refresh_.RowCompetitor(row);
            rows.append(c < 0 ? QStringLiteral("-") : model_.ViewCompetitors()[c].Number);
        }
        return rows.join(',');
    }

    using P = ProgramOption;
    RaceModel model_;
    ResultsGrid grid_;
    OptionSet options_;
    // Has to stay below the model, grid and options: members are constructed in the order of their
    // declaration, and this one is built from those three.
    ResultsRefresh refresh_{model_, grid_, options_};
    QString caption_;
};

} // namespace

TEST_F(ResultsRefreshTest, KeepsAtLeastFourDataRows)
{
    struct Case
    {
        int cars;
        int rowCount;
        const char* rows;
    };
    // The row count is the title row plus one row for each car, but at least 5: 3 cars still give
    // 5, with a blank last row, and 10 cars give 11.
    const Case cases[] = {{0, 5, "-,-,-,-"}, {3, 5, "1,2,3,-"}, {7, 11, "1,2,3,4,5,6,7,8,9,10"}};
    for (const Case& c : cases) {
        AddCars(c.cars); // 0, then 3, then 10 cars in all
        refresh_.UpdateScoreboard();
        EXPECT_EQ(grid_.RowCount(), c.rowCount) << c.cars;
        EXPECT_EQ(Rows(), c.rows) << c.cars;
    }
    // Fewer cars again: the grid shrinks and nothing of the old rows stays.
    model_.MainOrder.resize(3);
    PointViews(model_);
    refresh_.UpdateScoreboard();
    EXPECT_EQ(grid_.RowCount(), 5);
    EXPECT_EQ(Rows(), "1,2,-,-");
    // The last row held a car before the order shrank, so its cells must have been emptied.
    for (int column = 0; column < grid_.ColumnCount(); ++column)
        EXPECT_EQ(grid_.Cell(column, 4), "");
}

TEST_F(ResultsRefreshTest, PaceCarRowIsBlankUnlessAnotherCarHoldsItsPosition)
{
    AddCars(3);
    // A number "P1" is enough to make the car a pace car. Its row 2 stays blank and car "3" does
    // not move up.
    model_.CompetitorList[1].Number = QStringLiteral("P1");
    PointViews(model_);
    refresh_.UpdateScoreboard();
    EXPECT_EQ(Rows(), "1,-,3,-");

    // The pace car has no position, and car "4" holds position 2 without being in the order.
    AddCars(1);
    // Cuts the entry AddCars has just made for car "4", leaving the placeholder and three cars.
    // Slot 2 still names the pace car until the refresh finds car "4" at position 2.
    model_.MainOrder.resize(4);
    model_.CompetitorList[1].Position = 0;
    model_.CompetitorList[3].Position = 2;
    PointViews(model_);
    refresh_.UpdateScoreboard();
    EXPECT_EQ(Rows(), "1,4,3,-");
    EXPECT_EQ(model_.MainOrder[2].CompetitorIndex, 3); // the entry was repaired in the model
}

TEST_F(ResultsRefreshTest, UncheckedClassClosesUpButItsCarsCountOnTrack)
{
    AddCars(2, QStringLiteral("GT"));
    AddCars(2, QStringLiteral("LMP"));
    // Now car "1" alone is GT and cars "2" to "4" are LMP, so hiding LMP leaves one row and hiding
    // GT leaves three, without a gap at the top.
    model_.CompetitorList[1].ClassName = QStringLiteral("LMP");
    model_.ClassTable.resize(2);
    PointViews(model_);
    refresh_.hooks.classShown = [](const QString& name) { return name != QLatin1String("LMP"); };
    refresh_.UpdateScoreboard();
    EXPECT_EQ(Rows(), "1,-,-,-");
    refresh_.hooks.classShown = [](const QString& name) { return name != QLatin1String("GT"); };
    refresh_.UpdateScoreboard();
    EXPECT_EQ(Rows(), "2,3,4,-");
    // Car "1" is hidden by the filter but still counted, hence 4 and not 3.
    EXPECT_EQ(refresh_.CarsOnTrack(), 4);
    EXPECT_EQ(refresh_.StatusLines.CarsInPit, "IN PIT:  [4 cars on track]");

    // With one class the filter does not apply.
    model_.ClassTable.resize(1);
    refresh_.UpdateScoreboard();
    EXPECT_EQ(Rows(), "1,2,3,4");
}

TEST_F(ResultsRefreshTest, OrderingEntriesOutsideTheListAreSkipped)
{
    AddCars(2);
    // Only the indices 0 and 1 exist. An entry past the end or below 0 gives no row, adds nothing
    // to the count and, in the pit lane order, no number.
    model_.MainOrder.append(TScoreboard{7, 0});
    model_.MainOrder.append(TScoreboard{-1, 0});
    model_.PitLaneOrder = {TScoreboard{}, TScoreboard{5, 0}};
    PointViews(model_);
    refresh_.UpdateScoreboard();
    EXPECT_EQ(Rows(), "1,2,-,-");
    EXPECT_EQ(refresh_.CarsOnTrack(), 2);
    EXPECT_EQ(refresh_.StatusLines.CarsInPit, "IN PIT:  [2 cars on track]");
}

TEST_F(ResultsRefreshTest, QRankPlusAtMinusOneUnchecksItself)
{
    AddCars(3);
    options_.setChecked(P::SortByQRankPlus, true);
    refresh_.hooks.qRankLap = [] { return -1; };
    // This refresh only finds the lap -1 and unchecks the mode; the rows are filled by the one
    // after it.
    refresh_.UpdateScoreboard();
    EXPECT_FALSE(options_.isChecked(P::SortByQRankPlus));
    refresh_.UpdateScoreboard(); // the next mode fills the grid
    EXPECT_EQ(Rows(), "1,2,3,-");
}

TEST_F(ResultsRefreshTest, QRankPlusRowsComeFromTheQualifyingLapAndCountNothing)
{
    AddCars(2);
    for (int i = 0; i < 2; ++i) {
        // Three entries are needed so that index 2, the lap the hook returns, exists in both cars.
        // There the first car has position 2 and the second position 1, the reverse of the running
        // order.
        model_.CompetitorList[i].QualifyingLaps.resize(3);
        model_.CompetitorList[i].QualifyingLaps[2].Position = 2 - i;
    }
    PointViews(model_);
    options_.setChecked(P::SortByQRankPlus, true);
    refresh_.hooks.qRankLap = [] { return 2; };
    refresh_.UpdateScoreboard();
    EXPECT_TRUE(options_.isChecked(P::SortByQRankPlus));
    // Two cars give two rows: this mode does not fill up to four rows with blanks.
    EXPECT_EQ(Rows(), "2,1");
    EXPECT_EQ(refresh_.StatusLines.CarsInPit, "IN PIT:  [0 cars on track]");
}

TEST_F(ResultsRefreshTest, NonTowRankListsRankedCarsThenTheUnrankedInRunningOrder)
{
    AddCars(4);
    // Cars "3" and "1" are ranked 1 and 2 and come first. Car "2" has no rank and follows by its
    // position, while car "4" has neither a rank nor a position.
    model_.NonTowOrder = {TScoreboard{}, TScoreboard{2, 0}, TScoreboard{0, 0}};
    model_.CompetitorList[2].NonTowRank = 1;
    model_.CompetitorList[0].NonTowRank = 2;
    model_.CompetitorList[3].Position = 0; // not placed: left out
    PointViews(model_);
    options_.setChecked(P::SortByNTR, true);
    refresh_.UpdateScoreboard();
    EXPECT_EQ(Rows(), "3,1,2,-");
}

TEST_F(ResultsRefreshTest, QRankModeGivesQRanksAndShowsThemOnTheNextRefresh)
{
    AddCars(3);
    model_.OverallRankOrder = {TScoreboard{}, TScoreboard{2, 0}, TScoreboard{0, 0}, TScoreboard{1, 0}};
    PointViews(model_);
    options_.setChecked(P::SortByQRank, true);
    // The first refresh turns the slots of OverallRankOrder into QRanks: slot 1 names index 2, so
    // car "3" gets rank 1. The rows are still blank, as no car had a rank when they were filled.
    refresh_.UpdateScoreboard();
    EXPECT_EQ(model_.CompetitorList[2].QRank, 1);
    EXPECT_EQ(model_.CompetitorList[0].QRank, 2);
    EXPECT_EQ(model_.CompetitorList[1].QRank, 3);
    EXPECT_EQ(Rows(), "-,-,-,-");
    // With the ranks stored in the model, the second refresh can place the cars.
    refresh_.UpdateScoreboard();
    EXPECT_EQ(Rows(), "3,1,2,-");
}

TEST_F(ResultsRefreshTest, ImprovementTableIsBuiltOnlyWithAnImpColumn)
{
    AddCars(3);
    model_.CompetitorList[0].StartPosition = 3;
    model_.CompetitorList[2].StartPosition = 1;
    PointViews(model_);
    refresh_.UpdateScoreboard();
    // No title asks for the table, so it is not built although the start positions differ.
    EXPECT_TRUE(refresh_.ImprovementTable().isEmpty());
    grid_.SetTitles({"P", "Nr", "imp"});
    refresh_.UpdateScoreboard();
    // Car "1" went from third to first, car "2" stayed, and car "3" went from first to third,
    // which gives -2, 0 and 2. The title "imp" in lower case is enough.
    EXPECT_EQ(refresh_.ImprovementTable(), QList<int>({-2, 0, 2}));
}

TEST_F(ResultsRefreshTest, CarsInPitListsShortNumbersThatStartWithADigit)
{
    AddCars(4);
    model_.CompetitorList[0].Number = QStringLiteral("12345");
    model_.CompetitorList[1].Number = QStringLiteral("A7");
    model_.CompetitorList[2].Number = QStringLiteral("0042");
    model_.CompetitorList[3].Number = QStringLiteral("9");
    model_.CompetitorList[3].Status = QStringLiteral("In Pit");
    // "12345" is too long, "A7" starts with a letter and index 9 is no car, so only "0042" and "9"
    // are listed. The on-track count goes by status instead: three cars are "Active", and car "9"
    // is "In Pit".
    model_.PitLaneOrder = {TScoreboard{},     TScoreboard{0, 0}, TScoreboard{1, 0},
                           TScoreboard{2, 0}, TScoreboard{3, 0}, TScoreboard{9, 0}};
    PointViews(model_);
    refresh_.UpdateScoreboard();
    EXPECT_EQ(refresh_.StatusLines.CarsInPit, "IN PIT: 0042,9 [3 cars on track]");
}

TEST_F(ResultsRefreshTest, FeedWarningFlashesAfterTwoIdleSeconds)
{
    AddCars(1);
    FeedWarningInputs feed;
    feed.ReplayRemoteHidden = true;
    feed.InputThreadExists = true;
    feed.HasSocket = true;
    feed.Connected = true;
    feed.Address = QStringLiteral("10.0.0.5");
    feed.Port = QStringLiteral("50003");
    int second = 7;
    // The hooks capture by reference, so the changes to feed and second below reach the next
    // refresh without setting the hooks again.
    refresh_.hooks.feedState = [&] { return feed; };
    refresh_.hooks.currentSecond = [&] { return second; };
    refresh_.StatusLines.Announcement = QStringLiteral("Yellow flag");

    // Exactly two idle seconds are still accepted; the warning starts at 3.
    feed.IdleSeconds = 2;
    refresh_.UpdateScoreboard();
    EXPECT_EQ(refresh_.StatusLines.CarsInPit, "IN PIT:  [1 cars on track]");
    EXPECT_EQ(refresh_.StatusLines.Announcement, "Yellow flag");

    feed.IdleSeconds = 3;
    refresh_.UpdateScoreboard();
    EXPECT_EQ(refresh_.StatusLines.CarsInPit, "NO DATA FEED (10.0.0.5:50003)");
    EXPECT_EQ(refresh_.StatusLines.Announcement, "NO DATA FEED (10.0.0.5:50003)");
    // The colour follows the clock's second: 7 gives yellow and 8 red, so refreshing every second
    // makes the text flash.
    EXPECT_EQ(refresh_.StatusLines.CarsInPitColour, kWarningYellow);
    second = 8;
    refresh_.UpdateScoreboard();
    EXPECT_EQ(refresh_.StatusLines.CarsInPitColour, kWarningRed);

    // The idle time is still 3, but a lost connection takes precedence over the missing data.
    feed.Connected = false;
    refresh_.UpdateScoreboard();
    EXPECT_EQ(refresh_.StatusLines.CarsInPit, "NOT CONNECTED");
    EXPECT_EQ(refresh_.StatusLines.Announcement, "NOT CONNECTED");

    // A replay file open: the warning goes, and both texts are emptied.
    feed.ReplayFileOpen = true;
    refresh_.UpdateScoreboard();
    EXPECT_EQ(refresh_.StatusLines.CarsInPit, "IN PIT:  [1 cars on track]");
    EXPECT_EQ(refresh_.StatusLines.CarsInPitColour, -1);
    // The earlier "Yellow flag" does not come back, because the warning had overwritten it.
    EXPECT_EQ(refresh_.StatusLines.Announcement, "");
}

TEST_F(ResultsRefreshTest, FailingTimingWindowShowsItsErrorAndTheNextFollows)
{
    AddCars(1);
    QList<int> refreshed;
    refresh_.hooks.timingWindowCount = [] { return 3; };
    // Window 1 throws while 0 and 2 record their index, which shows that the error is caught for
    // each window and does not end the loop.
    refresh_.hooks.refreshTimingWindow = [&](int i) {
        if (i == 1)
            throw std::runtime_error("window failed");
        refreshed.append(i);
    };
    refresh_.UpdateScoreboard();
    EXPECT_EQ(refreshed, QList<int>({0, 2}));
    EXPECT_EQ(caption_, "Error: Update TimingWindow");
}

TEST_F(ResultsRefreshTest, GridLinesFollowGridBorders)
{
    // Starts as false, so the first expectation holds only if the refresh really calls the hook.
    bool lines = false;
    refresh_.hooks.setGridLines = [&](bool on) { lines = on; };
    options_.setChecked(P::GridBorders, true);
    refresh_.UpdateScoreboard();
    EXPECT_TRUE(lines);
    options_.setChecked(P::GridBorders, false);
    refresh_.UpdateScoreboard();
    EXPECT_FALSE(lines);
}
