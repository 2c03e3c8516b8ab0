/*
 * Drives the pit lane window inside a started program: its columns and their field file, the
 * shared settings, the prompts, the refreshes during a race feed, and the mouse. The kit starts
 * the program and looks the window up by name, so a test first asserts that the start worked and
 * that the window exists. Dialogs are replaced by scripted handlers that use up their answers in
 * order, and the feed test gives its window a clock that moves by hand. Results are read from the
 * grid, the settings or the model behind the window.
 */
#include <gtest/gtest.h>

#include "app/alertwindow.h"
#include "app/analysisframeservices.h"
#include "app/core/appsettings.h"
#include "app/core/classfilter.h"
#include "app/mainwindow.h"
#include "app/programkit.h"
#include "app/windowmanagement.h"
#include "grids/core/resultsgrid.h"
#include "grids/livesectionsview.h"
#include "grids/resultsmodel.h"
#include "model/classes.h"
#include "model/racemodel.h"
#include "racefeedgen/racefeedgenerator.h"
#include "reports/analyses/reportgrid.h"
#include "reports/live/core/pitlanewindowrules.h"
#include "reports/live/liveordertestcars.h"
#include "reports/live/livewindows.h"
#include "reports/live/pitlanemonitor.h"
#include "reports/live/runningorderwindow.h"
#include "shared/apppaths.h"
#include "shared/inifile.h"
#include "shared/platform/svatimer.h"
#include "support/manualtickclock.h"
#include "ui/dialogs.h"
#include "ui/uicolours.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QFile>
#include <QMenu>
#include <QMouseEvent>

#include <deque>
#include <functional>
#include <memory>

namespace {

// The program started with its window management and the live windows.
struct PitLaneKit : ProgramKit
{
    // Installs the window management before the live windows. The outcome is kept in a field
    // because an ASSERT cannot be used in a constructor; each test asserts it before it does
    // anything else.
    PitLaneKit()
    {
        started = Start([this](TfrmMain& m) {
            RegisterAlertWindow(m);
            InstallWindowManagement(m, *windows);
            InstallLiveWindows(m);
        });
    }
    // The factories are shared by the whole process, so they are cleared here or the next kit
    // would meet those of this one.
    ~PitLaneKit() { WindowSet::ClearFactories(); }

    // Null if no window has this name or if it is of another type.
    TfrmPitLaneMonitor* Window() const
    {
        return qobject_cast<TfrmPitLaneMonitor*>(windows->Find(QStringLiteral("frmPitLaneMonitor")));
    }
    QString TitleFile() const { return DataFolderPath() + QStringLiteral("PitLaneMonitor.fields"); }
    // Needs an existing window, as the result of the lookup is used unchecked. A width of 0 means
    // that the column is hidden.
    int Width(const char* title) const
    {
        const ResultsGrid& grid = Window()->Results()->Grid();
        return grid.ColumnWidth(grid.FindExactTitle(QString::fromLatin1(title)));
    }

    bool started = false;
};

// A mouse event of `type` on the cell of the window's grid at `column`, grid `row` (1: the first row).
void MouseOnPitLaneCell(TfrmPitLaneMonitor& window, QEvent::Type type, int column, int row)
{
    LiveSectionsView& view = window.Results()->View();
    // The grid counts its title row as 0 while the item model starts with the first car, hence row
    // - 1. The cell needs a place on screen, so the window has to be shown with a size first.
    const QPointF at = view.visualRect(view.model()->index(row - 1, column)).center();
    // Qt reports the buttons still held after the event, which is none for a release and the left
    // one for a press or double-click.
    QMouseEvent event(type, at, view.viewport()->mapToGlobal(at), Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    // Delivered before the call returns, so the effect can be checked on the next line. The event
    // stays on the stack because sendEvent does not take ownership.
    QCoreApplication::sendEvent(view.viewport(), &event);
}

} // namespace

TEST(PitLaneMonitorWindow, TitlesFromTheFieldFileKeepTheirOrderAndWidthsAndResetRestoresTheDefaults)
{
    PitLaneKit kit;
    ASSERT_TRUE(kit.started);
    TfrmPitLaneMonitor* window = kit.Window();
    ASSERT_TRUE(window);
    const ResultsGrid& grid = window->Results()->Grid();
    EXPECT_EQ(grid.Titles(), PitLaneDefaultTitles());
    // The test has not written this file: it is there once the window has been created.
    ASSERT_TRUE(QFile::exists(kit.TitleFile()));
    EXPECT_TRUE(window->Item(QStringLiteral("mnuShowDetails"))->isChecked());
    // No minimum: no countdown; a minimum shows it at the next title build.
    EXPECT_EQ(kit.Width("CountDown"), 0);
    EXPECT_EQ(kit.Width("Driver"), 0);
    const int gapWidth = kit.Width("Gap");
    EXPECT_GT(gapWidth, 0);
    kit.main->Settings().MinimumRequiredPitTime = 30000;
    // The setting alone does not change the columns; the width follows when the titles are built.
    window->UpdateTitles();
    EXPECT_GT(kit.Width("CountDown"), 0);

    // Another order in the file: kept, each width by its title.
    QStringList moved = PitLaneDefaultTitles();
    // Exchanges the titles at 1 and 3. Column 1 must then have the width that "Gap" had, which
    // shows that widths go with the title and not with the position.
    moved.swapItemsAt(1, 3);
    QFile file(kit.TitleFile());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write((moved.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toLatin1());
    // Closed before the window reads it, so that nothing is left in the write buffer.
    file.close();
    window->UpdateTitles();
    EXPECT_EQ(grid.Titles(), moved);
    EXPECT_EQ(grid.ColumnWidth(1), gapWidth);

    window->Item(QStringLiteral("mnuResetColumns"))->trigger();
    EXPECT_EQ(grid.Titles(), PitLaneDefaultTitles());
}

TEST(PitLaneMonitorWindow, SettingsShareThePassAroundColourAndThePitBoxTime)
{
    PitLaneKit kit;
    ASSERT_TRUE(kit.started);
    TfrmPitLaneMonitor* window = kit.Window();
    ASSERT_TRUE(window);
    const QString file = kit.DataFolderPath() + QStringLiteral("pitlane.ini");
    {
        // The block ends the writer's life before the window opens the same file through an object
        // of its own.
        IniFile ini(file);
        ini.WriteInteger(QStringLiteral("frmPitLaneMonitor"), QStringLiteral("GapThreshold"), 1500);
        ini.WriteInteger(QStringLiteral("frmPitLaneMonitor"), QStringLiteral("PitBoxToPitOutTime"), 8000);
        ASSERT_TRUE(ini.UpdateFile());
    }
    // This value and the 1 below are there to be replaced: if either were still found after
    // loading, the setting would not have been taken over.
    kit.model.TrackMap.PassAroundColor = 4242;
    kit.main->Settings().PitBoxToPitOutTime = 1;
    window->LoadSettings(IniFile(file), QString());
    // No "PassAroundColor" in the section: red, the colour the running order reads too.
    EXPECT_EQ(kit.model.TrackMap.PassAroundColor, 255);
    EXPECT_EQ(kit.main->Settings().PitBoxToPitOutTime, 8000);
    EXPECT_EQ(window->Board().GapThreshold, 1500);

    // Changed in the model and not in the window, so saving has to fetch the colour from the
    // shared place.
    kit.model.TrackMap.PassAroundColor = 65280;
    IniFile saved(file);
    window->SaveSettings(saved, QString(), nullptr);
    // Read back from the same object that was written to, so the file on disk is not involved.
    EXPECT_EQ(saved.ReadInteger(QStringLiteral("frmPitLaneMonitor"), QStringLiteral("PassAroundColor"), 0), 65280);
    EXPECT_EQ(saved.ReadInteger(QStringLiteral("frmPitLaneMonitor"), QStringLiteral("PitBoxToPitOutTime"), 0), 8000);
}

TEST(PitLaneMonitorWindow, PitTimePromptsKeepTheValueOnTextOrCancelAndRefreshRateRefusesNegatives)
{
    PitLaneKit kit;
    ASSERT_TRUE(kit.started);
    TfrmPitLaneMonitor* window = kit.Window();
    ASSERT_TRUE(window);
    // With divisor 1 the answer "35.5" becomes 35500.
    kit.model.CurrentSession.TimeDivisor = 1;
    // The answers in the order the prompts come: four pit times, then three refresh rates.
    std::deque<std::optional<QString>> answers = {
        QStringLiteral("35.5"), QStringLiteral("later"), std::nullopt,         QString(),
        QStringLiteral("-5"),   QStringLiteral("fast"),  QStringLiteral("250")};
    QStringList messages;
    DialogHandlers handlers;
    handlers.message = [&](const QString& text, MessageIcon) { messages.append(text); };
    handlers.inputQuery = [&](const QString&, const QString&, const QString& value) -> std::optional<QString> {
        // Once the script is used up a prompt gets back the value it offered, as if it had been
        // confirmed unchanged.
        if (answers.empty())
            return value;
        const std::optional<QString> answer = answers.front();
        answers.pop_front();
        return answer;
    };
    // Runs on the same script as the other prompt, so the order holds whichever of the two the
    // window calls. This kind cannot report a cancel and returns the old value instead. The lambda
    // refers to the handlers, which are declared before the scope and so outlive it.
    handlers.input = [&](const QString& caption, const QString& prompt, const QString& value) {
        return handlers.inputQuery(caption, prompt, value).value_or(value);
    };
    ScopedDialogHandlers scope(handlers);
    // A reference to the setting itself, so each check sees what the last prompt stored.
    int& minimum = kit.main->Settings().MinimumRequiredPitTime;
    QAction* item = window->Item(QStringLiteral("mnuSetMinimumPitStopTime"));
    item->trigger();
    EXPECT_EQ(minimum, 35500);
    item->trigger(); // not a time: a message, the time kept
    EXPECT_EQ(minimum, 35500);
    EXPECT_EQ(messages.size(), 1);
    item->trigger(); // cancelled
    EXPECT_EQ(minimum, 35500);
    item->trigger(); // emptied: no countdown
    EXPECT_EQ(minimum, 0);

    QAction* rate = window->Item(QStringLiteral("mnuTimedRefreshes"));
    rate->trigger();
    // Both bad answers, "-5" and "fast", are used up before the check: the interval is still 500.
    rate->trigger();
    EXPECT_EQ(window->Timer().Interval(), 500u);
    rate->trigger();
    EXPECT_EQ(window->Timer().Interval(), 250u);
}

TEST(PitLaneMonitorWindow, TheStringTablePassesTheModelTesterWhileARaceWithPitStopsIsFed)
{
    using namespace std::chrono_literals;
    PitLaneKit kit;
    ASSERT_TRUE(kit.started);
    auto clock = std::make_shared<ManualTickClock>();
    StartupWindowEntry entry;
    entry.ClassName = QStringLiteral("TfrmPitLaneMonitor");
    entry.ObjectName = QStringLiteral("frmPitLaneMonitor2");
    entry.Caption = QStringLiteral("Pit Lane Monitor");
    // A second monitor next to the one the program made, with its own name and the manual clock.
    // It is built directly, so FinishCreate has to be called here.
    TfrmPitLaneMonitor window(entry, MainWindowFrameServices(*kit.main), PitLaneMonitorServicesOf(*kit.main, clock),
                              nullptr);
    window.FinishCreate();
    kit.main->Settings().MinimumRequiredPitTime = 30000;
    ResultsModel& model = window.Results()->Model();
    // Checks the model's signals and indexes at each change and ends the run on the first
    // violation. Declared after the window, it is destroyed before the model it watches.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    window.setGeometry(100, 100, 500, 300);
    window.show();
    RaceFeedSettings settings;
    settings.cars = 20;
    settings.hours = 2;
    // A fixed seed, so each run is fed the same race.
    settings.seed = 1;
    const std::string feed = GenerateRaceFeedText(settings);
    const ResultsGrid& grid = window.Results()->Grid();
    const int nr = grid.FindExactTitle(QStringLiteral("Nr"));
    int filled = 0;
    int chunks = 0;
    int fired = 0;
    // The window's own handler is kept and called from the counting one, so the timer does its
    // normal work and the test knows when it has fired.
    const std::function<void(QObject*)> tick = window.Timer().OnTimer;
    window.Timer().OnTimer = [&](QObject* sender) {
        ++fired;
        tick(sender);
    };
    kit.FeedInChunks(feed, 4000, [&] {
        // Every other chunk through the window's own timer, the others through Refresh (F5).
        if (++chunks % 2 == 0) {
            window.RefreshClick();
        } else {
            // The tick to wait for. The n-th one is due at 500 * n ms of the manual clock: 500 for
            // the first, 1000 for the second.
            const int due = fired + 1;
            // Waits until the timer has set its deadline; if the clock moved earlier, the tick
            // could be missed. A failed ASSERT in here leaves the lambda and not the whole test.
            ASSERT_TRUE(clock->AwaitDeadline(std::chrono::milliseconds(500 * due)));
            clock->Advance(500ms);
            ASSERT_TRUE(ProcessEventsUntil([&] { return fired == due; }));
        }
        // Counts the chunks after which the first row names a car. More than three are expected
        // below, so a feed that fills nothing cannot pass.
        if (grid.RowCount() > 1 && !grid.Cell(nr, 1).isEmpty())
            ++filled;
    });
    EXPECT_GT(filled, 3);
    // Hidden, the timer's ticks do nothing.
    window.hide();
}

TEST(PitLaneMonitorWindow, ADoubleClickHidesTheCarOnlyAfterYesAndAClickOnAClassCellSetsTheClassColour)
{
    PitLaneKit kit;
    ASSERT_TRUE(kit.started);
    TfrmPitLaneMonitor* window = kit.Window();
    ASSERT_TRUE(window);
    AppendActiveCars(kit.model, {"7", "8"});
    window->setGeometry(100, 100, 700, 300);
    window->show(); // a rebuild: neither car has a stop
    PitLaneBoard& board = window->Board();
    // Rows made by hand, after the show because its rebuild would have removed them. FillGrid
    // writes them as they are, without choosing cars again.
    board.DisplayOrder.resize(3);
    board.DisplayOrder[1].Number = QStringLiteral("7");
    board.DisplayOrder[2].Number = QStringLiteral("8");
    board.DisplayOrder[1].ClassName = QStringLiteral("GT4");
    window->FillGrid();
    const ResultsGrid& grid = window->Results()->Grid();
    const int nr = grid.FindExactTitle(QStringLiteral("Nr"));
    const int cls = grid.FindExactTitle(QStringLiteral("CLS"));
    ASSERT_GT(nr, 0);
    ASSERT_GT(cls, 0);
    ASSERT_EQ(grid.Cell(cls, 1).trimmed(), QStringLiteral("GT4"));

    // One answer for each question expected. An extra question would find the list empty, so the
    // script has to match the clicks below.
    std::deque<DialogButton> choices{DialogButton::Abort, DialogButton::Yes};
    QStringList asked;
    DialogHandlers handlers;
    handlers.choice = [&](const QString&, const QString& text, const QList<DialogButton>&, DialogButton) {
        asked.append(text);
        const DialogButton answer = choices.front();
        choices.pop_front();
        return answer;
    };
    const ScopedDialogHandlers scripted(handlers);
    // The first colour dialog picks a colour and the second is cancelled.
    ScriptedColourPicks colours({QColor(10, 20, 30), std::nullopt});

    // A double-click on the car's "Nr" cell asks; Abort keeps it, Yes hides it.
    MouseOnPitLaneCell(*window, QEvent::MouseButtonDblClick, nr, 2);
    // Row 2 is car "8". The list of questions also proves that one double-click asks once.
    EXPECT_EQ(asked, QStringList{QStringLiteral("Hide Car 8?")});
    EXPECT_TRUE(board.HiddenCars.isEmpty());
    MouseOnPitLaneCell(*window, QEvent::MouseButtonDblClick, nr, 2);
    EXPECT_EQ(board.HiddenCars, QStringList{QStringLiteral("8")});
    // A hidden car is marked in the model too: its status is put in brackets.
    EXPECT_EQ(kit.model.CompetitorList[1].Status, QStringLiteral("(Active)"));

    // A left click on a "CLS" cell picks that class's colour; a cancelled dialog leaves it.
    MouseOnPitLaneCell(*window, QEvent::MouseButtonRelease, cls, 1);
    EXPECT_EQ(ClassColour(kit.model, QStringLiteral("GT4")), int32_t(QColorToColour(QColor(10, 20, 30))));
    MouseOnPitLaneCell(*window, QEvent::MouseButtonRelease, cls, 1);
    EXPECT_EQ(ClassColour(kit.model, QStringLiteral("GT4")), int32_t(QColorToColour(QColor(10, 20, 30))));
    // A release on the "Nr" cell is no colour click. The two clicks on "CLS" have used both
    // answers.
    MouseOnPitLaneCell(*window, QEvent::MouseButtonRelease, nr, 1);
    EXPECT_TRUE(colours.answers.empty());
}
