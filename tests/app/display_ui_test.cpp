/*
 * Runs the started program and checks what a display tick does to the caption, the Replay menu,
 * the report windows, the time cards, the announcements and the alert. Race data reaches the model
 * through the input loop or a replayed log, and the windows that follow it are refreshed later, by
 * a tick or in a turn of their own. Most tests therefore feed or change something first, call the
 * tick themselves and then compare. Steps and hooks of the program are replaced by lambdas to
 * count calls, to throw or to answer for a dialog, and counting windows in the registry stand in
 * for real reports.
 */
#include <gtest/gtest.h>

#include "app/alertwindow.h"
#include "app/announcementpanel.h"
#include "app/core/announcementboard.h"
#include "app/core/displayloop.h"
#include "app/core/refreshdispatchers.h"
#include "app/programwiring.h"
#include "core/dispatchstubs.h"
#include "programkit.h"
#include "racefeedgen/racefeedgenerator.h"
#include "reports/analyses/analysiswindowkit.h"
#include "reports/analyses/reportgrid.h"
#include "shared/colours.h"
#include "support/testsupport.h"
#include "ui/uicolours.h"

#include <QAction>
#include <QDeadlineTimer>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <stdexcept>

namespace {

// The program started with the alert window in place of its placeholder.
struct DisplayKit : ProgramKit
{
    using ProgramKit::ProgramKit;
    // The alert window is registered before `fill` runs, so `fill` can replace steps of a main
    // window that already has it. An empty `fill` is skipped, because calling an empty
    // std::function throws.
    bool StartWithAlert(const std::function<void(TfrmMain&)>& fill = {})
    {
        return Start([fill](TfrmMain& main) {
            RegisterAlertWindow(main);
            if (fill)
                fill(main);
        });
    }
    // This body runs before the ProgramKit part is destroyed, so the factories are cleared while
    // the kit's main window still exists.
    ~DisplayKit() { WindowSet::ClearFactories(); }
};

} // namespace

TEST(DisplayLoopWindow, CaptionIsComposedAnewAtEveryTick)
{
    DisplayKit kit;
    ASSERT_TRUE(kit.StartWithAlert());
    kit.model.TrackModel.Venue = "Harbour Park";
    kit.model.CurrentSession.RunName = "Race 1";
    kit.model.CurrentSession.SessionCode = "R1";
    kit.model.CurrentSession.Metric = true;
    kit.model.SessionFilter = "R1";
    // Ten ticks over the same data: a caption built on the previous one would repeat its parts,
    // and the exact comparison below would fail.
    for (int tick = 0; tick < 10; ++tick)
        kit.main->triggerUpdateDisplays();
    EXPECT_EQ(kit.main->windowTitle(), "[ R1 ONLY ] " + ApplicationTitle + " (V" + kit.main->ProgramVersion +
                                           ") - Harbour Park Race 1 (R1) METRIC");
    EXPECT_TRUE(kit.main->tmrDisplay.isActive());
}

TEST(DisplayLoopWindow, AFailingResultsRefreshLeavesTheOtherStepsRefreshed)
{
    DisplayKit kit;
    ASSERT_TRUE(kit.StartWithAlert());
    int live = 0, pit = 0;
    // The step that throws is named in the caption, and the tick goes on to the live sections, the
    // pit stops and the time cards.
    kit.main->Display().steps.UpdateScoreboard = [] { throw std::runtime_error("grid"); };
    kit.main->Display().steps.RefreshLiveSections = [&] { ++live; };
    kit.main->Display().steps.RefreshPitStops = [&] { ++pit; };
    StubTimeCard card({"7"});
    kit.registry.AddToGroup(WindowGroup::TimeCards, &card);
    // Only queues the car. The card is refreshed by the tick, which also empties the queue, so one
    // refresh is expected below.
    kit.main->TimeCards().AddPendingCar("7");
    kit.main->triggerUpdateDisplays();
    EXPECT_EQ(kit.main->windowTitle(), "Error in UpdateScoreboard");
    EXPECT_EQ(live, 1);
    EXPECT_EQ(pit, 1);
    EXPECT_EQ(card.carRefreshes, 1);
    EXPECT_TRUE(kit.main->PendingTimeCardCars.isEmpty());
}

TEST(DisplayLoopWindow, ReplayMenuShowsThePositionInTheFile)
{
    DisplayKit kit;
    ASSERT_TRUE(kit.StartWithAlert());
    // The menu shows both positions divided by 128: 1280 gives 10 and 25600 gives 200, and 10 of
    // 200 is 5%.
    DisplayLoop::Hooks::ReplayFile file{true, 1280, 25600, false};
    // Captures `file` by reference, so the assignment further down changes what the next tick
    // reads without setting the hook again.
    kit.main->Display().hooks.replayFile = [&] { return file; };
    kit.main->triggerUpdateDisplays();
    QMenu* replay = kit.main->Menus().menu("mnuReplay");
    EXPECT_EQ(replay->title(), "Replay [||] (10/200 - 5%)");
    // At position 0 the title is the plain word, although the first field is still true as before.
    file = {true, 0, 100, false};
    kit.main->triggerUpdateDisplays();
    EXPECT_EQ(replay->title(), "Replay");
}

TEST(DisplayLoopWindow, MenuCommandsRefreshAndOpenTimeCards)
{
    DisplayKit kit;
    ASSERT_TRUE(kit.StartWithAlert());
    QStringList opened;
    int scoreboard = 0;
    // Replaces the real scoreboard step with a counter: Refresh and Refresh All are each expected
    // to run it once, which makes 2.
    kit.main->Display().steps.UpdateScoreboard = [&] { ++scoreboard; };
    kit.main->TimeCards().hooks.showTimeCard = [&](const QString& car) { opened.append(car); };
    kit.model.ReferenceCompetitor.Number = "31";
    // The input box is cancelled: the team car's card opens.
    kit.main->Item("mnuTimeCard")->trigger();
    kit.main->Item("mnuRefresh")->trigger();
    kit.main->Item("mnuRefreshAll")->trigger();
    EXPECT_EQ(opened, QStringList{"31"});
    EXPECT_EQ(scoreboard, 2);

    // A failure to open the card must not escape the menu command. It ends as an announcement, and
    // the newest announcement is item 0 of the list.
    kit.main->TimeCards().hooks.showTimeCard = [](const QString&) { throw std::runtime_error("no card"); };
    kit.main->Item("mnuTimeCard")->trigger();
    ASSERT_GE(kit.main->lstAnnouncements->count(), 1);
    EXPECT_EQ(kit.main->lstAnnouncements->item(0)->text(), "Error Adding TimeCard. Please try again");
}

// A generated race written to a log file and played by the program's replay (speed 50: lines at
// once, the windows following): the dispatchers refresh the registered windows as the input loop
// reports laps, best laps and crossings, the time card gets the cars of its laps, and the Replay
// menu shows the position in the file while it plays and "Replay" once it is closed.
TEST(DisplayLoopWindow, DispatchersFollowAGeneratedRaceReplayedFromItsLog)
{
    DisplayKit kit({QStringLiteral("-offline")});
    // Written before Start, so that the speed is already in the settings file when the program
    // comes up.
    kit.WriteSettings(QStringLiteral("Playback"), QStringLiteral("Speed"), QStringLiteral("50"));
    ASSERT_TRUE(kit.Start([&](TfrmMain& main) { InstallProgramSteps(main, *kit.windows); }));
    // The map owns the windows while the registry is given plain pointers, so the entries must
    // stay in place until the program has closed.
    std::map<QString, std::unique_ptr<CountingWindow>> windows;
    for (const QString& key : {WindowKey::LapChart, DispatchKey::LapChartGraph, WindowKey::GraphAnalysis,
                               DispatchKey::F3, DispatchKey::DriverPerformance, DispatchKey::DriveTimesReport,
                               DispatchKey::F4, DispatchKey::F1, WindowKey::RunningOrder, DispatchKey::LinearMap}) {
        windows[key] = std::make_unique<CountingWindow>(key);
        kit.registry.Register(key, windows[key].get());
    }
    // A registered window that is not visible must get no refresh at all; the total of 0 near the
    // end checks this.
    windows[DispatchKey::F1]->visible = false;
    RaceFeedSettings settings;
    settings.cars = 6;
    // 0.08 hours are 288 seconds, about seven laps of 40 seconds. That leaves room for the check
    // that the race got past lap 2.
    settings.hours = 0.08;
    settings.baseLapMs = 40000;
    settings.lines = 8;
    settings.sections = 6;
    settings.pitEveryMinutes = 0;
    RaceFeedSummary summary;
    const std::string feed = GenerateRaceFeedText(settings, &summary);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString log = dir.filePath(QStringLiteral("generated-race.log"));
    {
        // The inner block ends the QFile's life, which flushes and closes the log before the
        // replay opens it.
        QFile file(log);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(feed.data(), qint64(feed.size())), qint64(feed.size()));
    }
    // A time card of the first three cars of the field.
    QStringList carded;
    // Bounded by the classification as well, so a shorter field gives a card with fewer cars
    // instead of reading past the end.
    for (size_t i = 0; i < 3 && i < summary.classification.size(); ++i)
        carded.append(QString::fromStdString(summary.classification[i].number));
    StubTimeCard card(carded);
    kit.registry.AddToGroup(WindowGroup::TimeCards, &card);
    TfrmMain& main = *kit.main;

    main.steps.loadAndPlayReplay(log);
    ASSERT_TRUE(main.steps.replayFileOpen());
    main.triggerUpdateDisplays();
    const QString playing = main.Menus().menu(QStringLiteral("mnuReplay"))->title();
    // Either state sign is accepted, > or ||, and any numbers, since how far the replay has come
    // at this moment depends on timing.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^Replay \\[(>|\\|\\|)\\] \\(\\d+/\\d+ - \\d+%\\)$"))
                    .match(playing)
                    .hasMatch())
        << playing.toStdString();
    // The replay advances through the event loop, so the test has to pump events while it waits.
    // The limit of three minutes turns a replay that never ends into a failure instead of a hang.
    const QDeadlineTimer deadline(180000);
    while (main.steps.replayFileOpen() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    ASSERT_FALSE(main.steps.replayFileOpen()) << "the replay did not end";
    ASSERT_GT(kit.model.CurrentSession.CurrentLap, 2);
    EXPECT_EQ(kit.model.CurrentSession.RunType, "R");
    // The cars of the last laps wait for their time card: the display ticks hand them over.
    const QDeadlineTimer cards(60000);
    while (card.carRefreshes == 0 && !cards.hasExpired()) {
        main.triggerUpdateDisplays();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    EXPECT_GT(card.carRefreshes, 0);
    EXPECT_EQ(main.Menus().menu(QStringLiteral("mnuReplay"))->title(), "Replay");
    for (const QString& key : {WindowKey::LapChart, DispatchKey::LapChartGraph, WindowKey::GraphAnalysis,
                               DispatchKey::F3, DispatchKey::DriverPerformance, DispatchKey::DriveTimesReport})
        EXPECT_GT(windows[key]->Count(RefreshEvent::Laps), 0) << key.toStdString();
    EXPECT_GT(windows[DispatchKey::F4]->Count(RefreshEvent::BestLap), 0);
    EXPECT_GT(windows[WindowKey::RunningOrder]->Count(RefreshEvent::Crossings), 0);
    EXPECT_GT(windows[DispatchKey::LinearMap]->Count(RefreshEvent::Crossings), 0);
    EXPECT_EQ(windows[DispatchKey::F1]->Total(), 0);
    EXPECT_FALSE(kit.model.LapChartOrders.isEmpty());
    EXPECT_EQ(kit.model.CurrentSession.SafetyCarIndex, -1);
    EXPECT_TRUE(kit.Close());
}

// A backlog taken in many drains between two display ticks: each window that follows laps, best
// laps, best sections or crossings refreshes once, at the tick, not once per drain.
TEST(DisplayLoopWindow, WindowsRefreshOncePerDisplayTickHoweverManyDrainsCameBefore)
{
    DisplayKit kit({QStringLiteral("-offline")});
    ASSERT_TRUE(kit.Start([&](TfrmMain& main) { InstallProgramSteps(main, *kit.windows); }));
    std::map<QString, std::unique_ptr<CountingWindow>> windows;
    for (const QString& key : {DispatchKey::F3, DispatchKey::F4, DispatchKey::F1, WindowKey::RunningOrder}) {
        windows[key] = std::make_unique<CountingWindow>(key);
        kit.registry.Register(key, windows[key].get());
    }
    RaceFeedSettings settings;
    settings.cars = 6;
    settings.hours = 0.05;
    settings.baseLapMs = 40000;
    settings.lines = 8;
    settings.sections = 6;
    settings.pitEveryMinutes = 0;
    const std::string feed = GenerateRaceFeedText(settings, nullptr);
    TfrmMain& main = *kit.main;
    // Takes care of refreshes still due from the start of the program. The counters are cleared
    // after it, so what they show later comes from the feed alone.
    main.triggerUpdateDisplays();
    for (auto& [key, window] : windows)
        window->refreshed.clear();

    // The race in eight pieces, each drained whole before the next arrives, with no tick between.
    int drains = 0;
    // Rounded up so that eight pieces cover the feed: 1000 bytes give pieces of 126, and 8 times
    // 126 is 1008. Without the 1 a remainder could need a ninth piece.
    const size_t piece = feed.size() / 8 + 1;
    for (size_t at = 0; at < feed.size();) {
        size_t end = std::min(feed.size(), at + piece);
        // Extends the piece to the end of its line. The search starts at the piece's last byte, so
        // a piece already ending in a newline keeps its length. With no newline left, find returns
        // npos, adding 1 wraps to 0, and the check below takes the rest of the feed.
        end = std::min(feed.size(), feed.find('\n', end - 1) + 1);
        if (end == 0)
            end = feed.size();
        main.Input().Append(std::string_view(feed).substr(at, end - at));
        at = end;
        // Up to four bytes left in the buffer count as drained. The guard stops after 1000 rounds,
        // so input that is never consumed cannot hang the test.
        for (int guard = 0; main.Input().Size() > 4 && guard < 1000; ++guard) {
            main.Loop().ProcessFeedInput();
            ++drains;
        }
    }
    ASSERT_GE(drains, 8);
    ASSERT_GT(kit.model.CurrentSession.CurrentLap, 2);
    // Draining alone must refresh nothing; it only marks what the next tick has to do.
    for (auto& [key, window] : windows)
        EXPECT_EQ(window->Total(), 0) << key.toStdString();

    main.triggerUpdateDisplays();
    EXPECT_EQ(windows[DispatchKey::F3]->Count(RefreshEvent::Laps), 1);
    EXPECT_EQ(windows[DispatchKey::F4]->Count(RefreshEvent::BestLap), 1);
    EXPECT_EQ(windows[DispatchKey::F1]->Count(RefreshEvent::BestSections), 1);
    EXPECT_EQ(windows[WindowKey::RunningOrder]->Count(RefreshEvent::Crossings), 1);

    // Nothing new came: the next tick refreshes none of them.
    const std::map<QString, int> before = [&] {
        std::map<QString, int> totals;
        for (auto& [key, window] : windows)
            totals[key] = window->Total();
        return totals;
    }();
    main.triggerUpdateDisplays();
    for (auto& [key, window] : windows)
        EXPECT_EQ(window->Total(), before.at(key)) << key.toStdString();
    EXPECT_TRUE(kit.Close());
}

// The started program with F3 showing every car, fed the first half of a short race.
struct F3HalfRace
{
    // Members are initialised in the order they are declared: the window needs the started kit,
    // and the first half needs the whole feed. Moving one of them above what it uses would read an
    // object not yet built.
    AnalysisWindowKit kit;
    TAnalysisWindow* f3 = kit.started ? kit.Window(QStringLiteral("F3")) : nullptr;
    std::string feed = GenerateRaceFeedText(ShortAnalysisRace());
    // Cuts after the first newline at or beyond the middle, so no line is split and the second
    // half is exactly what follows firstHalf.size().
    std::string firstHalf = feed.substr(0, feed.find('\n', feed.size() / 2) + 1);
    QList<QStringList> before;

    F3HalfRace()
    {
        // A constructor cannot use the fatal ASSERT macros, so a failed start leaves `f3` null and
        // the tests assert on it before they go on.
        if (!f3)
            return;
        f3->Item(QStringLiteral("mnuShowAll"))->setChecked(true);
        f3->show();
        kit.FeedInChunks(firstHalf, 150);
        // The rows at half-time, taken after the feed. The tests compare with them to tell a
        // window that was left alone from one that has caught up.
        before = AnalysisGridRows(f3->Results().Grid());
    }
};

// F3 open while laps come in and the user opens a menu: the display timer's tick refreshes the
// main window, but F3's turn waits until the menu closes, and then F3 shows what a Refresh shows.
TEST(DisplayLoopWindow, AWindowsRefreshWaitsWhileAMenuIsOpenAndCatchesUpWhenItCloses)
{
    F3HalfRace race;
    ASSERT_TRUE(race.f3);
    TAnalysisWindow* f3 = race.f3;
    const std::string& feed = race.feed;
    const std::string& firstHalf = race.firstHalf;
    const QList<QStringList>& before = race.before;
    ASSERT_GE(before.size(), 10);

    TfrmMain& main = *race.kit.main;
    QMenuBar* bar = main.menuBar();
    ASSERT_TRUE(bar && !bar->actions().isEmpty());
    // A real click on the first menu, because the program judges whether the user is busy by the
    // open popup.
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(bar->actions().first()).center());
    QTRY_VERIFY(QApplication::activePopupWidget() != nullptr);

    main.Input().Append(std::string_view(feed).substr(firstHalf.size()));
    // One call may stop at the end of its time slice with input left, so it is repeated until a
    // drain ends for another reason.
    do
        main.Loop().ProcessFeedInput();
    while (main.Loop().DrainStoppedAtSlice());
    // The tick waits while the database thread stores the drain's commit (long on a busy machine).
    QTRY_VERIFY_WITH_TIMEOUT(!main.Loop().CommitStillQueued(), 30000);
    // The window turns ask whether the user is busy; counted, so that the test waits until turns
    // have come and gone while the menu stays open.
    int turnsAsked = 0;
    // The original hook is kept and still gives the answer; the wrapper only counts. It is put
    // back afterwards because the wrapper refers to the local counter, which is destroyed before
    // the program is.
    const std::function<bool()> userBusy = main.Display().hooks.userBusy;
    main.Display().hooks.userBusy = [&turnsAsked, userBusy] {
        ++turnsAsked;
        return userBusy();
    };
    main.steps.displayTick(); // the display timer's tick
    // A tick that finds the database still busy runs again a moment later: wait until it has run.
    QTRY_VERIFY_WITH_TIMEOUT(main.Display().WaitingWindows() > 0, 30000);
    // Three questions show that turns really came up and were put off. Without this wait the
    // unchanged grid below could merely mean that no turn had been tried yet.
    QTRY_VERIFY_WITH_TIMEOUT(turnsAsked >= 3, 30000);
    main.Display().hooks.userBusy = userBusy;
    ASSERT_TRUE(QApplication::activePopupWidget() != nullptr);
    EXPECT_GT(main.Display().WaitingWindows(), 0u);
    EXPECT_EQ(AnalysisGridRows(f3->Results().Grid()), before);

    QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Escape);
    QTRY_VERIFY(QApplication::activePopupWidget() == nullptr);
    // Each window refreshes in its own turn (a sanitizer build on a busy machine takes seconds).
    QTRY_COMPARE_WITH_TIMEOUT(main.Display().WaitingWindows(), size_t(0), 60000);
    const QList<QStringList> caughtUp = AnalysisGridRows(f3->Results().Grid());
    EXPECT_GT(caughtUp.size(), before.size());
    // A refresh by hand must change nothing, which shows that the delayed turn brought in all the
    // rows and not just some.
    f3->Item(QStringLiteral("mnuRefresh"))->trigger();
    EXPECT_EQ(AnalysisGridRows(f3->Results().Grid()), caughtUp);
}

// A minimised F3 refreshes nothing while the laps come in, and shows them all once restored.
TEST(DisplayLoopWindow, AMinimisedWindowRefreshesNothingAndCatchesUpWhenRestored)
{
    F3HalfRace race;
    ASSERT_TRUE(race.f3);
    TAnalysisWindow* f3 = race.f3;
    const std::string& feed = race.feed;
    const std::string& firstHalf = race.firstHalf;
    const QList<QStringList>& before = race.before;
    ASSERT_GE(before.size(), 10);

    f3->showMinimized();
    ASSERT_TRUE(f3->isMinimized());
    // The chunks go through the same path as the first half, so the only difference is that the
    // window is minimised. Its grid must still hold the half-time rows.
    race.kit.FeedInChunks(feed.substr(firstHalf.size()), 150);
    EXPECT_EQ(AnalysisGridRows(f3->Results().Grid()), before);

    f3->showNormal();
    // The tick after restoring gives the window its chance to catch up. The refresh may come in a
    // later turn, so the row count is polled instead of read at once.
    race.kit.main->triggerUpdateDisplays();
    QTRY_VERIFY_WITH_TIMEOUT(AnalysisGridRows(f3->Results().Grid()).size() > before.size(), 60000);
    const QList<QStringList> restored = AnalysisGridRows(f3->Results().Grid());
    f3->Item(QStringLiteral("mnuRefresh"))->trigger();
    EXPECT_EQ(AnalysisGridRows(f3->Results().Grid()), restored);
}

TEST(DisplayLoopWindow, AnnouncementsShowTintFadeAndSave)
{
    DisplayKit kit;
    ASSERT_TRUE(kit.StartWithAlert());
    AnnouncementBoard& board = kit.main->Announcements();
    // The board's clock reads this variable by reference, so the test moves time by changing it
    // and need not sleep for the tint to fade.
    QDateTime now(QDate(2026, 12, 14), QTime(15, 0, 0));
    board.Clock = [&] { return now; };

    kit.main->ShowAnnouncement("Pit lane open", 0);
    EXPECT_EQ(kit.main->txtAnnouncements->text(), "Pit lane open");
    EXPECT_FALSE(kit.main->txtAnnouncements->isHidden());
    ASSERT_EQ(kit.main->lstAnnouncements->count(), 1);
    const QColor tint = kit.main->AnnouncementWidgets().AnnouncementColor;
    EXPECT_EQ(kit.main->lstAnnouncements->palette().color(QPalette::Base), tint);
    kit.main->AddAnnouncement("Session saved");
    EXPECT_EQ(kit.main->lstAnnouncements->item(0)->text(), "Session saved");

    // Three seconds on, the next tick must have changed the list's background away from the tint.
    // Changing the clock alone does not repaint; the tick does.
    now = now.addSecs(3);
    kit.main->triggerUpdateDisplays();
    EXPECT_NE(kit.main->lstAnnouncements->palette().color(QPalette::Base), tint);

    // An empty text hides the big label but is not an announcement of its own: the list stays at
    // two entries.
    kit.main->ShowAnnouncement("", 0);
    EXPECT_TRUE(kit.main->txtAnnouncements->isHidden());
    EXPECT_EQ(kit.main->lstAnnouncements->count(), 2);

    QTemporaryDir dir;
    QString chosen = dir.filePath("announcements.txt");
    // Stands in for the file dialog. It returns `chosen` by reference to the variable, so the
    // second save goes to another path without a new hook.
    kit.main->AnnouncementWidgets().ChooseSaveFile = [&](QWidget*, const QString& folder) {
        EXPECT_EQ(folder, LogFolder);
        return chosen;
    };
    kit.main->Item("mnuSaveAnnouncements")->trigger();
    QFile saved(chosen);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    // The file follows the list, newest entry first, with a carriage return and line feed after
    // each line including the last.
    EXPECT_EQ(saved.readAll(), QByteArray("Session saved\r\nPit lane open\r\n"));

    // The folder "missing" does not exist and QFile does not create folders, so opening fails. The
    // user gets one message naming the path, and the announcements stay in the list.
    chosen = dir.filePath("missing/announcements.txt");
    const qsizetype shown = kit.dialogs.messages.size();
    kit.main->Item("mnuSaveAnnouncements")->trigger();
    ASSERT_EQ(kit.dialogs.messages.size(), shown + 1);
    EXPECT_TRUE(kit.dialogs.messages.last().contains("missing")) << kit.dialogs.messages.last().toStdString();
    EXPECT_EQ(kit.main->lstAnnouncements->count(), 2);

    kit.main->Item("mnuClearAnnouncements")->trigger();
    EXPECT_EQ(kit.main->lstAnnouncements->count(), 0);
    EXPECT_EQ(kit.main->txtAnnouncements->text(), "");
}

TEST(AlertWindow, ShowsCentredOnTheMainWindowAndHidesByTimerOrClick)
{
    DisplayKit kit;
    ASSERT_TRUE(kit.StartWithAlert());
    TfrmAlert* alert = kit.main->Alert();
    ASSERT_NE(alert, nullptr);
    // The registry holds windows by their AnalysisWindow base, so the alert is cast to that type
    // before the pointers are compared.
    EXPECT_EQ(kit.registry.Find("frmAlert"), static_cast<AnalysisWindow*>(alert));
    kit.main->setGeometry(100, 80, 1200, 900);
    alert->AlertText = "Loading Session";
    alert->ShowAlert();
    const QRect main = kit.main->frameGeometry();
    // Half the spare room goes on each side: in a frame 1200 wide starting at 100, an alert 400
    // wide lies at 100 + 800 / 2 = 500.
    EXPECT_EQ(alert->pos(), QPoint(main.left() + (main.width() - alert->width()) / 2,
                                   main.top() + (main.height() - alert->height()) / 2));
    EXPECT_EQ(alert->txtAlert->text(), "Loading Session");

    // A short interval so that the timer hides the alert within the wait. It must also stop
    // itself, or it would fire again on a hidden window.
    alert->Timer.setInterval(30);
    alert->Timer.start();
    EXPECT_TRUE(WaitFor([&] { return !alert->isVisible(); }));
    EXPECT_FALSE(alert->Timer.isActive());

    // A minute is far longer than the test runs, so when the alert disappears now it is the click
    // that hid it, not the timer.
    alert->Timer.setInterval(60000);
    alert->Timer.start();
    alert->AlertText = "Restoring Session";
    alert->ShowAlert();
    QMouseEvent click(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    // Sent to the label, which covers the text the user would click. sendEvent returns after the
    // event is handled, so the result can be checked at once.
    QCoreApplication::sendEvent(alert->txtAlert, &click);
    EXPECT_FALSE(alert->isVisible());
    EXPECT_FALSE(alert->Timer.isActive());
    EXPECT_EQ(alert->Timer.interval(), 0);
}

TEST(AlertWindow, AFailedHideTriesAgainTenSecondsLater)
{
    DisplayKit kit;
    ASSERT_TRUE(kit.StartWithAlert());
    TfrmAlert* alert = kit.main->Alert();
    ASSERT_NE(alert, nullptr);
    alert->ShowAlert();
    // Makes hiding fail part way. HideAlert must swallow the exception, leave the alert showing
    // and start its timer with 10000 ms for another attempt.
    alert->ResetLayout = [] { throw std::runtime_error("reset"); };
    alert->HideAlert();
    EXPECT_TRUE(alert->isVisible());
    EXPECT_TRUE(alert->Timer.isActive());
    EXPECT_EQ(alert->Timer.interval(), 10000);
}

TEST(AlertWindow, TextContrastsWithTheBackground)
{
    DisplayKit kit;
    ASSERT_TRUE(kit.StartWithAlert());
    TfrmAlert* alert = kit.main->Alert();
    ASSERT_NE(alert, nullptr);
    // Two dark and two light backgrounds, so that neither a fixed light nor a fixed dark text
    // colour could pass for all four.
    for (const QColor& background : {QColor(Qt::black), QColor(20, 20, 60), QColor(Qt::white), QColor(250, 250, 200)}) {
        QPalette palette = alert->palette();
        palette.setColor(QPalette::Window, background);
        alert->setPalette(palette);
        alert->txtAlert->setPalette(palette);
        // Hidden first, so each ShowAlert starts from a hidden window and has to choose the text
        // colour for the new background.
        alert->hide();
        alert->ShowAlert();
        const QColor text = alert->txtAlert->palette().color(QPalette::WindowText);
        EXPECT_GT(std::abs(ColourLightness(QColorToColour(text)) - ColourLightness(QColorToColour(background))), 40)
            << background.name().toStdString() << " / " << text.name().toStdString();
    }
}

TEST(DisplayLoopWindow, CaptionShowsTheLoadingProgressOfTheAlert)
{
    DisplayKit kit;
    // The progress step returns done and total: 30 of 120 gives the 25% expected in the caption.
    ASSERT_TRUE(kit.StartWithAlert(
        [](TfrmMain& main) { main.steps.sessionLoadProgress = [] { return std::pair<int64_t, int64_t>(30, 120); }; }));
    TfrmAlert* alert = kit.main->Alert();
    ASSERT_NE(alert, nullptr);
    alert->AlertText = "Loading Session";
    alert->ShowAlert();
    kit.main->triggerUpdateDisplays();
    // The second tick checks that the progress is not added to a caption that already has it; the
    // count of 1 below would become 2.
    kit.main->triggerUpdateDisplays();
    EXPECT_TRUE(kit.main->windowTitle().endsWith(")  Loading Session 25%")) << kit.main->windowTitle().toStdString();
    EXPECT_EQ(kit.main->windowTitle().count("Loading Session"), 1);
}
