#include <gtest/gtest.h>

#include "app/alertwindow.h"
#include "app/core/displayloop.h"
#include "app/installedprogram.h"
#include "app/mainwindow.h"
#include "app/programkit.h"
#include "app/windowmanagement.h"
#include "grids/livesectionsview.h"
#include "model/changeset.h"
#include "model/competitorregistry.h"
#include "model/racemodel.h"
#include "racefeedgen/racefeedgenerator.h"
#include "reports/analyses/reportgrid.h"
#include "reports/live/core/linechartmodel.h"
#include "reports/live/linechartgrid.h"
#include "reports/live/linechartwindow.h"
#include "reports/live/livewindows.h"
#include "reports/live/pitlanemonitor.h"
#include "reports/live/runningorderwindow.h"
#include "reports/timecards/timecards.h"
#include "reports/timecards/timecardwindow.h"
#include "support/inputloopkit.h"
#include "ui/dialogs.h"
#include "ui/pickdialogs.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QColor>
#include <QDeadlineTimer>
#include <QFile>
#include <QFontMetrics>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPrinter>
#include <QScrollBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>

namespace {

// The program started with its window management, the live windows and the time cards.
struct LineChartKit : ProgramKit
{
    LineChartKit()
    {
        started = Start([this](TfrmMain& m) {
            RegisterAlertWindow(m);
            InstallWindowManagement(m, *windows);
            InstallLiveWindows(m);
            InstallTimeCards(m);
        });
    }
    ~LineChartKit() { WindowSet::ClearFactories(); }

    TfrmLineChart* Chart() const { return qobject_cast<TfrmLineChart*>(windows->Find(QStringLiteral("frmLineChart"))); }
    // The chart shown and following a generated race.
    TfrmLineChart* FeedRace(double hours)
    {
        TfrmLineChart* chart = Chart();
        main->Item(QStringLiteral("mnuUpdateLineChart"))->setChecked(true);
        chart->show();
        RaceFeedSettings settings;
        settings.cars = 12;
        settings.hours = hours;
        settings.seed = 3;
        FeedInChunks(GenerateRaceFeedText(settings), 200);
        return chart;
    }

    bool started = false;
};

// The column of lap group `group` whose timing line was crossed by at least `cars` cars; -1 when none.
int BusyColumn(const LineChartModel& chart, int group, int cars)
{
    for (int line = 0; line < chart.TimeLineCount(); ++line) {
        const LineChartLine* entry = LineChartEntry(chart.Laps(), group, line);
        if (entry && entry->Crossings.size() >= cars && !chart.ColumnHidden(group * chart.TimeLineCount() + line + 1))
            return group * chart.TimeLineCount() + line + 1;
    }
    return -1;
}

// A practice session with the timing lines SF and T1 for a window of its own.
struct StandaloneChart
{
    StandaloneChart()
    {
        for (const char* name : {"SF", "T1"}) {
            TTimeLine line;
            line.Name = QString::fromLatin1(name);
            line.TrackLine = line.Name;
            model.TrackModel.TimeLines.append(line);
        }
        model.TrackModel.SFLine = QStringLiteral("SF");
        model.CurrentSession.RunType = QStringLiteral("P");
        model.CurrentSession.TimeDivisor = 1;
        chart.clock = [] { return 45000.0; };
        for (const auto& [number, track] : {std::pair{"1", "Y"}, {"2", "G"}}) {
            FindCompetitor(model, QString::fromLatin1(number), true);
            LineChartCrossingRow row;
            row.Number = QString::fromLatin1(number);
            row.TimeLine = QStringLiteral("SF");
            row.ElapsedTime = 1000 * row.Number.toInt();
            row.TimeOfDay = 36000000 + row.ElapsedTime;
            row.Lap = 1;
            row.TrackStatus = QString::fromLatin1(track);
            row.CrossingStatus = QStringLiteral("T");
            chart.AddLineCrossing(row);
        }
        StartupWindowEntry entry;
        entry.ClassName = QStringLiteral("TfrmLineChart");
        entry.ObjectName = QStringLiteral("frmLineChart");
        entry.Caption = QStringLiteral("Line Chart");
        LineChartWindowServices services;
        services.Model = &model;
        services.addCarToGraphList = [this](const QString& number) { graphCars.append(number); };
        services.freezeWindow = [this]() -> TfrmRunningOrder* {
            ++freezeCalls;
            return nullptr;
        };
        window = std::make_unique<TfrmLineChart>(entry, AnalysisFrameServices(), chart, std::move(services), nullptr);
        window->SyncGrids();
    }

    RaceModel model;
    LineChartModel chart{model, nullptr};
    QStringList graphCars;
    int freezeCalls = 0;
    std::unique_ptr<TfrmLineChart> window;
};

// The last column wholly in the grid's view that the grid shows.
int LastWhollyShownColumn(const QTableView& grid)
{
    const QHeaderView& across = *grid.horizontalHeader();
    int last = -1;
    for (int column = std::max(0, grid.columnAt(0)); column < grid.model()->columnCount(); ++column) {
        if (across.isSectionHidden(column))
            continue;
        if (across.sectionViewportPosition(column) + across.sectionSize(column) > grid.viewport()->width())
            break;
        last = column;
    }
    return last;
}

void MoveMouseOver(QTableView& grid, int column, int row)
{
    const QPointF at = grid.visualRect(grid.model()->index(row, column)).center();
    QMouseEvent move(QEvent::MouseMove, at, grid.viewport()->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(grid.viewport(), &move);
}

// The crossing cells the grid shows (not its titles and row numbers).
int CrossingCellsShown(const LineChartTableModel& table)
{
    int shown = 0;
    for (int row = 1; row < table.rowCount(); ++row)
        for (int column = 1; column < table.columnCount(); ++column)
            shown += !table.data(table.index(row, column)).toString().isEmpty();
    return shown;
}

// Every text of the grid, row by row.
QStringList GridTexts(const LineChartTableModel& table)
{
    QStringList texts;
    for (int row = 0; row < table.rowCount(); ++row) {
        QStringList cells;
        for (int column = 0; column < table.columnCount(); ++column)
            cells.append(table.data(table.index(row, column)).toString());
        texts.append(cells.join(QLatin1Char(',')));
    }
    return texts;
}

} // namespace

TEST(LineChartGrid, ModelsPassTheTesterWhileARaceIsAddedDrainByDrainAndAcrossARebuild)
{
    RaceFeedSettings settings;
    settings.cars = 20;
    settings.hours = 1;
    settings.seed = 1;
    const std::string feed = GenerateRaceFeedText(settings);

    InputLoopKit kit;
    LineChartModel chart(kit.Model, &kit.Feed.Database);
    chart.SetShown(true);
    LineChartTableModel table(chart, kit.Model);
    LineChartIndexModel index(chart, kit.Model);
    QAbstractItemModelTester tableTester(&table, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QAbstractItemModelTester indexTester(&index, QAbstractItemModelTester::FailureReportingMode::Fatal);
    int resets = 0;
    int insertedColumns = 0;
    QObject::connect(&table, &QAbstractItemModel::modelReset, [&resets] { ++resets; });
    QObject::connect(
        &table, &QAbstractItemModel::columnsInserted,
        [&insertedColumns](const QModelIndex&, int first, int last) { insertedColumns += last - first + 1; });
    int rebuilds = 0; // the chart emptied and read again, or laid out for other timing lines
    kit.FeedInDrains(feed, 200, [&](const ModelChangeSet& changes) {
        const uint64_t generation = chart.Generation();
        chart.NoteCrossings();
        chart.TickChanges(changes);
        rebuilds += chart.Generation() != generation || chart.TimeLineCount() != table.LineCount();
        index.Sync(table.Sync(chart.TakeFirstChangedGroup()));
        EXPECT_EQ(table.columnCount(), chart.Laps().isEmpty() ? 0 : chart.ColumnCount());
        EXPECT_EQ(index.rowCount(), chart.Laps().size());
        const int last = table.columnCount() - 1;
        for (int row = 0; row < table.rowCount() && last > 0; ++row)
            EXPECT_EQ(table.data(table.index(row, last)).toString(), chart.CellText(last, row + 1));
        return true;
    });
    ASSERT_GT(chart.Laps().size(), 10);
    EXPECT_LE(resets, rebuilds);
    EXPECT_GT(insertedColumns, 10 * chart.TimeLineCount());

    // The rebuild resets both and reads the same grid again.
    const int columns = table.columnCount();
    chart.ClearLineChart();
    index.Sync(table.Sync(chart.TakeFirstChangedGroup()));
    EXPECT_EQ(resets, rebuilds + 1);
    EXPECT_EQ(table.columnCount(), columns);
    EXPECT_EQ(table.rowCount(), chart.RowCount() - 1);
}

TEST(LineChartWindow, FollowsTheFeedLocksItsTopAndFreezesOneRunningOrderOfItsOwn)
{
    LineChartKit kit;
    ASSERT_TRUE(kit.started);
    TfrmLineChart* chart = kit.FeedRace(0.25);
    const LineChartModel& laps = chart->Chart();
    ASSERT_GT(laps.Laps().size(), 3);
    EXPECT_EQ(chart->Table().columnCount(), laps.ColumnCount());
    EXPECT_EQ(chart->Index().rowCount(), laps.Laps().size());

    // Following: the view shows the last group.
    const LineChartViewport view = chart->Viewport();
    EXPECT_GE(view.LeftColumn + view.VisibleColumns + laps.TimeLineCount(), chart->Table().columnCount());
    // "Lock Top" keeps the first crossing rows in view.
    QScrollBar* vertical = chart->sgdResults()->verticalScrollBar();
    if (vertical->maximum() > 0) {
        vertical->setValue(vertical->maximum());
        EXPECT_EQ(vertical->value(), 0);
    }

    // A timing-line title double-clicked twice: one running order of the chart's own, frozen there.
    const int group = 2;
    const int column = BusyColumn(laps, group, 3);
    ASSERT_GT(column, 0);
    const LineChartLine* entry = LineChartEntry(laps.Laps(), group, (column - 1) % laps.TimeLineCount());
    chart->ClickedCol = column;
    chart->ClickedRow = 1;
    chart->DoubleClick();
    chart->DoubleClick();
    const QList<TfrmRunningOrder*> orders =
        kit.main->findChildren<TfrmRunningOrder*>(QStringLiteral("frmLineChartRunningOrder"));
    ASSERT_EQ(orders.size(), 1);
    TfrmRunningOrder* frozen = orders.front();
    EXPECT_NE(kit.windows->Find(QStringLiteral("frmRunningOrder")), frozen);
    EXPECT_TRUE(frozen->isVisible());
    EXPECT_EQ(frozen->Timer().interval(), 1000);
    EXPECT_FALSE(frozen->Checked(QStringLiteral("mnuBlendLine")));
    ASSERT_GT(frozen->Board().FrozenOrder.size(), 1);
    EXPECT_EQ(frozen->Board().FrozenOrder[1].Number, entry->Crossings[0].Number.text());
    EXPECT_TRUE(kit.dialogs.messages.isEmpty());
    // Its live half lists the field of every class at once, before its menu was ever opened.
    ASSERT_GE(kit.main->Model().ClassTable.size(), 2);
    ASSERT_GT(kit.main->Model().LeaderTrackOrder.size(), 3);
    EXPECT_GT(frozen->Board().DisplayOrder.size(), 3);
    frozen->TimerTick();
    EXPECT_GT(frozen->Board().DisplayOrder.size(), 3);

    // A double-click on a crossing opens the car's card; with Ctrl the next car joins the last card.
    const QString first = entry->Crossings[0].Number.text();
    const QString second = entry->Crossings[1].Number.text();
    chart->ClickedRow = 2;
    chart->ClickShift = Qt::NoModifier;
    chart->DoubleClick();
    QList<AnalysisWindow*> cards = kit.main->Windows().Group(WindowGroup::TimeCards);
    ASSERT_FALSE(cards.isEmpty());
    auto* card = dynamic_cast<TfrmTimeCard*>(cards.back());
    ASSERT_TRUE(card);
    EXPECT_EQ(card->CarListText, first);
    chart->ClickedRow = 3;
    chart->ClickShift = Qt::ControlModifier;
    chart->DoubleClick();
    EXPECT_TRUE(card->Cars().contains(second));
    EXPECT_EQ(kit.main->Windows().Group(WindowGroup::TimeCards).size(), cards.size());
}

// The freeze a double-click on a timing-line title takes belongs to the chart's own running order:
// the running order (F9) and the pit-lane monitor opened afterwards follow the live order with
// their plain captions, also after their "Refresh".
TEST(LineChartWindow, AFreezeStaysInTheRunningOrderTheDoubleClickOpened)
{
    LineChartKit kit;
    ASSERT_TRUE(kit.started);
    RaceFeedSettings settings;
    settings.cars = 12;
    settings.hours = 0.3;
    settings.seed = 3;
    const std::string feed = GenerateRaceFeedText(settings);
    const size_t half = feed.find("\r\n", feed.size() / 2) + 2;
    TfrmLineChart* chart = kit.Chart();
    kit.main->Item(QStringLiteral("mnuUpdateLineChart"))->setChecked(true);
    chart->show();
    kit.FeedInChunks(feed.substr(0, half), 200);
    const LineChartModel& laps = chart->Chart();
    ASSERT_GT(laps.Laps().size(), 3);

    // The user double-clicks the title of a timing line: the chart's own running order freezes.
    const int column = BusyColumn(laps, 1, 3);
    ASSERT_GT(column, 0);
    QTableView* grid = chart->sgdResults();
    grid->scrollTo(grid->model()->index(0, column));
    const QPoint title = grid->visualRect(grid->model()->index(0, column)).center();
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, title);
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, title);
    const QList<TfrmRunningOrder*> orders =
        kit.main->findChildren<TfrmRunningOrder*>(QStringLiteral("frmLineChartRunningOrder"));
    ASSERT_EQ(orders.size(), 1);
    TfrmRunningOrder* frozen = orders.front();
    ASSERT_TRUE(frozen->isVisible());
    EXPECT_GE(frozen->Board().FreezeLap, 0);
    frozen->close();

    kit.main->Item(QStringLiteral("mnuRunningOrder"))->trigger();
    kit.main->Item(QStringLiteral("mnuPitLaneMonitor"))->trigger();
    auto* order = qobject_cast<TfrmRunningOrder*>(kit.windows->Find(QStringLiteral("frmRunningOrder")));
    auto* pitLane = qobject_cast<TfrmPitLaneMonitor*>(kit.windows->Find(QStringLiteral("frmPitLaneMonitor")));
    ASSERT_TRUE(order && pitLane);
    ASSERT_TRUE(order->isVisible() && pitLane->isVisible());
    kit.FeedInChunks(feed.substr(half), 200, [&] {
        order->TimerTick();
        pitLane->TimerTick();
    });
    QApplication::setActiveWindow(order);
    QTest::keyClick(order->Results()->View().viewport(), Qt::Key_F5);
    QApplication::setActiveWindow(pitLane);
    QTest::keyClick(pitLane->Results()->View().viewport(), Qt::Key_F5);

    EXPECT_EQ(order->windowTitle(), QStringLiteral("Running Order"));
    EXPECT_EQ(order->Board().FreezeLap, -1);
    EXPECT_LE(order->Board().FrozenOrder.size(), 1);
    EXPECT_EQ(pitLane->windowTitle(), QStringLiteral("Pit Lane Monitor"));
    EXPECT_EQ(pitLane->Board().FreezeLap, -1);
    // The running order still lists the live field.
    EXPECT_GT(order->Board().DisplayOrder.size(), 3);
}

TEST(LineChartWindow, SavesItsGridAsCsvAndPrintsItToPdf)
{
    LineChartKit kit;
    ASSERT_TRUE(kit.started);
    TfrmLineChart* chart = kit.FeedRace(0.1);
    ASSERT_FALSE(chart->Chart().Laps().isEmpty());
    QTemporaryDir dir;
    const QString csv = dir.filePath(QStringLiteral("chart.csv"));
    const QString pdf = dir.filePath(QStringLiteral("chart.pdf"));
    QString csvTitle;
    PickDialogHandlers handlers;
    handlers.file = [&](const FileDialogRequest& request) {
        csvTitle = request.title;
        return csv;
    };
    handlers.print = [&pdf](QPrinter& printer) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        return true;
    };
    const ScopedPickDialogHandlers scoped(std::move(handlers));

    chart->Item(QStringLiteral("mnuSaveCSV"))->trigger();
    EXPECT_EQ(csvTitle, QStringLiteral("Save LapTimes as CSV file"));
    QFile file(csv);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), chart->Table().rowCount() + 1);
    EXPECT_TRUE(lines[0].contains(chart->Chart().LapLabel(0))); // the lap labels' title row
    EXPECT_TRUE(lines[2].startsWith(QStringLiteral("1,")));     // the first crossing row
    EXPECT_TRUE(lines[2].contains(chart->Chart().Laps()[0].Lines[0].Crossings.isEmpty()
                                      ? QString()
                                      : chart->Chart().Laps()[0].Lines[0].Crossings[0].Number.text()));

    chart->Item(QStringLiteral("mnuPrint"))->trigger();
    QFile printed(pdf);
    ASSERT_TRUE(printed.open(QIODevice::ReadOnly));
    EXPECT_TRUE(printed.read(4) == "%PDF");
}

TEST(LineChartWindow, DetailStripHighlightGraphCarAndAFailedFreeze)
{
    StandaloneChart s;
    TfrmLineChart& window = *s.window;
    ASSERT_EQ(window.Table().columnCount(), 3);

    // Selecting a crossing fills the strip and highlights the car.
    window.SelectCell(1, 3);
    EXPECT_EQ(window.LabelText(QStringLiteral("labNr")), QStringLiteral("2"));
    EXPECT_EQ(window.LabelText(QStringLiteral("labCarInFront")), QStringLiteral("# 1"));
    EXPECT_EQ(window.HighlightedCar, QStringLiteral("2"));
    EXPECT_EQ(window.Table().data(window.Table().index(2, 1), Qt::BackgroundRole).value<QColor>(),
              QColor(255, 165, 0)); // the highlight colour
    // A title cell clears the highlight.
    window.SelectCell(1, 1);
    EXPECT_EQ(window.HighlightedCar, QString());

    // "Add To LapTime Chart" hands the graph the bare car number.
    ASSERT_EQ(s.chart.CellText(1, 2), QStringLiteral("1Y"));
    window.ClickedCol = 1;
    window.ClickedRow = 2;
    window.AddToLapTimeChart();
    EXPECT_EQ(s.graphCars, QStringList{QStringLiteral("1")});

    // A freeze window that cannot be made is reported.
    QStringList messages;
    DialogHandlers handlers;
    handlers.message = [&messages](const QString& text, MessageIcon) { messages.append(text); };
    const ScopedDialogHandlers scoped(std::move(handlers));
    window.ClickedRow = 1;
    window.DoubleClick();
    EXPECT_EQ(s.freezeCalls, 1);
    EXPECT_EQ(messages, QStringList{QStringLiteral("Could not open Freeze Order Window")});

    // A group made before a timing line existed has nothing to freeze at that line.
    TTimeLine added;
    added.Name = added.TrackLine = QStringLiteral("T2");
    s.model.TrackModel.TimeLines.append(added);
    window.ClickedCol = 3; // group 0, T2
    window.DoubleClick();
    EXPECT_EQ(s.freezeCalls, 1);
    EXPECT_EQ(messages.size(), 1);
}

TEST(LineChartWindow, PagesOverHiddenTimingLinesFollowsTheLapIndexHighlightsUnderTheMouseAndTakesANewFont)
{
    LineChartKit kit;
    ASSERT_TRUE(kit.started);
    TfrmLineChart* chart = kit.FeedRace(0.5);
    const LineChartModel& laps = chart->Chart();
    QTableView& grid = *chart->sgdResults();
    const int n = laps.TimeLineCount();
    int hidden = 0;
    for (int column = 1; column <= n; ++column)
        hidden += grid.isColumnHidden(column);
    ASSERT_GT(hidden, 0); // the track hides some of its timing lines
    ASSERT_GT(laps.Laps().size(), 8);

    // ">>>" makes the last column wholly in view the left one; "<<<" comes back to where it was.
    chart->PauseScroll();
    chart->ScrollTo(2, grid.model()->columnCount() / 3);
    const int start = grid.columnAt(0);
    const int last = LastWhollyShownColumn(grid);
    ASSERT_GT(last, start);
    chart->PageRight();
    EXPECT_EQ(grid.columnAt(0), last);
    chart->PageLeft();
    EXPECT_EQ(grid.columnAt(0), start);
    for (int page = 0; page < grid.model()->columnCount() && grid.horizontalScrollBar()->value() > 0; ++page)
        chart->PageLeft();
    EXPECT_EQ(grid.horizontalScrollBar()->value(), 0);

    // A lap picked in the index grid scrolls the crossings to the group that holds it, at the top.
    const int group = int(laps.Laps().size()) / 2;
    const LineChartLine* first = LineChartEntry(laps.Laps(), group, 0);
    ASSERT_TRUE(first && !first->Crossings.isEmpty());
    int row = 0;
    while (row < chart->Index().rowCount() &&
           chart->Index().data(chart->Index().index(row, 0)).toString().trimmed().toInt() !=
               first->Crossings.front().Lap)
        ++row;
    ASSERT_LT(row, chart->Index().rowCount());
    chart->sgdIndex()->setCurrentIndex(chart->Index().index(row, 0));
    EXPECT_EQ((grid.columnAt(0) - 1) / n, group);
    EXPECT_EQ(grid.verticalScrollBar()->value(), 0);

    // "Highlight MouseOver Car": the car under the mouse is highlighted, not while unchecked.
    const int column = BusyColumn(laps, group, 2);
    ASSERT_GT(column, 0);
    const QString car = LineChartCarNumber(laps.CellText(column, 2), kLineChartHoverMarkers);
    const QString other = LineChartCarNumber(laps.CellText(column, 3), kLineChartHoverMarkers);
    ASSERT_NE(car, other);
    MoveMouseOver(grid, column, 1);
    EXPECT_NE(chart->HighlightedCar, car);
    chart->Item(QStringLiteral("mnuDynamicHighlight"))->trigger();
    MoveMouseOver(grid, column, 1);
    EXPECT_EQ(chart->HighlightedCar, car);
    chart->Item(QStringLiteral("mnuDynamicHighlight"))->trigger();
    MoveMouseOver(grid, column, 2);
    EXPECT_EQ(chart->HighlightedCar, car);

    // A larger font lays both grids out again at the next refresh; hidden timing lines stay hidden.
    QFont larger = grid.font();
    larger.setPointSizeF(larger.pointSizeF() * 2);
    chart->centralWidget()->setFont(larger);
    chart->Item(QStringLiteral("mnuRefresh"))->trigger();
    const QFontMetrics metrics(larger);
    int shown = 1;
    while (grid.isColumnHidden(shown))
        ++shown;
    EXPECT_EQ(grid.columnWidth(shown), metrics.horizontalAdvance(QStringLiteral("XXXX")) + 2);
    EXPECT_EQ(grid.rowHeight(0), metrics.height() + 2);
    EXPECT_EQ(chart->sgdIndex()->columnWidth(1), metrics.horizontalAdvance(QStringLiteral("00:00:00")) + 10);
    for (int column = 1; column <= n; ++column)
        EXPECT_EQ(grid.isColumnHidden(column), laps.ColumnHidden(column));
}

// Opened with its key (Shift+F9), "Update LineChart" checked in the Options menu, while the program
// replays a generated race as it replays a file named on its command line: paused twice during the
// race, the grid shows the crossings so far and more the second time, without "Refresh"; at the
// end it holds what "Refresh" (F5) reads from the whole table.
TEST(LineChartWindow, OpenedWithItsKeyGrowsWhileARaceReplays)
{
    RaceFeedSettings settings;
    settings.cars = 12;
    settings.hours = 0.08;
    settings.seed = 3;
    QTemporaryDir folder;
    const QString race = folder.filePath(QStringLiteral("race.log"));
    {
        QFile file(race);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray::fromStdString(GenerateRaceFeedText(settings)));
    }
    const InstalledFactoriesReset factories;
    ProgramKit kit({race, QStringLiteral("-offline")});
    // Paced by the feed's heartbeats: about 20 race seconds a second.
    kit.WriteSettings(QStringLiteral("Playback"), QStringLiteral("Speed"), QStringLiteral("20"));
    ASSERT_TRUE(kit.Start([&](TfrmMain& main) { InstallProgramSteps(main, *kit.windows); }));
    TfrmMain& main = *kit.main;

    ChooseFromMainMenu(main, QStringLiteral("mnuOptions"), QStringLiteral("mnuUpdateLineChart"));
    ASSERT_TRUE(main.Item(QStringLiteral("mnuUpdateLineChart"))->isChecked());
    PressInMain(main, Qt::Key_F9, Qt::ShiftModifier);
    auto* chart = qobject_cast<TfrmLineChart*>(kit.windows->Find(QStringLiteral("frmLineChart")));
    ASSERT_NE(chart, nullptr);
    ASSERT_TRUE(chart->isVisible());

    // Plays until the race clock passes `seconds` (or the file ends), then pauses and lets the
    // input and display timers tick until the chart has taken every line played: every line is
    // decoded, a display tick took the changes, and the chart read the crossings noted then at its
    // turn. The bounds only keep a broken replay from hanging the test run.
    const auto settled = [&] {
        const ModelChangeSet& changes = kit.model.Changes;
        return main.Input().Size() == 0 && changes.changedCars().empty() && changes.allCarChanges() == 0 &&
               changes.sessionChanges() == 0 && !chart->Chart().CrossingsNoted() &&
               main.Display().WaitingWindows() == 0;
    };
    const auto playTo = [&](double seconds) {
        const QDeadlineTimer deadline(std::chrono::minutes(5));
        while (main.steps.replayFileOpen() && main.steps.replayPlaying() &&
               kit.model.CurrentSession.ElapsedSeconds < seconds && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        if (main.steps.replayPlaying())
            main.steps.toggleReplayPlay();
        const QDeadlineTimer bound(std::chrono::minutes(2));
        while (!settled() && !bound.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        EXPECT_TRUE(settled()) << "the windows did not catch up with the replay";
        return CrossingCellsShown(chart->Table());
    };
    main.steps.loadAndPlayReplay(race);
    // Past the leader's second lap, then past its third.
    const int early = playTo(230);
    EXPECT_GT(early, 2 * settings.cars);
    main.steps.toggleReplayPlay();
    const int later = playTo(330);
    EXPECT_GT(later, early);

    main.steps.toggleReplayPlay();
    playTo(24 * 3600);
    ASSERT_FALSE(main.steps.replayFileOpen()) << "the replay did not end";
    const QStringList followed = GridTexts(chart->Table());
    EXPECT_GT(CrossingCellsShown(chart->Table()), later);
    const uint64_t generation = chart->Chart().Generation();
    QApplication::setActiveWindow(chart);
    QTest::keyClick(chart->sgdResults(), Qt::Key_F5);
    EXPECT_GT(chart->Chart().Generation(), generation);
    EXPECT_EQ(GridTexts(chart->Table()), followed);
}
