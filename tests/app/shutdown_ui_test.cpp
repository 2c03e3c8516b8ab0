#include <gtest/gtest.h>

#include "app/core/programsettingsstore.h"
#include "app/core/windowrules.h"
#include "app/dockmanager.h"
#include "app/installedprogram.h"
#include "app/mainwindow.h"
#include "app/programkit.h"
#include "app/programwiring.h"
#include "app/windowmanagement.h"
#include "feed/inputloop.h"
#include "feed/timingserverconnection.h"
#include "model/competitorregistry.h"
#include "sessiondb/sessionfile.h"
#include "support/modelbuilder.h"
#include "support/standintimingserver.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QRegularExpression>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <mutex>
#include <thread>

namespace {

// A replay that can be playing, paused or closed, driven through the main window's steps.
struct StubReplay
{
    bool open = false;
    bool playing = false;
    QStringList clicks;

    void Fill(TfrmMain& main)
    {
        main.steps.replayPlaying = [this] { return playing; };
        main.steps.toggleReplayPlay = [this] {
            playing = !playing;
            clicks << (playing ? "resume" : "pause");
        };
        main.steps.replayFileOpen = [this] { return open; };
        main.steps.closeReplayFile = [this] {
            open = false;
            playing = false;
            clicks << "close";
        };
    }
};

// The bundled sample's lines: the session, track and entries first, then the timing lines.
QList<QByteArray> SampleLines()
{
    QFile file(QStringLiteral(CORVALO_TEST_DATA) + QStringLiteral("/../../samples/cota-sample.log"));
    QList<QByteArray> lines;
    if (file.open(QIODevice::ReadOnly))
        while (!file.atEnd())
            lines.append(file.readLine());
    return lines;
}

QStringList SessionFiles()
{
    return QDir(DatabaseFolder).entryList({"*.bin"}, QDir::Files);
}

} // namespace

TEST(CloseQuestion, MainTabAsksToCloseTheProgram)
{
    ProgramKit kit;
    ASSERT_TRUE(kit.Start());
    kit.dialogs.answers = {DialogButton::No};
    EXPECT_FALSE(kit.Close());
    EXPECT_TRUE(kit.main->isVisible());
    EXPECT_EQ(kit.dialogs.questions, QStringList{"Close Corvalo?"});

    kit.dialogs.answers = {DialogButton::Yes, DialogButton::No};
    EXPECT_TRUE(kit.Close());
    EXPECT_EQ(kit.dialogs.questions.mid(1), (QStringList{"Close Corvalo?", "Save Settings"}));
    EXPECT_TRUE(kit.main->windowTitle().startsWith("Corvalo closing... Settings Saved. - "));
}

TEST(CloseQuestion, DockedTabClosesOnlyItsWindowOnYesAndTheProgramOnAll)
{
    InstalledProgram program;
    ASSERT_TRUE(program.Start());
    TfrmMain& main = program.Main();
    DockManager& docks = FindWindowManagement(main)->Docks();
    main.Item("mnuDisableDocking")->trigger();
    QPointer<QWidget> lapTimes = qobject_cast<QWidget*>(program.kit.windows->Find(QStringLiteral("F3")));
    ASSERT_TRUE(lapTimes);
    lapTimes->show();
    ASSERT_TRUE(docks.Dock(lapTimes, DockSiteName::MainTabs));
    main.pgMaster->setCurrentWidget(lapTimes);
    const QString caption = main.pgMaster->tabText(1);

    // Yes: the window leaves the tabs and closes; it is not deleted.
    program.kit.dialogs.answers = {DialogButton::Yes};
    EXPECT_FALSE(program.kit.Close());
    EXPECT_EQ(program.kit.dialogs.questions.last(), "Close Tab " + caption + " (Yes)? or Close Application (All)?");
    ASSERT_FALSE(lapTimes.isNull());
    EXPECT_TRUE(lapTimes->isWindow());
    EXPECT_FALSE(lapTimes->isVisible());
    EXPECT_EQ(main.pgMaster->count(), 1);
    EXPECT_FALSE(main.pgMaster->tabBar()->isVisible());
    EXPECT_TRUE(main.isVisible());
    // Its item opens it again.
    main.Item("mnuLapTimes")->trigger();
    EXPECT_TRUE(lapTimes->isVisible());
    EXPECT_TRUE(lapTimes->isWindow());

    ASSERT_TRUE(docks.Dock(lapTimes, DockSiteName::MainTabs));
    main.pgMaster->setCurrentWidget(lapTimes);
    program.kit.dialogs.answers = {DialogButton::Cancel};
    EXPECT_FALSE(program.kit.Close());
    EXPECT_EQ(main.pgMaster->count(), 2);
    EXPECT_EQ(docks.SiteOf(lapTimes), DockSiteName::MainTabs);

    program.kit.dialogs.answers = {DialogButton::All, DialogButton::No};
    EXPECT_TRUE(program.kit.Close());
}

TEST(CloseQuestion, PlayingReplayPausesForTheQuestionAndResumesOnNo)
{
    ProgramKit kit;
    StubReplay replay;
    replay.open = replay.playing = true;
    ASSERT_TRUE(kit.Start([&](TfrmMain& main) { replay.Fill(main); }));
    kit.dialogs.answers = {DialogButton::No};
    EXPECT_FALSE(kit.Close());
    EXPECT_EQ(replay.clicks, (QStringList{"pause", "resume"}));
    EXPECT_TRUE(replay.playing);

    // A loaded but paused replay is closed whatever the answer.
    replay.playing = false;
    replay.clicks.clear();
    kit.dialogs.answers = {DialogButton::No};
    EXPECT_FALSE(kit.Close());
    EXPECT_EQ(replay.clicks, QStringList{"close"});
}

TEST(ShutDown, NoToSaveSettingsStillSavesAChangedSessionWithCars)
{
    ProgramKit kit;
    ASSERT_TRUE(kit.Start());
    FindCompetitor(kit.model, "7", true);
    kit.model.CurrentSession.RunName = "Race 1";
    kit.main->Loop().SessionChanged = true;
    const QDateTime before = QFileInfo(kit.SettingsFile()).lastModified();
    kit.dialogs.answers = {DialogButton::Yes, DialogButton::No};
    ASSERT_TRUE(kit.Close());
    EXPECT_EQ(SessionFiles(), QStringList{"Race 1.bin"});
    EXPECT_FALSE(kit.main->Loop().SessionChanged);
    EXPECT_EQ(QFileInfo(kit.SettingsFile()).lastModified(), before);
    EXPECT_FALSE(kit.model.Database);
}

// A long race's session file takes seconds to write: the window goes on answering meanwhile (its
// event loop turns, the caption counts the seconds), holds off the user's commands so that nothing
// changes the session under the save, and closes when the whole file is written.
TEST(ShutDown, TheWindowAnswersWhileTheSessionIsSavedAndTheFileIsWhole)
{
    ProgramKit kit;
    ASSERT_TRUE(kit.Start());
    ModelBuildParams race;
    race.cars = 40;
    race.laps = 150;
    race.sections = 6;
    race.lines = 10;
    BuildRaceModel(kit.model, race);
    kit.model.CurrentSession.EventName = "Endurance";
    kit.model.CurrentSession.RunName = "Race";
    kit.main->Loop().SessionChanged = true;
    QApplication::setActiveWindow(kit.main.get());
    QTRY_VERIFY(kit.main->isActiveWindow());

    // A timer that fires whenever the event loop turns; while the save runs it presses Ctrl+N
    // (File > New > "Session"), which would empty the session.
    int turnsWhileSaving = 0;
    QStringList savingCaptions;
    QTimer probe;
    probe.setInterval(0);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        if (!kit.main->SavingAtClose())
            return;
        if (++turnsWhileSaving == 1)
            QTest::keyClick(kit.main.get(), Qt::Key_N, Qt::ControlModifier);
        savingCaptions << kit.main->windowTitle();
    });
    probe.start();
    kit.dialogs.answers = {DialogButton::Yes, DialogButton::No};
    ASSERT_TRUE(kit.Close());
    probe.stop();

    EXPECT_GT(turnsWhileSaving, 0);
    ASSERT_FALSE(savingCaptions.isEmpty());
    EXPECT_TRUE(savingCaptions.first().startsWith("Corvalo closing... Saving settings... Saving Session - "))
        << savingCaptions.first().toStdString();
    EXPECT_EQ(kit.model.CompetitorList.size(), race.cars);
    EXPECT_FALSE(kit.main->Loop().SessionChanged);
    EXPECT_TRUE(kit.main->windowTitle().startsWith("Corvalo closing... Settings Saved. - "));
    const QStringList files = SessionFiles();
    ASSERT_EQ(files.size(), 1);
    EXPECT_TRUE(files.first().startsWith("Endurance_")) << files.first().toStdString();

    // The file holds the whole session: the same bytes as the session written again now.
    const QString reference = kit.folders.Path(QStringLiteral("reference.bin"));
    ASSERT_TRUE(SaveSessionFile(kit.model, reference));
    QFile saved(DatabaseFolder + files.first());
    QFile again(reference);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    ASSERT_TRUE(again.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), again.readAll());
}

TEST(ShutDown, NoToSaveSettingsLeavesTheProgramSettingsFileAsItWasWithEveryPartInstalled)
{
    ProgramKit kit{QStringList{QStringLiteral("-offline")}};
    ASSERT_TRUE(kit.Start([&kit](TfrmMain& main) { InstallProgramSteps(main, *kit.windows); }));
    kit.main->Item("mnuTowFilter")->setChecked(!kit.main->Item("mnuTowFilter")->isChecked());
    QCoreApplication::processEvents();
    QFile file(kit.SettingsFile());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray before = file.readAll();
    file.close();
    const QDateTime changed = QFileInfo(kit.SettingsFile()).lastModified();
    kit.dialogs.answers = {DialogButton::Yes, DialogButton::No};
    ASSERT_TRUE(kit.Close());
    // Also while the windows go away.
    kit.windows.reset();
    kit.main->Windows_ = nullptr;
    kit.main.reset();
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), before);
    EXPECT_EQ(QFileInfo(kit.SettingsFile()).lastModified(), changed);
}

TEST(ShutDown, UnchangedOrEmptySessionIsNotSaved)
{
    for (const bool withCar : {false, true}) {
        SCOPED_TRACE(withCar);
        ProgramKit kit;
        ASSERT_TRUE(kit.Start());
        if (withCar)
            FindCompetitor(kit.model, "7", true);
        kit.main->Loop().SessionChanged = !withCar; // changed but empty, or with a car but unchanged
        kit.dialogs.answers = {DialogButton::Yes, DialogButton::No};
        ASSERT_TRUE(kit.Close());
        EXPECT_TRUE(SessionFiles().isEmpty());
    }
}

TEST(ShutDown, YesToSaveSettingsWritesTheProgramSettingsAndEachStepIsCaptioned)
{
    ProgramKit kit;
    QStringList captions;
    int inputEnded = 0;
    ASSERT_TRUE(kit.Start([&](TfrmMain& main) { main.steps.endInputThread = [&] { ++inputEnded; }; }));
    QObject::connect(kit.main.get(), &QWidget::windowTitleChanged, [&](const QString& t) { captions << t; });
    kit.main->Item("mnuTowFilter")->setChecked(true);
    kit.dialogs.answers = {DialogButton::Yes, DialogButton::Yes};
    ASSERT_TRUE(kit.Close());
    EXPECT_EQ(inputEnded, 1);
    EXPECT_TRUE(IniFile(kit.SettingsFile()).ReadBool("frmMain", "mnuTowFilter", false));
    QStringList steps;
    for (const QString& caption : captions)
        if (caption.startsWith("Corvalo closing"))
            steps << QString(caption).remove(QRegularExpression(R"((?: - | )\d+\.\d{3}$)"));
    EXPECT_EQ(
        steps,
        (QStringList{"Corvalo closing... Saving settings...", "Corvalo closing... Saving settings... Closing Input",
                     "Corvalo closing... Input Thread Terminated.",
                     "Corvalo closing... Saving settings... Saving Program Settings",
                     "Corvalo closing... Saving settings... Saving Track Map", "Corvalo closing... Settings Saved."}));
    // Seconds with three decimals.
    EXPECT_TRUE(QRegularExpression(R"( - \d+\.\d{3}$)").match(captions.last()).hasMatch())
        << captions.last().toStdString();
}

TEST(LoadSettings, ReloadReadsTheChosenFileAndLaterSavesGoToTheUsualFile)
{
    ProgramKit kit;
    ASSERT_TRUE(kit.Start());
    const QString other = kit.folders.Path("other/layout.ini");
    QDir().mkpath(QFileInfo(other).absolutePath());
    {
        IniFile ini(other);
        ini.WriteString("frmMain", "mnuTowFilter", "1");
        ini.WriteString("Team", "TeamCars", "12, 7");
        ini.UpdateFile();
    }
    const QByteArray loadedBytes = [&] {
        QFile f(other);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    const QString database = kit.main->SessionDatabaseFile();

    kit.main->ChooseSettingsFile = [&](const QString& proposed) {
        EXPECT_EQ(proposed, kit.SettingsFile());
        return other;
    };
    kit.main->Item("mnuLoadSettings")->trigger();
    EXPECT_TRUE(kit.main->Item("mnuTowFilter")->isChecked());
    EXPECT_EQ(kit.model.TeamCars, "12,7");
    EXPECT_EQ(DataFolder, kit.DataFolderPath());
    // The reload keeps the running session's database.
    EXPECT_EQ(kit.main->SessionDatabaseFile(), database);
    EXPECT_FALSE(QFile::exists(DatabaseFolder + "lastdatabase.abs"));

    kit.dialogs.answers = {DialogButton::Yes, DialogButton::Yes};
    ASSERT_TRUE(kit.Close());
    EXPECT_TRUE(IniFile(kit.SettingsFile()).ReadBool("frmMain", "mnuTowFilter", false));
    EXPECT_EQ(IniFile(kit.SettingsFile()).ReadString("Team", "TeamCars", ""), "12,7");
    QFile f(other);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), loadedBytes);
}

TEST(LoadSettings, CancelledDialogChangesNothing)
{
    ProgramKit kit;
    ASSERT_TRUE(kit.Start());
    int initialised = 0;
    kit.main->steps.setResultsColumnWidths = [&] { ++initialised; };
    kit.main->ChooseSettingsFile = [](const QString&) { return QString(); };
    kit.main->Item("mnuLoadSettings")->trigger();
    EXPECT_EQ(initialised, 0);
}

// Run under ThreadSanitizer by scripts/tsan --ui: the main window closes while the input thread
// receives lines and the decoding worker drains them; both have ended before the feed input and its
// lock go, nothing races and nothing hangs.
TEST(ShutDown, InputThreadAndWorkerEndWhileLinesArrive)
{
    struct Factories
    {
        ~Factories() { WindowSet::ClearFactories(); }
    } factories;
    const QList<QByteArray> lines = SampleLines();
    ASSERT_GT(lines.size(), 1000);
    ProgramKit kit({QStringLiteral("-offline")});
    ASSERT_TRUE(kit.Start([&](TfrmMain& main) { InstallProgramSteps(main, *kit.windows); }));
    kit.options.setChecked(ProgramOption::UseThread, true);

    StandInTimingServer server;
    ASSERT_NE(server.Port(), 0);
    server.SetGreeting(lines.mid(0, 200).join());
    kit.dialogs.inputs = {QStringLiteral("127.0.0.1"), QString::number(server.Port())};
    kit.main->Item(QStringLiteral("mnuConnecttoTimingScoring"))->trigger();
    TimingServerConnection& connection = kit.main->Connection();
    ASSERT_TRUE(WaitUntil([&] { return server.Connected() == 1 && connection.InputConnectionOpen(); },
                          std::chrono::seconds(30)));

    // The timing lines follow in small batches, then the last heartbeat again and again, until the
    // window has closed.
    std::atomic<bool> stop{false};
    std::thread feeder([&] {
        QByteArray heartbeat;
        for (qsizetype i = 200; i < lines.size() && !stop; i += 20) {
            const QList<QByteArray> batch = lines.mid(i, 20);
            for (const QByteArray& line : batch)
                if (line.startsWith("$H"))
                    heartbeat = line;
            server.Send(batch.join());
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        while (!stop) {
            server.Send(heartbeat);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    });
    const bool decoded = WaitUntil(
        [&] {
            const std::lock_guard<std::mutex> lock(kit.input.InputLock);
            return kit.model.CompetitorList.size() >= 76 && kit.main->Loop().WorkerActive();
        },
        std::chrono::seconds(60));

    kit.dialogs.answers = {DialogButton::Yes, DialogButton::No};
    const bool closed = kit.Close();
    stop = true;
    feeder.join();
    ASSERT_TRUE(decoded) << "the worker never decoded the entries";
    ASSERT_TRUE(closed);
    EXPECT_EQ(connection.Thread(), nullptr);
    EXPECT_FALSE(kit.main->Loop().WorkerActive());
    EXPECT_TRUE(kit.main->windowTitle().startsWith(QStringLiteral("Corvalo closing... Settings Saved. - ")));
    EXPECT_TRUE(WaitUntil([&] { return server.Connected() == 0; }, std::chrono::seconds(30)));
}
