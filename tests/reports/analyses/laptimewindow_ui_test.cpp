#include <gtest/gtest.h>

#include "app/mainwindow.h"
#include "grids/livesectionsview.h"
#include "grids/resultsmodel.h"
#include "model/competitorregistry.h"
#include "model/racemodel.h"
#include "racefeedgen/racefeedgenerator.h"
#include "reports/analyses/analysiswindowkit.h"
#include "reports/analyses/laptimereport.h"
#include "reports/analyses/reportgrid.h"
#include "shared/timetext.h"
#include "ui/dialogs.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QScrollBar>
#include <QTest>

#include <set>
#include <utility>
#include <vector>

namespace {

// F3 of the started program, showing every car, and its report.
std::pair<TAnalysisWindow*, LapTimeReport*> ShownF3(AnalysisWindowKit& kit)
{
    TAnalysisWindow* f3 = kit.Window(QStringLiteral("F3"));
    if (!f3)
        return {nullptr, nullptr};
    f3->Item(QStringLiteral("mnuShowAll"))->setChecked(true);
    f3->show();
    return {f3, f3->findChild<LapTimeReport*>(QStringLiteral("lapTimeReport"))};
}

// F3 open while a generated race is fed live: its cell model passes the model tester at every
// tick, a column per car follows the laps, and after the race the grid is that of a Refresh (F5).
// "Manual Update" holds the lap updates back; "# Laps To Average" asks and retitles its item.
TEST(LapTimeWindow, FollowsALiveRaceUnderTheModelTesterAndEndsAsARefresh)
{
    AnalysisWindowKit kit;
    ASSERT_TRUE(kit.started);
    const std::pair<TAnalysisWindow*, LapTimeReport*> shown = ShownF3(kit);
    TAnalysisWindow* f3 = shown.first;
    LapTimeReport* report = shown.second;
    ASSERT_TRUE(f3 && report);
    QAbstractItemModelTester tester(&f3->Results().Model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    const std::string feed = GenerateRaceFeedText(ShortAnalysisRace());
    const std::string firstHalf = feed.substr(0, feed.find('\n', feed.size() / 2) + 1);
    int ticks = 0;
    int lapRows = 0;
    kit.FeedInChunks(firstHalf, 150, [&] {
        ++ticks;
        lapRows = std::max(lapRows, f3->Results().Grid().RowCount() - report->Analysis().FirstLapRow);
    });
    kit.main->triggerUpdateDisplays();
    ASSERT_GT(ticks, 5);
    EXPECT_GT(lapRows, 3);
    const QList<QStringList> live = AnalysisGridRows(f3->Results().Grid());
    ASSERT_GE(live.size(), 10);
    EXPECT_EQ(live[0].size(), 7);
    EXPECT_EQ(live[0][0], QStringLiteral("RANK"));
    EXPECT_EQ(live[report->Analysis().CarNumberRow][0], QStringLiteral("Lap/Car"));
    EXPECT_EQ(f3->CarNumberRow, report->Analysis().CarNumberRow);
    EXPECT_TRUE(f3->windowTitle().startsWith(QStringLiteral("F3 - Lap Times per Driver [")))
        << f3->windowTitle().toStdString();
    f3->Item(QStringLiteral("mnuRefresh"))->trigger();
    EXPECT_EQ(AnalysisGridRows(f3->Results().Grid()), live);

    // Manual Update: the rest of the race leaves the grid as it was.
    f3->Item(QStringLiteral("mnuManualUpdate"))->trigger();
    ASSERT_TRUE(f3->Item(QStringLiteral("mnuManualUpdate"))->isChecked());
    kit.FeedInChunks(feed.substr(firstHalf.size()), 150);
    kit.main->triggerUpdateDisplays();
    EXPECT_EQ(AnalysisGridRows(f3->Results().Grid()), live);
    // A Refresh computes whatever Manual Update says.
    f3->Item(QStringLiteral("mnuRefresh"))->trigger();
    EXPECT_GT(f3->Results().Grid().RowCount(), live.size());

    // "# Laps To Average": a count; an answer that is no number keeps it.
    QStringList asked;
    QString answer = QStringLiteral("5");
    DialogHandlers handlers;
    handlers.input = [&](const QString& caption, const QString&, const QString&) {
        asked << caption;
        return answer;
    };
    ScopedDialogHandlers scoped(std::move(handlers));
    f3->Item(QStringLiteral("mnuLapsToAverage"))->trigger();
    EXPECT_EQ(asked, QStringList{QStringLiteral("Set Laps To Average")});
    EXPECT_EQ(f3->Item(QStringLiteral("mnuLapsToAverage"))->text(), QStringLiteral("# Laps To Average (5Laps)"));
    answer = QStringLiteral("many");
    f3->Item(QStringLiteral("mnuLapsToAverage"))->trigger();
    EXPECT_EQ(report->Analysis().AverageLapCount, 5);
}

// While a race is fed, a tick announces only what changed: below the ranking rows only the
// columns whose cells changed (a car's new lap, its averages, a car that moved to another column)
// or that lost or took the fastest lap, never the whole grid nor the columns between two changed
// cars, and no reset while the columns stay (from the first lap on: the session's start rebuilds
// the window).
TEST(LapTimeWindow, ATickAnnouncesOnlyTheColumnsOfTheCarsWhoseLapsChanged)
{
    AnalysisWindowKit kit;
    ASSERT_TRUE(kit.started);
    const std::pair<TAnalysisWindow*, LapTimeReport*> shown = ShownF3(kit);
    TAnalysisWindow* f3 = shown.first;
    LapTimeReport* report = shown.second;
    ASSERT_TRUE(f3 && report);
    ResultsModel& model = f3->Results().Model();
    const ResultsGrid& grid = f3->Results().Grid();
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    std::vector<std::pair<QModelIndex, QModelIndex>> announced;
    int resets = 0;
    QObject::connect(&model, &QAbstractItemModel::dataChanged,
                     [&](const QModelIndex& from, const QModelIndex& to) { announced.emplace_back(from, to); });
    QObject::connect(&model, &QAbstractItemModel::modelReset, [&] { ++resets; });

    const RaceModel& race = *f3->Model;
    // The column of the car with the fastest lap (0: none).
    const auto fastestColumn = [&] {
        const int index = report->Analysis().FastestIndex;
        if (index < 0 || index >= race.ViewCompetitors().size())
            return 0;
        const QString number = race.ViewCompetitors()[index].Number;
        for (int c = 1; c < grid.ColumnCount(); ++c)
            if (grid.Cell(c, report->Analysis().CarNumberRow) == number)
                return c;
        return 0;
    };
    QList<QStringList> before = AnalysisGridRows(grid);
    int fastestBefore = fastestColumn();
    int checked = 0;
    int oneCar = 0;
    kit.FeedInChunks(GenerateRaceFeedText(ShortAnalysisRace()), 40, [&] {
        const QList<QStringList> after = AnalysisGridRows(grid);
        const int carRow = report->Analysis().CarNumberRow;
        const int fastestAfter = fastestColumn();
        // From the first lap shown on: the session's start before it rebuilds the window.
        const int firstLapRow = report->Analysis().FirstLapRow;
        const bool racing =
            before.size() > firstLapRow && before[firstLapRow].size() > 1 && !before[firstLapRow][1].isEmpty();
        if (racing && after[0].size() == before[0].size()) {
            EXPECT_EQ(resets, 0);
            std::set<int> changed; // columns with a changed cell from the car-number row down
            for (int c = 0; c < after[0].size(); ++c)
                for (int r = carRow; r < std::max(after.size(), before.size()); ++r) {
                    const QString was = r < before.size() ? before[r][c] : QString();
                    const QString is = r < after.size() ? after[r][c] : QString();
                    if (was != is)
                        changed.insert(c);
                }
            std::set<int> columns; // columns announced from the car-number row down
            for (const auto& [from, to] : announced)
                if (to.row() + 1 >= carRow)
                    for (int c = from.column(); c <= to.column(); ++c)
                        columns.insert(c);
            for (const int c : columns)
                EXPECT_TRUE(changed.count(c) || c == fastestBefore || c == fastestAfter)
                    << "column " << c << " announced at tick " << checked;
            ++checked;
            if (changed.size() == 1 && columns.size() == 1)
                ++oneCar;
        }
        announced.clear();
        resets = 0;
        before = after;
        fastestBefore = fastestAfter;
    });
    EXPECT_GT(checked, 20);
    EXPECT_GT(oneCar, 3);
    // The update ends with the grid of a Refresh.
    kit.main->triggerUpdateDisplays();
    const QList<QStringList> live = AnalysisGridRows(grid);
    f3->Item(QStringLiteral("mnuRefresh"))->trigger();
    EXPECT_EQ(AnalysisGridRows(grid), live);
}

// F3's summary rows (the car numbers and their averages) stay under the title row while the user
// goes down the lap rows, and the lap columns below them keep their car numbers in view.
TEST(LapTimeWindow, SummaryRowsStayInViewWhileTheLapRowsScroll)
{
    AnalysisWindowKit kit;
    ASSERT_TRUE(kit.started);
    const std::pair<TAnalysisWindow*, LapTimeReport*> shown = ShownF3(kit);
    TAnalysisWindow* f3 = shown.first;
    ASSERT_TRUE(f3 && shown.second);
    f3->Item(QStringLiteral("mnuVsLaps"))->setChecked(true);
    f3->Item(QStringLiteral("mnuSortByLapTimes"))->setChecked(false);
    f3->resize(700, 320);
    kit.FeedInChunks(GenerateRaceFeedText(ShortAnalysisRace()), 200);
    kit.main->triggerUpdateDisplays();
    f3->Item(QStringLiteral("mnuRefresh"))->trigger();
    QApplication::processEvents();

    ReportGrid& grid = f3->Results();
    const int frozen = grid.FixedRows() - 1;
    ASSERT_GE(frozen, shown.second->Analysis().CarNumberRow);
    LiveSectionsView& view = grid.View();
    ASSERT_GT(view.model()->rowCount(), frozen + 20);
    // The user clicks a lap cell, then goes to the grid's end.
    view.setFocus();
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {},
                      view.visualRect(view.model()->index(frozen + 1, 1)).center());
    QTest::keyClick(view.viewport(), Qt::Key_End, Qt::ControlModifier);
    QApplication::processEvents();
    ASSERT_GT(view.verticalScrollBar()->value(), 0);
    ASSERT_GT(view.rowAt(view.viewport()->height() / 2), frozen);

    QTableView* rows = view.Tables().at(2);
    ASSERT_TRUE(rows->isVisible());
    int height = 0;
    for (int r = 0; r < frozen; ++r)
        height += view.rowHeight(r);
    EXPECT_EQ(rows->geometry().top(), view.viewport()->geometry().top());
    EXPECT_EQ(rows->height(), height);
    // Its first rows are the grid's first rows, whatever the grid's scroll.
    EXPECT_EQ(rows->indexAt(QPoint(2, 1)).row(), 0);
    const int carRow = shown.second->Analysis().CarNumberRow - 1;
    const QPoint carCell(rows->columnViewportPosition(1) + 2, rows->rowViewportPosition(carRow) + 1);
    EXPECT_EQ(rows->indexAt(carCell).row(), carRow);
    EXPECT_EQ(rows->indexAt(carCell).data().toString().trimmed(), grid.Grid().Cell(1, carRow + 1).trimmed());
    EXPECT_FALSE(rows->indexAt(carCell).data().toString().trimmed().isEmpty());
}

// "Invalidate Lap" on a lap cell of F3 (its cell model under the model tester while F3 computes
// again): asked with the lap's time; Yes marks the lap "INVALIDATED", moves the fast lap when it
// was the fast lap and tells so. Abort, a lap answer that is no number or lies beyond the car's laps
// and a replay in view change nothing.
TEST(LapTimeWindow, InvalidateLapMarksTheLapOfTheClickedCell)
{
    AnalysisWindowKit kit;
    ASSERT_TRUE(kit.started);
    const std::pair<TAnalysisWindow*, LapTimeReport*> shown = ShownF3(kit);
    TAnalysisWindow* f3 = shown.first;
    LapTimeReport* report = shown.second;
    ASSERT_TRUE(f3 && report);
    f3->Item(QStringLiteral("mnuVsLaps"))->setChecked(true);
    f3->Item(QStringLiteral("mnuSortByLapTimes"))->setChecked(false);
    QAbstractItemModelTester tester(&f3->Results().Model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    kit.FeedInChunks(GenerateRaceFeedText(ShortAnalysisRace()), 200);
    kit.main->triggerUpdateDisplays();
    f3->Item(QStringLiteral("mnuRefresh"))->trigger();

    const ResultsGrid& grid = f3->Results().Grid();
    const LapTimeAnalysis& analysis = report->Analysis();
    const QString number = grid.Cell(1, analysis.CarNumberRow).trimmed();
    RaceModel& model = kit.model;
    const auto car = [&]() -> TCompetitorInfo& { return model.CompetitorList[FindCompetitor(model, number, false)]; };
    const auto rowOfLap = [&](int lap) {
        for (int row = analysis.FirstLapRow; row < grid.RowCount(); ++row)
            if (grid.Cell(0, row) == QString::number(lap))
                return row;
        return -1;
    };
    QStringList questions;
    QStringList messages;
    QString lapAnswer;
    DialogButton choice = DialogButton::Yes;
    DialogHandlers handlers;
    handlers.message = [&](const QString& text, MessageIcon) { messages << text; };
    handlers.choice = [&](const QString&, const QString& text, const QList<DialogButton>& buttons,
                          DialogButton defaultButton) {
        questions << text;
        EXPECT_EQ(buttons, (QList<DialogButton>{DialogButton::Yes, DialogButton::Abort}));
        EXPECT_EQ(defaultButton, DialogButton::Abort);
        return choice;
    };
    handlers.input = [&](const QString& caption, const QString& prompt, const QString&) {
        questions << caption + QStringLiteral(": ") + prompt;
        return lapAnswer;
    };
    ScopedDialogHandlers scoped(std::move(handlers));
    const auto invalidate = [&](int row) {
        questions.clear();
        messages.clear();
        f3->CellPressed(1, row);
        f3->Item(QStringLiteral("mnuInvalidateLap"))->trigger();
        kit.main->triggerUpdateDisplays();
    };

    // The fast lap: the next best lap takes its place.
    const int32_t fastLap = car().FastLap;
    ASSERT_GT(fastLap, 1);
    const TSessionInfo& session = model.CurrentSession;
    const QString time =
        FormatSeconds(double(car().LapTimes.at(fastLap).LapTime) / 1000.0 / double(std::max(1, session.TimeDivisor)),
                      true, session.TimeDigits);
    invalidate(rowOfLap(fastLap));
    EXPECT_EQ(questions, QStringList{QStringLiteral("Invalidate Lap #") + QString::number(fastLap) +
                                     QStringLiteral(" for Car #") + number + QStringLiteral("?\r\n") + time});
    EXPECT_EQ(car().LapTimes.at(fastLap).Status, QStringLiteral("INVALIDATED"));
    EXPECT_NE(car().FastLap, fastLap);
    EXPECT_EQ(messages, QStringList{QStringLiteral("Refresh displays for updated Fast Lap for Car #") + number +
                                    QStringLiteral(". Changed from ") + QString::number(fastLap) +
                                    QStringLiteral(" to ") + QString::number(car().FastLap) + QStringLiteral(".")});

    // Another lap: the fast lap stays.
    const int32_t newFast = car().FastLap;
    int32_t other = 2;
    while (other == fastLap || other == newFast)
        ++other;
    invalidate(rowOfLap(other));
    EXPECT_EQ(car().LapTimes.at(other).Status, QStringLiteral("INVALIDATED"));
    EXPECT_EQ(car().FastLap, newFast);
    EXPECT_EQ(messages,
              QStringList{QStringLiteral("Lap #") + QString::number(other) + QStringLiteral(" Invalidated for Car #") +
                          number + QStringLiteral(". No change to Fast Lap required.")});

    // Abort, and a replay in view: nothing changes.
    const QString status = car().LapTimes.at(1).Status;
    choice = DialogButton::Abort;
    invalidate(rowOfLap(1));
    EXPECT_EQ(questions.size(), 1);
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_EQ(car().LapTimes.at(1).Status, status);
    choice = DialogButton::Yes;
    model.ReplayState.Active = true;
    invalidate(rowOfLap(1));
    model.ReplayState.Active = false;
    EXPECT_TRUE(questions.isEmpty());
    EXPECT_EQ(messages, QStringList{QStringLiteral("Not available while replaying")});
    EXPECT_EQ(car().LapTimes.at(1).Status, status);

    // The time layout gives no lap: it is asked for; no number, or one beyond the laps, changes
    // nothing.
    kit.main->triggerUpdateDisplays(); // the views show the live race again
    f3->Item(QStringLiteral("mnuVsLaps"))->setChecked(false);
    f3->Item(QStringLiteral("mnuRefresh"))->trigger();
    const QString askLap = QStringLiteral("Invalidate Lap: Enter Lap to Invalidate for Car #") + number;
    for (const char* answer : {"abc", "9999", ""}) {
        SCOPED_TRACE(answer);
        lapAnswer = QString::fromLatin1(answer);
        invalidate(analysis.FirstLapRow + 1);
        EXPECT_EQ(questions, QStringList{askLap});
        EXPECT_TRUE(messages.isEmpty());
        EXPECT_EQ(car().LapTimes.at(1).Status, status);
    }
    lapAnswer = QStringLiteral("1");
    invalidate(analysis.FirstLapRow + 1);
    ASSERT_EQ(questions.size(), 2);
    EXPECT_EQ(car().LapTimes.at(1).Status, QStringLiteral("INVALIDATED"));
}

} // namespace
