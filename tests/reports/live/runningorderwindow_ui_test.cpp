/*
 * Runs the running order window inside a started program and checks it through its menu items,
 * settings files, dialogs and the race feed. A test starts a RunningOrderKit, finds the window by
 * object name, acts on it and then reads the result from the grid, the board, the race model or a
 * file. The tests write orders straight into the window's board and call UpdateTitles where the
 * columns have to follow. Dialogs are answered by scripted handlers, which must be in place before
 * the action that opens them. Two tests feed a generated race, and one uses a second thread to
 * hold the input lock.
 */
#include <gtest/gtest.h>

#include "app/alertwindow.h"
#include "app/core/classfilter.h"
#include "app/mainwindow.h"
#include "app/programkit.h"
#include "app/windowmanagement.h"
#include "grids/core/resultsgrid.h"
#include "grids/livesectionsview.h"
#include "grids/resultsmodel.h"
#include "model/classes.h"
#include "model/competitorregistry.h"
#include "model/racemodel.h"
#include "racefeedgen/racefeedgenerator.h"
#include "reports/analyses/reportgrid.h"
#include "reports/live/core/linechartmodel.h"
#include "reports/live/linechartwindow.h"
#include "reports/live/liveordertestcars.h"
#include "reports/live/livewindows.h"
#include "reports/live/runningorderwindow.h"
#include "shared/apppaths.h"
#include "shared/inifile.h"
#include "ui/dialogs.h"
#include "ui/pickdialogs.h"
#include "ui/uicolours.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QFile>
#include <QMenu>
#include <QTableView>
#include <QTimer>

#include <deque>
#include <future>
#include <mutex>
#include <thread>

namespace {

// A title row file's bytes: the titles, one a line.
QByteArray RunningOrderFileOf(const QStringList& titles)
{
    // The last title ends with a line break too. These bytes also serve as the expected content of
    // the file that "Reset Columns" writes, so they have to match it exactly.
    QByteArray bytes;
    for (const QString& title : titles)
        bytes += title.toLatin1() + "\r\n";
    return bytes;
}

// The program started with its window management and the live windows, the F9 window among them.
struct RunningOrderKit : ProgramKit
{
    // The fatal assertions of GoogleTest cannot be used in a constructor, so the result is kept in
    // `started` and each test asserts it before touching a window.
    RunningOrderKit()
    {
        started = Start([this](TfrmMain& m) {
            RegisterAlertWindow(m);
            InstallWindowManagement(m, *windows);
            InstallLiveWindows(m);
        });
    }
    // The factories belong to the WindowSet class, not to one kit, so they are cleared here to
    // keep one test's registrations out of the next.
    ~RunningOrderKit() { WindowSet::ClearFactories(); }

    TfrmRunningOrder* Window(const char* name = "frmRunningOrder") const
    {
        // Gives null both when no window has that name and when the window found is of another
        // class.
        return qobject_cast<TfrmRunningOrder*>(windows->Find(QString::fromLatin1(name)));
    }
    TfrmRunningOrder* Make(const char* name) const
    {
        // The object name also picks the window's section in the menu file, so another name gives
        // a window with states of its own.
        StartupWindowEntry entry;
        entry.ClassName = QStringLiteral("TfrmRunningOrder");
        entry.ObjectName = QString::fromLatin1(name);
        entry.Caption = QStringLiteral("Running Order");
        return qobject_cast<TfrmRunningOrder*>(windows->Make(entry).Object);
    }
    QString TitleFile() const { return DataFolderPath() + QStringLiteral("RunningOrder.fields"); }
    // Replaces the title row file with the titles, one a line.
    bool WriteTitleFile(const QStringList& titles) const
    {
        // The result is ignored because a missing file is fine here; only a failed open or write
        // is reported to the caller.
        QFile::remove(TitleFile());
        QFile file(TitleFile());
        if (!file.open(QIODevice::WriteOnly))
            return false;
        return file.write(RunningOrderFileOf(titles)) >= 0;
    }

    bool started = false;
};

// Answers the window's inputs in order (none left: the offered value) and its questions.
struct RunningOrderAnswers
{
    // Both queues are used up from the front, so their order must follow the order in which the
    // test opens the dialogs.
    std::deque<QString> inputs;
    std::deque<DialogButton> choices;
    QStringList asked;

    // The handlers keep a pointer to this object, so it has to outlive the ScopedDialogHandlers
    // that receives them. The tests ensure this by declaring the answers first.
    DialogHandlers Handlers()
    {
        DialogHandlers handlers;
        handlers.message = [this](const QString& text, MessageIcon) { asked.append(text); };
        handlers.input = [this](const QString& caption, const QString&, const QString& value) {
            asked.append(caption);
            if (inputs.empty())
                return value;
            const QString answer = inputs.front();
            inputs.pop_front();
            return answer;
        };
        handlers.choice = [this](const QString&, const QString& text, const QList<DialogButton>&, DialogButton) {
            asked.append(text);
            // With no choice left the answer is Abort, so an extra question never counts as a yes;
            // it still shows up in `asked`.
            const DialogButton answer = choices.empty() ? DialogButton::Abort : choices.front();
            if (!choices.empty())
                choices.pop_front();
            return answer;
        };
        return handlers;
    }
};

} // namespace

TEST(RunningOrderWindow, CreationLaysOutTheDefaultTitlesWritesTheFileAndHidesTheOrderModes)
{
    RunningOrderKit kit;
    ASSERT_TRUE(kit.started);
    TfrmRunningOrder* window = kit.Window();
    ASSERT_TRUE(window);
    const ResultsGrid& grid = window->Results()->Grid();
    EXPECT_EQ(grid.Titles(), RunningOrderDefaultTitles());
    ASSERT_TRUE(QFile::exists(kit.TitleFile()));
    EXPECT_TRUE(window->Item(QStringLiteral("mnuShowDetails"))->isChecked());
    // These items must be both invisible and disabled, so the two states are checked separately
    // for each name.
    for (const char* name : {"mnuFreezeField", "mnuStartGrid", "mnuRestart", "mnuClearFreeze", "mnuBlendLine",
                             "mnuSetLeader", "mnuOpenOnCaution", "mnuAutoFreezeField"}) {
        SCOPED_TRACE(name);
        QAction* item = window->Item(QString::fromLatin1(name));
        ASSERT_TRUE(item);
        EXPECT_FALSE(item->isVisible());
        EXPECT_FALSE(item->isEnabled());
    }
    EXPECT_EQ(window->Item(QStringLiteral("mnuClose"))->shortcut(), QKeySequence(Qt::Key_F9));
    EXPECT_EQ(window->Item(QStringLiteral("mnuUndo"))->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Z));
    // Without a frozen order the reference columns are hidden, the live ones shown.
    EXPECT_EQ(grid.ColumnWidth(grid.FindExactTitle(QStringLiteral("P-"))), 0);
    EXPECT_GT(grid.ColumnWidth(grid.FindExactTitle(QStringLiteral("Gap"))), 0);

    // A saved row is read back; "Reset Columns" writes the defaults over it.
    QStringList saved = RunningOrderDefaultTitles();
    // Swapping two titles gives a row that differs from the defaults but still holds the same
    // columns, so the check after UpdateTitles can only pass if the file was read.
    saved.swapItemsAt(7, 10);
    ASSERT_TRUE(kit.WriteTitleFile(saved));
    window->UpdateTitles();
    EXPECT_EQ(grid.Titles(), saved);
    window->Item(QStringLiteral("mnuResetColumns"))->trigger();
    EXPECT_EQ(grid.Titles(), RunningOrderDefaultTitles());
    QFile file(kit.TitleFile());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Comparing the raw bytes shows that the reset reached the file and not just the grid.
    EXPECT_EQ(file.readAll(), RunningOrderFileOf(RunningOrderDefaultTitles()));
}

TEST(RunningOrderWindow, SettingsGiveThePassAroundColourToTheMapAndCheckHighlightGap)
{
    RunningOrderKit kit;
    ASSERT_TRUE(kit.started);
    TfrmRunningOrder* window = kit.Window();
    IniFile ini(kit.DataFolderPath() + QStringLiteral("layout.ini"));
    // The test passes this same IniFile object to LoadSettings, so the values need not be written
    // to disk first.
    ini.WriteInteger(QStringLiteral("frmRunningOrder"), QStringLiteral("GapThreshold"), 0);
    ini.WriteInteger(QStringLiteral("frmRunningOrder"), QStringLiteral("CautionGapThreshold"), 800);
    // The test writes no pass-around colour to the file. This starting value differs from the
    // expected 255, so the check proves that loading the settings sets the map's colour.
    kit.model.TrackMap.PassAroundColor = 42495;
    window->LoadSettings(ini, QString());
    EXPECT_EQ(kit.model.TrackMap.PassAroundColor, 255);
    // The item is checked even though the gap threshold read from the file is 0.
    EXPECT_TRUE(window->Item(QStringLiteral("mnuHighlightGap"))->isChecked());
    EXPECT_EQ(window->Board().CautionGapThreshold, 800);

    // The other direction: the colour is changed on the map after loading, and saving has to write
    // this 65280 instead of the 255 that loading left there.
    kit.model.TrackMap.PassAroundColor = 65280;
    IniFile written(kit.DataFolderPath() + QStringLiteral("written.ini"));
    ASSERT_TRUE(window->SaveSettings(written, QString(), nullptr));
    EXPECT_EQ(written.ReadInteger(QStringLiteral("frmRunningOrder"), QStringLiteral("PassAroundColor"), 0), 65280);
    EXPECT_EQ(written.ReadInteger(QStringLiteral("frmRunningOrder"), QStringLiteral("CautionGapThreshold"), 0), 800);
    EXPECT_EQ(written.ReadInteger(QStringLiteral("frmRunningOrder"), QStringLiteral("DisplayPrecision"), 0), 3);
}

// The window's settings keep the grid's titles and widths in the grid's own section; read back, a
// column whose title the catalogue does not know (a title row file may name any) gets its saved
// width, while the catalogue sizes its own columns again.
TEST(RunningOrderWindow, SettingsKeepTheGridLayoutAndTheCatalogueSizesItsOwnColumns)
{
    RunningOrderKit kit;
    ASSERT_TRUE(kit.started);
    TfrmRunningOrder* window = kit.Window();
    ASSERT_TRUE(window);
    QStringList titles = RunningOrderDefaultTitles();
    // These two checks pin "LastLap" to column 21, the last one. The fixed column numbers and
    // "Col_21_" keys below depend on it.
    ASSERT_EQ(titles.size(), 22);
    ASSERT_EQ(titles[21], QStringLiteral("LastLap"));
    titles[21] = QStringLiteral("Fuel");
    ASSERT_TRUE(kit.WriteTitleFile(titles));
    window->UpdateTitles();
    const ResultsGrid& grid = window->Results()->Grid();
    ASSERT_EQ(grid.Titles(), titles);
    QTableView& view = window->Results()->View();
    const int nr = grid.FindExactTitle(QStringLiteral("Nr"));
    // The catalogue's own width is noted before it is changed, as the last checks expect it to
    // come back.
    const int nrWidth = view.columnWidth(nr);
    ASSERT_GT(nrWidth, 0);
    view.setColumnWidth(21, 64);
    view.setColumnWidth(nr, nrWidth + 40);

    IniFile written(kit.DataFolderPath() + QStringLiteral("grid.ini"));
    ASSERT_TRUE(window->SaveSettings(written, QString(), nullptr));
    const QString section = QStringLiteral("sgdResults");
    // The keys are built from the column index, so a title and its width belong together only
    // through that number.
    EXPECT_EQ(written.ReadString(section, QStringLiteral("Col_21_Name"), QString()), QStringLiteral("Fuel"));
    EXPECT_EQ(written.ReadInteger(section, QStringLiteral("Col_21_Width"), 0), 64);
    EXPECT_EQ(written.ReadString(section, QStringLiteral("Col_%1_Name").arg(nr), QString()), QStringLiteral("Nr"));
    EXPECT_EQ(written.ReadInteger(section, QStringLiteral("Col_%1_Width").arg(nr), 0), nrWidth + 40);

    // A width other than the saved one, so a return to 64 can only come from the file.
    view.setColumnWidth(21, 20);
    window->LoadSettings(written, QString());
    EXPECT_EQ(view.columnWidth(21), 64);
    // The file holds nrWidth + 40 for this column, yet loading gives it the catalogue's width
    // again.
    EXPECT_EQ(view.columnWidth(nr), nrWidth);
    EXPECT_EQ(grid.Titles(), titles);
}

TEST(RunningOrderWindow, ClassItemsReadTheirStatesFromTheWindowsSectionAndLspAnswersAreStored)
{
    RunningOrderKit kit;
    ASSERT_TRUE(kit.started);
    {
        IniFile menus(ClassFilter::FileName());
        // The two sections disagree on both classes: the window's own has LMP off and says nothing
        // of GT-3 Pro, while "frmMain" has GT-3 Pro off and LMP on. Reading the wrong section
        // would therefore flip both checks.
        menus.WriteBool(QStringLiteral("frmRunningOrder"), QStringLiteral("mnuLMP"), false);
        menus.WriteBool(QStringLiteral("frmMain"), QStringLiteral("mnuGT_3Pro"), false);
        menus.WriteBool(QStringLiteral("frmMain"), QStringLiteral("mnuLMP"), true);
        // The window opens the menu file by itself, so the values must be on disk before
        // PrepareMenu runs.
        ASSERT_TRUE(menus.UpdateFile());
    }
    TfrmRunningOrder* window = kit.Window();
    const auto addClass = [&](const char* name) {
        TClassLeader leader;
        leader.ClassName = QString::fromLatin1(name);
        kit.model.ClassTable.append(leader);
    };
    // With a single class there is nothing to choose between, so the Classes menu stays hidden;
    // the second class added below makes it appear.
    addClass("GT-3 Pro");
    window->PrepareMenu();
    EXPECT_FALSE(window->ClassesMenu()->menuAction()->isVisible());
    addClass("LMP");
    window->PrepareMenu();
    EXPECT_TRUE(window->ClassesMenu()->menuAction()->isVisible());
    // The item name is made from the class name: the hyphen becomes an underscore and the space is
    // dropped, so "GT-3 Pro" gives "mnuGT_3Pro".
    QAction* gt = window->Item(QStringLiteral("mnuGT_3Pro"));
    QAction* lmp = window->Item(QStringLiteral("mnuLMP"));
    ASSERT_TRUE(gt && lmp);
    EXPECT_TRUE(gt->isChecked()); // the window's section exists: its missing key means checked
    EXPECT_FALSE(lmp->isChecked());
    QAction* lsp = window->Item(QStringLiteral("mnuLSP_GT_3Pro"));
    ASSERT_TRUE(lsp);

    // Without a section of its own a second window reads "frmMain".
    TfrmRunningOrder* second = kit.Make("frmRunningOrder2");
    ASSERT_TRUE(second);
    second->PrepareMenu();
    EXPECT_FALSE(second->Item(QStringLiteral("mnuGT_3Pro"))->isChecked());
    EXPECT_TRUE(second->Item(QStringLiteral("mnuLMP"))->isChecked());

    // An LSP threshold answered lands in the class table and in "ClassMenus.ini"; a word leaves it.
    RunningOrderAnswers answers;
    // The first trigger takes "20" and the second "lots". The threshold is checked after both, so
    // it must have been stored by the first and left alone by the second.
    answers.inputs = {QStringLiteral("20"), QStringLiteral("lots")};
    ScopedDialogHandlers scripted(answers.Handlers());
    lsp->trigger();
    EXPECT_EQ(answers.asked.value(0), QStringLiteral("LSP Threshold for GT-3 Pro"));
    lsp->trigger();
    EXPECT_EQ(kit.model.ClassTable[0].LSPThreshold, 20);
    EXPECT_EQ(
        IniFile(ClassFilter::FileName()).ReadInteger(QStringLiteral("LSP Threshold"), QStringLiteral("GT-3 Pro"), 0),
        20);
}

// The LSP thresholds go into the class table, which the decoder reads, only under the feed's input
// lock: while a decoding holds the lock, neither an answered threshold nor one read from
// "ClassMenus.ini" as the popup opens reaches the table.
TEST(RunningOrderWindow, LspThresholdsChangeTheClassTableOnlyUnderTheInputLock)
{
    RunningOrderKit kit;
    ASSERT_TRUE(kit.started);
    TfrmRunningOrder* window = kit.Window();
    ASSERT_TRUE(window);
    for (const char* name : {"GT", "LMP"}) {
        TClassLeader leader;
        leader.ClassName = QString::fromLatin1(name);
        // Both classes start at 5, which is neither of the new values, 9 and 20, so an early write
        // is visible.
        leader.LSPThreshold = 5;
        kit.model.ClassTable.append(leader);
    }
    // Runs `command` while another thread holds the input lock for a moment; the threshold of class
    // `index` as that thread saw it just before letting go.
    const auto seenWhileHeld = [&](int index, const std::function<void()>& command) {
        std::mutex& lock = kit.main->Input().InputLock;
        // Makes this thread wait until the lock is surely taken. Without it the command could
        // finish before the other thread locks, and the check would prove nothing.
        std::promise<void> held;
        // Written by the other thread and read here only after join, so the two accesses cannot
        // overlap.
        int seen = -1;
        std::thread decoding([&] {
            const std::lock_guard guard(lock);
            held.set_value();
            // Gives the command time to go wrong: a write that did not wait for the lock would
            // land during these 800 ms, and `seen` would be the new threshold instead of 5.
            std::this_thread::sleep_for(std::chrono::milliseconds(800));
            seen = kit.model.ClassTable[index].LSPThreshold;
        });
        held.get_future().wait();
        // Runs on the test's own thread and has to wait for the lock. Its change is therefore in
        // the table once it returns, which the callers check next.
        command();
        decoding.join();
        return seen;
    };
    {
        IniFile menus(ClassFilter::FileName());
        menus.WriteInteger(QStringLiteral("LSP Threshold"), QStringLiteral("LMP"), 9);
        ASSERT_TRUE(menus.UpdateFile());
    }
    // PrepareMenu reads the 9 for LMP from the file while the lock is held: the other thread must
    // still see 5, and the 9 may arrive only afterwards.
    EXPECT_EQ(seenWhileHeld(1, [&] { window->PrepareMenu(); }), 5);
    EXPECT_EQ(kit.model.ClassTable[1].LSPThreshold, 9);

    QAction* lsp = window->Item(QStringLiteral("mnuLSP_GT"));
    ASSERT_TRUE(lsp);
    RunningOrderAnswers answers;
    answers.inputs = {QStringLiteral("20")};
    ScopedDialogHandlers scripted(answers.Handlers());
    EXPECT_EQ(seenWhileHeld(0, [&] { lsp->trigger(); }), 5);
    EXPECT_EQ(kit.model.ClassTable[0].LSPThreshold, 20);
}

TEST(RunningOrderWindow, HideCarAsksAndOnlyYesHidesAndRefreshRateAnswersAreChecked)
{
    RunningOrderKit kit;
    ASSERT_TRUE(kit.started);
    TfrmRunningOrder* window = kit.Window();
    AppendActiveCars(kit.model, {"7", "8"});
    RunningOrderBoard& board = window->Board();
    // Entry 0 is unused, so two cars need a size of 3 and grid row 2 stands for car 8.
    board.FrozenOrder.resize(3);
    board.FrozenOrder[1].Number = QStringLiteral("7");
    board.FrozenOrder[2].Number = QStringLiteral("8");
    // The same cars are put into the blend-line and display orders, so hiding one can be seen to
    // shorten the blend-line order as well as the frozen one.
    board.BlendLineOrder = board.FrozenOrder;
    board.DisplayOrder = board.FrozenOrder;
    const int nr = window->Results()->Grid().FindExactTitle(QStringLiteral("Nr"));

    RunningOrderAnswers answers;
    answers.choices = {DialogButton::Abort, DialogButton::Yes};
    // One answer for each of the four "Refresh Rate" triggers at the end of the test, in this
    // order.
    answers.inputs = {QStringLiteral("-5"), QStringLiteral("soon"), QStringLiteral("250"), QStringLiteral("0")};
    ScopedDialogHandlers scripted(answers.Handlers());
    // Answered with Abort, so the frozen order keeps its size of 3 and no car is hidden. The same
    // call below gets the Yes and takes car 8 out.
    window->HideCarAt(nr, 2);
    EXPECT_EQ(answers.asked.value(0), QStringLiteral("Hide Car 8?"));
    EXPECT_EQ(board.FrozenOrder.size(), 3);
    EXPECT_TRUE(board.HiddenCars.isEmpty());
    window->HideCarAt(nr, 2);
    EXPECT_EQ(board.FrozenOrder.size(), 2);
    EXPECT_EQ(board.BlendLineOrder.size(), 2);
    EXPECT_EQ(board.HiddenCars, QStringList{QStringLiteral("8")});
    EXPECT_EQ(kit.model.CompetitorList[1].Status, QStringLiteral("(Active)"));
    // The title row and column 0 hide nothing.
    window->HideCarAt(nr, 0);
    window->HideCarAt(0, 1);
    // The count is still two, so the calls for the title row and column 0 did not even ask.
    EXPECT_EQ(answers.asked.size(), 2);

    // A left release on a "CLS" cell sets that class's colour; a cancelled dialog leaves it.
    const int cls = window->Results()->Grid().FindExactTitle(QStringLiteral("CLS"));
    window->Results()->Grid().SetRowCount(3);
    // The blanks around the name must not become part of it: the colour is looked up under "GT4"
    // below.
    window->Results()->Grid().SetCell(cls, 1, QStringLiteral(" GT4 "));
    ScriptedColourPicks colours({QColor(10, 20, 30), std::nullopt});
    window->ClassColourAt(cls, 1);
    EXPECT_EQ(ClassColour(kit.model, QStringLiteral("GT4")), int32_t(QColorToColour(QColor(10, 20, 30))));
    window->ClassColourAt(cls, 1);
    EXPECT_EQ(ClassColour(kit.model, QStringLiteral("GT4")), int32_t(QColorToColour(QColor(10, 20, 30))));
    // The column is "Nr", not "CLS", so this call must leave the colours alone. Both scripted
    // picks were already used up by the two calls before it.
    window->ClassColourAt(nr, 1);
    EXPECT_TRUE(colours.answers.empty());

    // "Refresh Rate": a negative or no number is refused; 0 hands the refresh to the dispatcher.
    QAction* rate = window->Item(QStringLiteral("mnuTimedRefreshes"));
    rate->trigger();
    rate->trigger();
    // After two refused answers the window still has no timer and follows each crossing.
    EXPECT_FALSE(window->Timer().isActive());
    EXPECT_TRUE(window->Follows(RefreshEvent::Crossings));
    rate->trigger();
    EXPECT_TRUE(window->Timer().isActive());
    EXPECT_EQ(window->Timer().interval(), 250);
    // With a timer running, crossings no longer refresh the window, but laps still do.
    EXPECT_FALSE(window->Follows(RefreshEvent::Crossings));
    EXPECT_TRUE(window->Follows(RefreshEvent::Laps));
    rate->trigger();
    EXPECT_FALSE(window->Timer().isActive());
    EXPECT_TRUE(window->Follows(RefreshEvent::Crossings));
}

TEST(RunningOrderWindow, TheStringTablePassesTheModelTesterWhileARaceIsFedWithAndWithoutAFrozenOrder)
{
    RunningOrderKit kit;
    ASSERT_TRUE(kit.started);
    TfrmRunningOrder* window = kit.Window();
    ResultsModel& model = window->Results()->Model();
    // The tester listens to the model's signals from here on, and Fatal stops the program at the
    // first inconsistent change. It therefore has to exist before the feed starts changing rows.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    window->setGeometry(100, 100, 400, 500);
    // Refreshed once per tick here rather than after every crossing.
    window->Board().TimerInterval = 600000;
    window->show();
    RaceFeedSettings settings;
    settings.cars = 20;
    settings.hours = 1;
    // A fixed seed gives the same race on each run.
    settings.seed = 1;
    const std::string feed = GenerateRaceFeedText(settings);
    const ResultsGrid& grid = window->Results()->Grid();
    const int nr = grid.FindExactTitle(QStringLiteral("Nr"));
    int ticks = 0;
    // Counts the ticks at which row 1 really held a car. Without this count the tester could pass
    // on a table that stayed empty.
    int filled = 0;
    bool frozen = false;
    kit.FeedInChunks(feed, 2000, [&] {
        window->RefreshRunningOrder();
        ++ticks;
        if (grid.RowCount() > 1 && !grid.Cell(nr, 1).isEmpty())
            ++filled;
        // Half way a frozen order of the shown rows comes in (its columns show).
        if (!frozen && ticks == 10) {
            // Taken right after a refresh, so the copy holds the rows now on show. UpdateTitles
            // must follow, because changing the board alone does not bring up the reference
            // columns.
            window->Board().FrozenOrder = window->Board().DisplayOrder;
            window->UpdateTitles();
            frozen = true;
        }
    });
    EXPECT_GT(filled, 5);
    // Also proves that the feed lasted at least ten ticks, since the column stays at width 0 until
    // the frozen order is set.
    EXPECT_GT(grid.ColumnWidth(grid.FindExactTitle(QStringLiteral("P-"))), 0);

    // A pit-in crossing reaches the blend-line order through the input loop's signal.
    RunningOrderBoard& board = window->Board();
    board.BlendLineOrder = board.DisplayOrder;
    // More than 3 entries means at least three cars, so the second car is not already last and its
    // move to the end can be seen.
    ASSERT_GT(board.BlendLineOrder.size(), 3);
    const QString first = board.BlendLineOrder[1].Number;
    const int car = FindCompetitor(kit.model, board.BlendLineOrder[2].Number, false);
    ASSERT_GE(car, 0);
    // The signal is emitted directly and the order is checked at once, without running the event
    // loop in between. The car in second place must go to the end while the leader stays first.
    emit kit.main->Loop().pitInCrossing(car);
    EXPECT_EQ(board.BlendLineOrder.last().Number, kit.model.CompetitorList[car].Number);
    EXPECT_EQ(board.BlendLineOrder[1].Number, first);
}

TEST(RunningOrderWindow, FreezesAtALapOfTheLineChartThatTheShownLineChartFillsFromTheFeed)
{
    RunningOrderKit kit;
    ASSERT_TRUE(kit.started);
    auto* chart = qobject_cast<TfrmLineChart*>(kit.windows->Find(QStringLiteral("frmLineChart")));
    ASSERT_TRUE(chart);
    const LineChartModel& laps = chart->Chart();
    TfrmRunningOrder* window = kit.Window();
    // The board points at the chart's own lap list instead of keeping a copy, so laps added by the
    // feed can be used for freezing at once.
    ASSERT_EQ(window->Board().LineChartLaps, &laps.Laps());
    // The update item is checked and the chart shown before the feed starts, so the chart can
    // collect laps from the first chunk on.
    kit.main->Item(QStringLiteral("mnuUpdateLineChart"))->setChecked(true);
    chart->show();
    RaceFeedSettings settings;
    settings.cars = 12;
    settings.hours = 0.25;
    settings.seed = 3;
    kit.FeedInChunks(GenerateRaceFeedText(settings), 200);
    ASSERT_GT(laps.Laps().size(), 3);

    // The running order freezes at the first line of the second lap group that several cars crossed.
    const int group = 2;
    int line = 0;
    // Steps over lines with fewer than three crossings. The entry is tested for null before its
    // crossings are read, and the loop also ends at a null entry or after the last time line; the
    // assertion below catches those endings.
    while (line < laps.TimeLineCount() && LineChartEntry(laps.Laps(), group, line) &&
           LineChartEntry(laps.Laps(), group, line)->Crossings.size() < 3)
        ++line;
    const LineChartLine* entry = LineChartEntry(laps.Laps(), group, line);
    ASSERT_TRUE(entry);
    window->Board().FreezeAtLap(kit.model, *entry, 0, group, line);
    ASSERT_GT(window->Board().FrozenOrder.size(), 1);
    // Orders count from 1 and crossings from 0, so the first car to cross the line has to stand at
    // position 1.
    EXPECT_EQ(window->Board().FrozenOrder[1].Number, entry->Crossings[0].Number.text());

    // A new session empties the chart (and reads nothing again while no car leads).
    kit.model.MainOrder.clear();
    emit kit.main->Loop().dataCleared(false);
    EXPECT_TRUE(laps.Laps().isEmpty());
}
