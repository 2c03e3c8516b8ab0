#include "grids/core/resultsgrid.h"
#include "model/changeset.h"
#include "model/classpositions.h"
#include "model/competitorregistry.h"
#include "model/racemodel.h"
#include "racefeedgen/racefeedgenerator.h"
#include "reports/analyses/analysisracekit.h"
#include "reports/analyses/core/laptimeanalysis.h"
#include "reports/analyses/core/laptimestyle.h"
#include "sessiondb/reporttable.h"
#include "sessiondb/sessiondatabase.h"
#include "sessiondb/sqlite.h"
#include "shared/numberformat.h"
#include "support/generatedrace.h"
#include "support/modelbuilder.h"
#include "support/sessiondbsupport.h"

#include <QStringList>
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

namespace {

// One lap as a test writes it: time, Status, TrackStatus, tow measure, elapsed time (0: the sum of
// the times so far).
struct LapPlan
{
    int64_t time = 0;
    const char* status = "T";
    const char* track = "G";
    int32_t minGapOnStraights = 100000;
    int64_t elapsed = 0;
};

class LapTimeAnalysisTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(
            OpenBuiltRace(fixture, QStringLiteral("laptimes.abs"), {.cars = 4, .laps = 12, .classes = 2}));
        model().SessionBestSections.LapTime = 0;
        model().MaxLapTime = 120000;
        model().TowThreshold = 70000;
        analysis.Options.ShowAll = true;
        analysis.Options.VsLaps = true;
    }

    RaceModel& model() { return fixture.model; }
    // The car in running-order place `place` (1: the leader).
    TCompetitorInfo& carAt(int place) { return model().CompetitorList[model().MainOrder[place].CompetitorIndex]; }

    // Replaces the car's laps.
    static void SetLaps(TCompetitorInfo& car, const std::vector<LapPlan>& laps)
    {
        car.LapTimes.resize(qsizetype(laps.size()) + 1);
        car.LapTimes[0] = TLapTimes{};
        int64_t elapsed = 0;
        car.FastTime = 0;
        for (size_t k = 0; k < laps.size(); ++k) {
            const LapPlan& plan = laps[k];
            TLapTimes& lap = car.LapTimes[qsizetype(k) + 1];
            lap = TLapTimes{};
            lap.Lap = int32_t(k) + 1;
            lap.LapTime = plan.time;
            lap.Status = QString::fromLatin1(plan.status);
            lap.TrackStatus = QString::fromLatin1(plan.track);
            lap.MinGapOnStraights = plan.minGapOnStraights;
            elapsed += plan.time;
            lap.ElapsedTime = plan.elapsed != 0 ? plan.elapsed : elapsed;
            if (plan.time > 0 && (car.FastTime == 0 || plan.time < car.FastTime))
                car.FastTime = plan.time;
        }
        car.Laps = int32_t(laps.size());
        car.NonTowFastTime = int32_t(car.FastTime);
        car.RollingQualifyingFirstLap = 0;
    }

    // The grid column of a car, -1 when it has none.
    int columnOf(const QString& number) const
    {
        for (int c = 1; c < grid.ColumnCount(); ++c)
            if (grid.Cell(c, analysis.CarNumberRow) == number)
                return c;
        return -1;
    }
    // The lap cells of a car's column from the first lap row.
    QStringList lapCells(const QString& number, int count) const
    {
        QStringList cells;
        const int c = columnOf(number);
        for (int r = analysis.FirstLapRow; r < analysis.FirstLapRow + count; ++r)
            cells << grid.Cell(c, r);
        return cells;
    }
    // The car's row of the result table: green laps|green sum|yellow laps|yellow sum.
    QString figures(const QString& number)
    {
        const QStringList rows =
            QueryRowTexts(fixture.db.Session, "SELECT ValidLaps, TotalTime, YellowLaps, YellowTime FROM temp." +
                                                  QuoteSqlName(analysis.Table()->name()).toUtf8() + " WHERE Nr = '" +
                                                  number.toUtf8() + "'");
        return rows.value(0);
    }
    // The cells of a grid row from column 1.
    QStringList row(int r) const
    {
        QStringList cells;
        for (int c = 1; c < grid.ColumnCount(); ++c)
            cells << grid.Cell(c, r);
        return cells;
    }

    TestDatabaseModel fixture;
    LapTimeAnalysis analysis{fixture.model, fixture.db, nullptr};
    ResultsGrid grid;
};

// Which laps count as green or yellow in the averages.
TEST_F(LapTimeAnalysisTest, GreenAndYellowLapsFollowTheLapBefore)
{
    struct Case
    {
        const char* name;
        std::vector<LapPlan> laps;
        const char* figures; // green laps|green sum|yellow laps|yellow sum
    };
    const Case cases[] = {
        {"first lap is never green", {{80000}}, "0|0|0|0"},
        {"pit lap and the lap after it are not green", {{80000}, {81000, "P"}, {82000}, {83000}}, "1|83000|0|0"},
        {"a lap exactly at MaxLapTime is neither", {{80000}, {120000}, {119999}}, "1|119999|0|0"},
        {"yellow after yellow", {{80000, "T", "Y"}, {90000, "T", "Y"}}, "0|0|1|90000"},
        {"yellow after green is neither", {{80000}, {90000, "T", "Y"}}, "0|0|0|0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TCompetitorInfo& car = carAt(1);
        SetLaps(car, c.laps);
        analysis.Calculate(grid);
        EXPECT_EQ(figures(car.Number), QString::fromLatin1(c.figures));
    }
    // Under "Exclude Slow Laps" the lap at the limit shows only its markers.
    TCompetitorInfo& car = carAt(1);
    SetLaps(car, {{80000}, {120000, "P", "Y"}, {90000}});
    analysis.Options.ExcludeSlowLaps = true;
    analysis.Calculate(grid);
    EXPECT_EQ(lapCells(car.Number, 3),
              (QStringList{QStringLiteral("80.000"), QStringLiteral("PY"), QStringLiteral("90.000")}));
}

TEST_F(LapTimeAnalysisTest, SlowLapLimitRisesToOneAndAHalfOptimalLaps)
{
    struct Case
    {
        int32_t before;
        int32_t after;
    };
    for (const Case c : {Case{70000, 120000}, Case{100000, 100000}}) {
        model().SessionBestSections.LapTime = 80000;
        model().MaxLapTime = c.before;
        analysis.Calculate(grid);
        EXPECT_EQ(model().MaxLapTime, c.after) << c.before;
    }
}

TEST_F(LapTimeAnalysisTest, TowFilterAndShortStintsLeaveCellsEmpty)
{
    TCompetitorInfo& car = carAt(1);
    // A 4-lap stint and a 5-lap stint, each ending with a pit lap; lap 3 has no tow measure.
    SetLaps(car,
            {{80000}, {81000}, {82000, "T", "G", 0}, {83000, "P"}, {84000}, {85000}, {86000}, {87000}, {88000, "P"}});
    analysis.Options.TowFilter = true;
    analysis.Calculate(grid);
    const QStringList towFiltered = lapCells(car.Number, 9);
    EXPECT_EQ(towFiltered[2], QString());
    EXPECT_EQ(towFiltered[1], QStringLiteral("81.000"));
    // Lap 3 is not counted: green are laps 2, 6, 7 and 8 (not 4, the pit lap, nor 5 after it).
    EXPECT_EQ(figures(car.Number), QStringLiteral("4|339000|0|0"));

    analysis.Options.TowFilter = false;
    analysis.Options.ExcludeShortStint = true;
    ASSERT_TRUE(analysis.SetMinimumStintLaps(QStringLiteral(" 5 ")));
    analysis.Calculate(grid);
    EXPECT_EQ(lapCells(car.Number, 9),
              (QStringList{"", "", "", "P", "84.000", "85.000", "86.000", "87.000", "88.000P"}));

    // The stint average sits on the pit lap.
    analysis.Options.StintAverages = true;
    analysis.Calculate(grid);
    EXPECT_EQ(lapCells(car.Number, 9),
              (QStringList{"", "", "", "81.500P", "84.000", "85.000", "86.000", "87.000", "86.000P"}));
}

TEST_F(LapTimeAnalysisTest, TopLapCountFollowsTheFraction)
{
    analysis.AverageLapFraction = 0.5;
    // The team car's class leader has 41 laps.
    TCompetitorInfo& leader = carAt(1);
    leader.Laps = 41;
    ArrayOfLeaders& classes = ViewClassTable(model());
    ASSERT_GE(leader.ClassIndex, 0);
    classes[leader.ClassIndex].LeaderIndex = model().MainOrder[1].CompetitorIndex;
    model().ReferenceCompetitor = carAt(2);
    model().ReferenceCompetitor.ClassIndex = leader.ClassIndex;
    analysis.Calculate(grid);
    EXPECT_EQ(analysis.AverageLapCount, 20);
    EXPECT_EQ(analysis.LapsToAverageCaption(), QStringLiteral("# Laps To Average (20Laps, 50%)"));

    // No team car: the session's current lap.
    model().ReferenceCompetitor = TCompetitorInfo{};
    model().ViewSession.CurrentLap = 41;
    analysis.Calculate(grid);
    EXPECT_EQ(analysis.AverageLapCount, 20);

    // A count instead of a fraction; an answer that is no number changes nothing.
    EXPECT_TRUE(analysis.SetLapsToAverage(QStringLiteral(" 7 ")));
    EXPECT_FALSE(analysis.SetLapsToAverage(QStringLiteral("seven")));
    EXPECT_FALSE(analysis.SetLapsToAverage(QStringLiteral("x%")));
    analysis.Calculate(grid);
    EXPECT_EQ(analysis.AverageLapCount, 7);
    EXPECT_EQ(analysis.LapsToAverageCaption(), QStringLiteral("# Laps To Average (7Laps)"));
    EXPECT_TRUE(analysis.SetLapsToAverage(QStringLiteral("100 %")));
    EXPECT_EQ(analysis.AverageLapFraction, 1.0);
    EXPECT_EQ(analysis.LapsToAverageText(), QStringLiteral("100%"));
    // The settings dialog's field: two decimals for a share, the count otherwise.
    EXPECT_TRUE(analysis.SetLapsToAverage(QStringLiteral("50%")));
    EXPECT_EQ(analysis.LapsToAverageFieldText(),
              QStringLiteral("50") + ProgramNumberFormat().decimalSeparator + QStringLiteral("00%"));
    EXPECT_TRUE(analysis.SetLapsToAverage(QStringLiteral("8")));
    EXPECT_EQ(analysis.LapsToAverageFieldText(), QStringLiteral("8"));
}

// "# Laps To Average" as a count: the average of exactly that many laps, the fastest ones, whatever
// their place in the run. Laps 95, 90, 80, 100, 85 and 99 s: the fastest three (80, 85, 90) average
// 85 s, while the first three would give 88.333 s and the fastest two or four 82.5 s and 87.5 s.
TEST_F(LapTimeAnalysisTest, TheTopAverageTakesExactlyTheFastestNLaps)
{
    TCompetitorInfo& car = carAt(1);
    SetLaps(car, {{95000}, {90000}, {80000}, {100000}, {85000}, {99000}});
    const auto topAverage = [&] {
        const QStringList rows = QueryRowTexts(fixture.db.Session, "SELECT AverageTopTimes FROM temp." +
                                                                       QuoteSqlName(analysis.Table()->name()).toUtf8() +
                                                                       " WHERE Nr = '" + car.Number.toUtf8() + "'");
        return rows.value(0);
    };
    struct Case
    {
        const char* count;
        const char* average;
    };
    for (const Case& c :
         {Case{"1", "80000"}, Case{"2", "82500"}, Case{"3", "85000"}, Case{"4", "87500"}, Case{"6", "91500"}}) {
        ASSERT_TRUE(analysis.SetLapsToAverage(QString::fromLatin1(c.count)));
        analysis.Calculate(grid);
        EXPECT_EQ(topAverage(), QString::fromLatin1(c.average)) << c.count << " laps";
    }
    // The ranking shows the car's top-3 average on its row.
    ASSERT_TRUE(analysis.SetLapsToAverage(QStringLiteral("3")));
    analysis.Calculate(grid);
    const int rank = int(row(1).indexOf(car.Number));
    ASSERT_GE(rank, 0) << row(1).join(u',').toStdString();
    EXPECT_EQ(row(2).value(rank), QStringLiteral("85.000"));
}

TEST_F(LapTimeAnalysisTest, SlowLapLimitAnswersOutsideARaceTimeAreRefused)
{
    model().MaxLapTime = 100000;
    for (const char* answer : {"abc", "0", "-5", "1e12", ""})
        EXPECT_FALSE(analysis.SetSlowLapLimit(QString::fromLatin1(answer))) << answer;
    EXPECT_EQ(model().MaxLapTime, 100000);
    EXPECT_TRUE(analysis.SetSlowLapLimit(QStringLiteral("95.5")));
    EXPECT_EQ(model().MaxLapTime, 95500);
    EXPECT_EQ(analysis.ExcludeSlowLapsCaption().left(20), QStringLiteral("Exclude Slow Laps (>"));
}

TEST_F(LapTimeAnalysisTest, DeselectedCarLeavesColumnsAndRankings)
{
    for (TCompetitorInfo& car : model().CompetitorList)
        car.Selected = true;
    analysis.Options.ShowAll = false;
    analysis.Calculate(grid);
    const QString gone = carAt(2).Number;
    ASSERT_GE(columnOf(gone), 1);
    ASSERT_TRUE(row(3).contains(gone));
    carAt(2).Selected = false;
    analysis.Calculate(grid);
    EXPECT_EQ(columnOf(gone), -1);
    for (int r = 1; r < analysis.CarNumberRow; ++r)
        for (const QString& cell : row(r))
            EXPECT_NE(cell.section(QLatin1Char(' '), 0, 0), gone) << r;
    analysis.Table()->clearFilter();
    EXPECT_EQ(analysis.Table()->rowCount(), 3);
}

TEST_F(LapTimeAnalysisTest, TimeLayoutPlacesLapsBySlotOfElapsedTime)
{
    analysis.Options.VsLaps = false;
    model().SessionBestSections.LapTime = 80000; // the slot length
    TCompetitorInfo& car = carAt(1);
    // Laps 2 and 3 end in the same slot: the later one shows; lap 4 has a negative elapsed time.
    SetLaps(car, {{81000, "T", "G", 100000, 81000},
                  {82000, "T", "G", 100000, 170000},
                  {83000, "T", "G", 100000, 200000},
                  {84000, "T", "G", 100000, -5},
                  {85000, "T", "G", 100000, 330000}});
    analysis.Calculate(grid);
    const int c = columnOf(car.Number);
    const int first = analysis.FirstLapRow;
    EXPECT_EQ(grid.Cell(c, first + 2), QStringLiteral("81.000"));
    EXPECT_EQ(grid.Cell(c, first + 3), QStringLiteral("83.000"));
    EXPECT_EQ(grid.Cell(c, first + 5), QStringLiteral("85.000"));
    EXPECT_EQ(grid.Cell(0, first), QStringLiteral("00:01:20"));
    // A bad elapsed time does not grow the grid without bound.
    SetLaps(car, {{81000, "T", "G", 100000, 2000000000}});
    analysis.Calculate(grid);
    EXPECT_LT(grid.RowCount(), analysis.FirstLapRow + 4 * 13 + 2);
}

// The display tick's update in the time layout: another car's new lap raises the layout's last
// row past the lap an unchanged car had beyond it, and that car's column shows the lap as a whole
// computation does.
TEST_F(LapTimeAnalysisTest, AnUpdateShowsTheLapOfAnUnchangedCarThatAnotherCarsLapBringsIntoTheTimeLayout)
{
    analysis.Options.VsLaps = false;
    model().SessionBestSections.LapTime = 60000; // the slot length
    for (int place = 1; place <= 4; ++place)
        SetLaps(carAt(place), {{61000}});
    // One lap that ended late (after a long stop): slot 6, past the four slots a lap each of a
    // one-lap race holds.
    SetLaps(carAt(2), {{61000, "T", "G", 100000, 400000}});
    analysis.Calculate(grid);
    const QString late = carAt(2).Number;
    const int lateRow = analysis.FirstLapRow + 7;
    ASSERT_GE(columnOf(late), 1);
    EXPECT_EQ(grid.Cell(columnOf(late), lateRow), QString());

    // The leader completes its second lap: eight slots.
    SetLaps(carAt(1), {{61000}, {61000}});
    analysis.Update(grid, {model().MainOrder[1].CompetitorIndex});
    EXPECT_EQ(grid.Cell(columnOf(late), lateRow), QStringLiteral("61.000"));

    LapTimeAnalysis whole(model(), fixture.db, nullptr);
    whole.Options = analysis.Options;
    ResultsGrid wholeGrid;
    whole.Calculate(wholeGrid);
    ASSERT_EQ(grid.RowCount(), wholeGrid.RowCount());
    ASSERT_EQ(grid.ColumnCount(), wholeGrid.ColumnCount());
    for (int r = 0; r < wholeGrid.RowCount(); ++r)
        for (int c = 0; c < wholeGrid.ColumnCount(); ++c)
            EXPECT_EQ(grid.Cell(c, r), wholeGrid.Cell(c, r)) << "cell " << c << ", " << r;
}

TEST_F(LapTimeAnalysisTest, SortByLapTimesKeepsTheLapOfEachCell)
{
    analysis.Options.SortByLapTimes = true;
    TCompetitorInfo& car = carAt(1);
    SetLaps(car, {{83000}, {81000, "P"}, {82000}});
    analysis.Calculate(grid);
    EXPECT_EQ(lapCells(car.Number, 3), (QStringList{"81.000P", "82.000", "83.000"}));
    const int c = columnOf(car.Number);
    EXPECT_EQ(analysis.LapAt(c, analysis.FirstLapRow), 2);
    EXPECT_EQ(analysis.LapAt(c, analysis.FirstLapRow + 2), 1);
    EXPECT_EQ(analysis.LapAt(0, analysis.FirstLapRow), -1);
    EXPECT_EQ(grid.Cell(0, analysis.FirstLapRow + 1), QStringLiteral("2"));
}

// The hint names the car and the lap under the mouse in every layout: lap rows, time slots (the
// count of filled cells down to the row), the ranking rows and the rank layout (the lap the cell
// shows); column 0 and cells of no car give none.
TEST_F(LapTimeAnalysisTest, HintNamesTheCarAndTheLapUnderTheMouse)
{
    TCompetitorInfo& car = carAt(1);
    car.FirstName = QStringLiteral("Ann");
    car.LastName = QStringLiteral("Racer");
    SetLaps(car, {{83000}, {81000, "P"}, {82000}});
    car.LapTimes[1].DriverName = QStringLiteral("Bo Second");
    car.FastLap = 2;
    const QString n = car.Number;
    const QString byName = QLatin1Char('#') + n + QStringLiteral(" - Ann Racer");
    const auto lapHint = [&](int lap, const char* driver) {
        return QLatin1Char('#') + n + QStringLiteral(" (Lap ") + QString::number(lap) + QStringLiteral(") - ") +
               QString::fromLatin1(driver);
    };
    struct Case
    {
        const char* name;
        bool vsLaps;
        bool sortByLapTimes;
        int rowFromFirstLap; // the row below the first lap row
        std::optional<QString> hint;
    };
    const std::vector<Case> cases = {
        {"lap row with the lap's driver", true, false, 0, lapHint(1, "Bo Second")},
        {"lap row without a driver", true, false, 2, lapHint(3, "Ann Racer")},
        {"row past the car's laps", true, false, 5, byName},
        {"rank layout: the fastest lap first", true, true, 0, lapHint(2, "Ann Racer")},
        {"rank layout: the slowest lap last", true, true, 2, lapHint(1, "Bo Second")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        analysis.Options.VsLaps = c.vsLaps;
        analysis.Options.SortByLapTimes = c.sortByLapTimes;
        analysis.Calculate(grid);
        const int column = columnOf(n);
        ASSERT_GT(column, 0);
        EXPECT_EQ(LapTimeHint(model(), analysis, grid, column, analysis.FirstLapRow + c.rowFromFirstLap), c.hint);
        EXPECT_EQ(LapTimeHint(model(), analysis, grid, 0, analysis.FirstLapRow + c.rowFromFirstLap), std::nullopt);
    }

    // The ranking rows: the average ranking's car (its number before the bracket), the fast-time
    // ranking's car with its fast lap.
    analysis.Options.SortByLapTimes = false;
    analysis.Calculate(grid);
    int checked = 0;
    for (int column = 1; column <= analysis.LastCarColumn; ++column) {
        SCOPED_TRACE(column);
        const QString ranked = grid.Cell(column, 1).section(QLatin1Char('('), 0, 0).trimmed();
        const QString fastest = grid.Cell(column, 3).trimmed();
        if (ranked.isEmpty() || fastest.isEmpty())
            continue;
        ++checked;
        const std::optional<QString> hint = LapTimeHint(model(), analysis, grid, column, 2);
        ASSERT_TRUE(hint);
        EXPECT_TRUE(hint->startsWith(QLatin1Char('#') + ranked + QStringLiteral(" - "))) << hint->toStdString();
        const TCompetitorInfo& fast = model().CompetitorList[FindCompetitor(model(), fastest, false)];
        const std::optional<QString> fastHint = LapTimeHint(model(), analysis, grid, column, 4);
        ASSERT_TRUE(fastHint);
        EXPECT_TRUE(fastHint->startsWith(QLatin1Char('#') + fastest + QStringLiteral(" (Lap ") +
                                         QString::number(fast.FastLap) + QStringLiteral(") - ")))
            << fastHint->toStdString();
    }
    EXPECT_GE(checked, 2);

    // Time slots: the count of filled cells from the first lap row down to the row.
    analysis.Options.VsLaps = false;
    model().SessionBestSections.LapTime = 80000;
    SetLaps(car, {{81000, "T", "G", 100000, 81000}, {82000, "T", "G", 100000, 250000}});
    car.LapTimes[1].DriverName = QStringLiteral("Bo Second");
    analysis.Calculate(grid);
    const int column = columnOf(n);
    ASSERT_GT(column, 0);
    std::vector<int> filled;
    for (int row = analysis.FirstLapRow; row < grid.RowCount(); ++row)
        if (!grid.Cell(column, row).trimmed().isEmpty())
            filled.push_back(row);
    ASSERT_EQ(filled.size(), 2u);
    ASSERT_GT(filled[1], filled[0] + 1); // an empty slot between the two laps
    EXPECT_EQ(LapTimeHint(model(), analysis, grid, column, filled[0]), lapHint(1, "Bo Second"));
    EXPECT_EQ(LapTimeHint(model(), analysis, grid, column, filled[1] - 1), lapHint(1, "Bo Second"));
    EXPECT_EQ(LapTimeHint(model(), analysis, grid, column, filled[1]), lapHint(2, "Ann Racer"));
    if (filled[0] > analysis.FirstLapRow) {
        EXPECT_EQ(LapTimeHint(model(), analysis, grid, column, analysis.FirstLapRow), byName);
    }
}

// While a replay shows an earlier moment the rank layout's hint names the replayed car's lap in
// that cell, not the one the live lap order would.
TEST_F(LapTimeAnalysisTest, HintOfTheRankLayoutFollowsTheReplayedLaps)
{
    TCompetitorInfo& live = carAt(1);
    SetLaps(live, {{83000}, {81000}, {82000}, {80000}});
    TReplayState& replay = model().ReplayState;
    replay.Competitors = model().CompetitorList;
    replay.MainOrder = model().MainOrder;
    replay.OverallRankOrder = model().OverallRankOrder;
    replay.Session = model().CurrentSession;
    replay.ClassTable = model().ClassTable;
    const QString n = live.Number;
    for (TCompetitorInfo& car : replay.Competitors)
        if (car.Number == n)
            SetLaps(car, {{83000}, {81000}, {82000}});
    replay.Active = true;
    PointViews(model());
    analysis.Options.SortByLapTimes = true;
    analysis.Calculate(grid);
    const int column = columnOf(n);
    ASSERT_GT(column, 0);
    const std::optional<QString> hint = LapTimeHint(model(), analysis, grid, column, analysis.FirstLapRow);
    ASSERT_TRUE(hint);
    EXPECT_TRUE(hint->startsWith(QLatin1Char('#') + n + QStringLiteral(" (Lap 2) - "))) << hint->toStdString();
    EXPECT_EQ(LapTimeCellLap(analysis, grid, column, analysis.FirstLapRow), 2);
}

// The lap "Invalidate Lap" takes from a cell: the row's lap number, the lap a ranked cell shows,
// none in the time layout.
TEST_F(LapTimeAnalysisTest, InvalidateLapTakesTheLapOfTheCell)
{
    TCompetitorInfo& car = carAt(1);
    SetLaps(car, {{83000}, {81000}, {82000}});
    struct Case
    {
        const char* name;
        bool vsLaps;
        bool sortByLapTimes;
        int rowFromFirstLap;
        int lap;
    };
    const Case cases[] = {
        {"by lap", true, false, 1, 2},
        {"by lap, past the laps", true, false, 7, 8},
        {"rank layout", true, true, 1, 3},
        {"rank layout, empty cell", true, true, 7, 0},
        {"time layout asks", false, false, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        analysis.Options.VsLaps = c.vsLaps;
        analysis.Options.SortByLapTimes = c.sortByLapTimes;
        model().SessionBestSections.LapTime = 80000;
        analysis.Calculate(grid);
        EXPECT_EQ(LapTimeCellLap(analysis, grid, columnOf(car.Number), analysis.FirstLapRow + c.rowFromFirstLap),
                  c.lap);
    }
    // A row title that is no number.
    analysis.Options.SortByLapTimes = false;
    analysis.Options.VsLaps = true;
    analysis.Calculate(grid);
    EXPECT_EQ(LapTimeCellLap(analysis, grid, columnOf(car.Number), analysis.CarNumberRow + 1), -1);
}

// The grid after every completed lap of a generated race ends as one computation at the end.
TEST(LapTimeAnalysisRace, RecomputingAfterEveryLapEndsAsOneComputation)
{
    TestDatabaseModel fixture;
    ASSERT_TRUE(fixture.OpenModelDatabase(QStringLiteral("race.abs")));
    std::unique_ptr<LapTimeAnalysis> live;
    ResultsGrid liveGrid;
    QStringList cells[2];
    const auto texts = [](const ResultsGrid& g) {
        QStringList out;
        for (int r = 0; r < g.RowCount(); ++r) {
            QStringList line;
            for (int c = 0; c < g.ColumnCount(); ++c)
                line << g.Cell(c, r);
            out << line.join(QLatin1Char('|'));
        }
        return out;
    };
    const int runs = RefreshAfterEveryLap(
        [&](RaceModel& model) {
            if (!live) {
                live = std::make_unique<LapTimeAnalysis>(model, fixture.db, nullptr);
                live->Options.ShowAll = true;
            }
            live->Calculate(liveGrid);
            return true;
        },
        [&](RaceModel& model) {
            live->Calculate(liveGrid);
            cells[0] = texts(liveGrid);
            LapTimeAnalysis once(model, fixture.db, nullptr);
            once.Options.ShowAll = true;
            ResultsGrid onceGrid;
            once.Calculate(onceGrid);
            cells[1] = texts(onceGrid);
        });
    EXPECT_GT(runs, 20 * 40);
    ASSERT_GT(cells[1].size(), 40);
    EXPECT_EQ(cells[1][0].count(QLatin1Char('|')), 20);
    EXPECT_EQ(cells[0], cells[1]);
}

// The display tick's update, given the cars each tick changed, leaves at every tick the grid of a
// whole computation (every cell and the lap of every ranked cell), by lap, by slot of elapsed time
// and by lap-time rank, with and without the summary rows.
TEST(LapTimeAnalysisRace, UpdatingTheChangedCarsEachTickGivesTheWholeComputation)
{
    struct Case
    {
        const char* name;
        bool vsLaps;
        bool sortByLapTimes;
        bool showAverages;
        bool highlightTow;
    };
    const Case cases[] = {
        {"by lap", true, false, true, false},
        {"by time slot", false, false, true, true},
        {"by rank", true, true, true, false},
        {"by lap without averages", true, false, false, false},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        TestDatabaseModel fixture;
        ASSERT_TRUE(fixture.OpenModelDatabase(QStringLiteral("ticks.abs")));
        std::unique_ptr<LapTimeAnalysis> live;
        std::unique_ptr<LapTimeAnalysis> whole;
        ResultsGrid liveGrid;
        int lines = 0;
        int ticks = 0;
        int compared = 0;
        int partial = 0; // ticks that took columns of the computation before
        const auto setUp = [&](LapTimeAnalysis& analysis) {
            analysis.Options.ShowAll = true;
            analysis.Options.VsLaps = test.vsLaps;
            analysis.Options.SortByLapTimes = test.sortByLapTimes;
            analysis.Options.ShowAverages = test.showAverages;
            analysis.Options.HighlightTow = test.highlightTow;
        };
        const auto compare = [&](RaceModel& model) {
            ResultsGrid wholeGrid;
            whole->Calculate(wholeGrid);
            ASSERT_EQ(liveGrid.RowCount(), wholeGrid.RowCount());
            ASSERT_EQ(liveGrid.ColumnCount(), wholeGrid.ColumnCount());
            for (int r = 0; r < wholeGrid.RowCount(); ++r)
                for (int c = 0; c < wholeGrid.ColumnCount(); ++c) {
                    ASSERT_EQ(liveGrid.Cell(c, r), wholeGrid.Cell(c, r))
                        << "cell " << c << ", " << r << " at tick " << ticks << ", lap "
                        << model.CurrentSession.CurrentLap;
                    ASSERT_EQ(live->LapAt(c, r), whole->LapAt(c, r)) << "cell " << c << ", " << r;
                }
            EXPECT_EQ(live->FastestIndex, whole->FastestIndex);
            ++compared;
        };
        // A tick every 25 lines: the cars the drain changed are taken from the model as the
        // display does.
        ReplayGeneratedRace(
            {.cars = 12, .hours = 1, .seed = 3},
            [&](RaceModel& model, std::string_view) {
                if (++lines % 25 != 0)
                    return true;
                PointViews(model);
                const ModelChangeSet changes = model.Changes.takeMarks();
                if (!live) {
                    live = std::make_unique<LapTimeAnalysis>(model, fixture.db, nullptr);
                    whole = std::make_unique<LapTimeAnalysis>(model, fixture.db, nullptr);
                    setUp(*live);
                    setUp(*whole);
                    live->Calculate(liveGrid);
                    return true;
                }
                std::vector<int32_t> cars;
                for (const int32_t car : changes.changedCars())
                    if (changes.carChanges(car) & (CarChangeLaps | CarChangeSections | CarChangeEntry))
                        cars.push_back(car);
                if ((changes.allCarChanges() & (CarChangeLaps | CarChangeSections | CarChangeEntry)) ||
                    changes.hasSession(SessionChangeReset | SessionChangeViewReplaced))
                    live->Calculate(liveGrid);
                else {
                    live->Update(liveGrid, cars);
                    // Only the time layout's rows follow the optimal lap: in the others a faster
                    // lap of one car leaves every other column as it was.
                    if (test.vsLaps) {
                        EXPECT_LE(live->ColumnsMade, int(cars.size())) << "tick " << ticks;
                    }
                }
                if (live->ColumnsMade < live->LastCarColumn)
                    ++partial;
                if (++ticks % 20 == 0)
                    compare(model);
                return !::testing::Test::HasFatalFailure();
            },
            [&](RaceModel& model) {
                PointViews(model);
                const ModelChangeSet changes = model.Changes.takeMarks();
                std::vector<int32_t> cars(changes.changedCars().begin(), changes.changedCars().end());
                live->Update(liveGrid, cars);
                compare(model);
            });
        EXPECT_GT(compared, 10);
        EXPECT_GT(partial, ticks / 2);
        EXPECT_GT(liveGrid.RowCount(), 30);
    }
}

} // namespace
