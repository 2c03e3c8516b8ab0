#include <gtest/gtest.h>

#include "app/core/startupwindows.h"
#include "app/mainwindow.h"
#include "app/programkit.h"
#include "feed/inputloop.h"
#include "feed/tallyrig.h"
#include "grids/core/heatmapscale.h"
#include "model/competitorregistry.h"
#include "shared/platform/instancesemaphore.h"
#include "shared/platform/svatimer.h"
#include "support/childprocess.h"
#include "support/testsupport.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QListWidget>
#include <QTabWidget>

namespace {

QStringList Names(const QList<StartupWindowEntry>& entries)
{
    QStringList names;
    for (const StartupWindowEntry& entry : entries)
        names << entry.ObjectName;
    return names;
}

} // namespace

TEST(ProgramStartup, CreatesTheWindowsInTheirOrderAndRunsTheFirstShowOnce)
{
    ProgramKit kit;
    int initialisations = 0;
    ASSERT_TRUE(kit.Start([&](TfrmMain& main) { main.steps.setResultsColumnWidths = [&] { ++initialisations; }; }));

    QStringList expected = Names(EarlyStartupWindows()) + Names(RemainingStartupWindows());
    // The primary track map comes with the main window's initialisation, after the others.
    expected << PrimaryMapWindow().ObjectName;
    EXPECT_EQ(kit.registry.Names(), expected);
    EXPECT_EQ(kit.registry.Names().size(), 3 + 28 + 1);
    EXPECT_EQ(initialisations, 1);
    EXPECT_TRUE(kit.main->FirstShowDone());

    kit.main->hide();
    kit.main->show();
    kit.main->showMinimized();
    kit.main->showNormal();
    QCoreApplication::processEvents();
    EXPECT_EQ(initialisations, 1);

    // Every window of later work starts as a hidden placeholder with its name and caption.
    auto* lapChart = kit.windows->Find(QStringLiteral("frmLapChart"));
    ASSERT_NE(lapChart, nullptr);
    EXPECT_FALSE(static_cast<QWidget*>(static_cast<PlaceholderWindow*>(lapChart))->isVisible());
    EXPECT_EQ(static_cast<PlaceholderWindow*>(lapChart)->windowTitle(), QStringLiteral("Lap Chart"));
    EXPECT_EQ(kit.main->Item("mnuExit")->text(), QStringLiteral("Exit"));
}

TEST(ProgramStartup, RefusedDataFolderCreatesOnlyTheEarlyObjects)
{
    ProgramKit kit;
    // Neither the program's folder nor the user's data folder can be a folder.
    QFile::remove(kit.program);
    QDir(QFileInfo(kit.program).absolutePath()).removeRecursively();
    for (const QString& blocker : {QFileInfo(kit.program).absolutePath(), kit.folders.Data() + "/corvalo"}) {
        QDir().mkpath(QFileInfo(blocker).absolutePath());
        QFile file(blocker);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }

    int initialised = 0;
    EXPECT_FALSE(kit.Create([&](TfrmMain& main) { main.steps.setResultsColumnWidths = [&] { ++initialised; }; }));
    EXPECT_FALSE(kit.main->DataFolderOk);
    EXPECT_EQ(kit.registry.Names(), Names(EarlyStartupWindows()));
    EXPECT_EQ(initialised, 0);
    // Nothing of the initialisation ran: the decoder is not connected, no database is open.
    EXPECT_FALSE(kit.main->Decoder()->NoticeHandler);
    EXPECT_EQ(kit.model.Database, nullptr);
    EXPECT_FALSE(kit.main->Loop().Tick().Enabled());
    ASSERT_EQ(kit.dialogs.messages.size(), 1);
    EXPECT_TRUE(kit.dialogs.messages.first().startsWith("Cannot create or write to the data folder"));
}

TEST(ProgramStartup, CreationWritesTheVersionAndSetsTheFoldersAndCaption)
{
    ProgramKit kit;
    ASSERT_TRUE(kit.Create());
    EXPECT_EQ(DataFolder, kit.DataFolderPath());
    EXPECT_EQ(LogFolder, kit.DataFolderPath() + "Logfiles/");
    EXPECT_EQ(DatabaseFolder, kit.DataFolderPath() + "Databases/");
    EXPECT_TRUE(IniFile(kit.SettingsFile()).ValueExists("Application", "Version"));
    EXPECT_TRUE(kit.main->windowTitle().startsWith("ThreadID:"));
}

TEST(ProgramStartup, FirstShowOpensTheDatabaseTheDecoderAndAppliesTheOptions)
{
    ProgramKit kit;
    QList<QObject*> toggled;
    ASSERT_TRUE(kit.Start(
        [&](TfrmMain& main) { main.steps.toggleMenuItem = [&](QObject* sender) { toggled.append(sender); }; }));
    ASSERT_NE(kit.main->Decoder(), nullptr);
    EXPECT_TRUE(kit.model.Database);
    EXPECT_EQ(kit.main->SessionDatabaseFile(), DatabaseFolder + "corvalo.abs");
    // InitForm applies every option once, then the first show does again.
    EXPECT_EQ(toggled, (QList<QObject*>{nullptr, nullptr}));
    EXPECT_TRUE(kit.main->Item("mnuDisableDocking")->isChecked());
    EXPECT_TRUE(kit.main->Item("mnuCombineQ")->isChecked());
    EXPECT_FALSE(kit.main->Item("mnuLogTelemetry")->isVisible());
    EXPECT_EQ(kit.model.TrackModel.SFLine, "SF");
    EXPECT_EQ(kit.model.TrackModel.PitInName, "L4");
    EXPECT_EQ(kit.model.LiveSectionDigits, 4);
    EXPECT_EQ(kit.model.CarColourTable.size(), 99);
    EXPECT_EQ(kit.model.HeatMaps, DefaultHeatMapScale());
    EXPECT_TRUE(kit.main->tmrDisplay.isActive());
    EXPECT_TRUE(kit.model.DebugLog.isOpen());
}

TEST(ProgramStartup, SwitchesDecideTheConnection)
{
    struct Case
    {
        QStringList arguments;
        bool connects;
    };
    const Case cases[] = {
        {{}, true},
        {{"sample.log", "-offline"}, false},
        {{"-OFFLINE"}, false},
        {{"-pelkan"}, false},
        {{"-Durmo"}, false},
        {{"-offlineX"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        ProgramKit kit(c.arguments);
        // A saved checked state does not win over an offline switch.
        QDir().mkpath(kit.DataFolderPath());
        kit.WriteSettings("frmMain", "mnuConnecttoTimingScoring", "1");
        int connects = 0;
        ASSERT_TRUE(kit.Start([&](TfrmMain& main) {
            main.steps.inputConnectionOpen = [] { return false; };
            main.steps.connectToTimingScoring = [&] { ++connects; };
        }));
        EXPECT_EQ(kit.main->Item("mnuConnecttoTimingScoring")->isChecked(), c.connects);
        EXPECT_EQ(connects > 0, c.connects);
        // An activation reconnects only when wanted.
        const int before = connects;
        kit.main->FormActivate();
        EXPECT_EQ(connects > before, c.connects);
    }
}

TEST(ProgramStartup, DetachAsFirstArgumentMakesTopLevelWindows)
{
    struct Case
    {
        QStringList arguments;
        bool topLevel;
    };
    const Case cases[] = {{{"xdetachx"}, true}, {{"x", "detach"}, false}, {{"DETACH"}, false}, {{}, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        ProgramKit kit(c.arguments);
        ASSERT_TRUE(kit.Create());
        auto* window = qobject_cast<QWidget*>(kit.windows->Find("F1"));
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(window->parentWidget() == nullptr, c.topLevel);
    }
}

// The map file of the settings, in the data folder.
void WriteStartupMapFile(ProgramKit& kit)
{
    QDir().mkpath(kit.DataFolderPath());
    QFile file(kit.DataFolderPath() + QStringLiteral("map.csv"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a map\n");
}

TEST(ProgramStartup, TrackMapThatFailsOnceIsLoadedOnTheSecondAttempt)
{
    ProgramKit kit;
    WriteStartupMapFile(kit);
    int attempts = 0;
    ASSERT_TRUE(kit.Start([&](TfrmMain& main) {
        main.steps.trackMap.exists = [] { return true; };
        main.steps.trackMap.pointsEmpty = [] { return true; };
        main.steps.trackMap.load = [&](const QString& file) {
            EXPECT_TRUE(file.endsWith("/map.csv"));
            if (++attempts == 1)
                throw std::runtime_error("unreadable");
            return true;
        };
    }));
    EXPECT_EQ(attempts, 2);
    EXPECT_EQ(kit.main->lstAnnouncements->item(0)->text(), "Loaded Trackmap on 2nd attempt.");
    EXPECT_TRUE(kit.dialogs.messages.isEmpty());
}

TEST(ProgramStartup, UnreadableTrackMapShowsTheMessageAndStartUpGoesOn)
{
    ProgramKit kit;
    WriteStartupMapFile(kit);
    int attempts = 0;
    int connects = 0;
    ASSERT_TRUE(kit.Start([&](TfrmMain& main) {
        main.steps.trackMap.exists = [] { return true; };
        main.steps.trackMap.load = [&](const QString&) { return ++attempts < 0; };
        main.steps.inputConnectionOpen = [&] { return connects > 0; };
        main.steps.connectToTimingScoring = [&] { ++connects; };
    }));
    EXPECT_EQ(attempts, 2);
    EXPECT_EQ(kit.dialogs.messages, QStringList{"Error loading trackmap. Please try to reload the trackmap."});
    EXPECT_EQ(connects, 1);
}

TEST(ProgramStartup, NoTrackMapFileIsNoError)
{
    ProgramKit kit;
    int attempts = 0;
    ASSERT_TRUE(kit.Start([&](TfrmMain& main) {
        main.steps.trackMap.exists = [] { return true; };
        main.steps.trackMap.load = [&](const QString&) { return ++attempts < 0; };
    }));
    EXPECT_EQ(attempts, 0);
    EXPECT_TRUE(kit.dialogs.messages.isEmpty());
}

TEST(ProgramStartup, HoldTimeFromTheFileSurvivesStartUpWithoutATemplate)
{
    ProgramKit kit;
    QDir().mkpath(kit.DataFolderPath());
    kit.WriteSettings("SessionResults", "HoldTime", "2500");
    ASSERT_TRUE(kit.Start());
    EXPECT_EQ(kit.main->Settings().HoldTime, 2500);

    ProgramKit fresh;
    ASSERT_TRUE(fresh.Start());
    EXPECT_EQ(fresh.main->Settings().HoldTime, 5000);
}

TEST(ProgramStartup, FirstCheckedTemplateInTheListedOrderIsLoaded)
{
    ProgramKit kit;
    QDir().mkpath(kit.DataFolderPath());
    kit.WriteSettings("frmMain", "mnuRaceRoad", "1");
    QList<QString> loaded;
    ASSERT_TRUE(kit.Start([&](TfrmMain& main) {
        main.steps.loadTemplate = [&](QObject* sender) { loaded.append(sender->objectName()); };
    }));
    EXPECT_EQ(loaded, QList<QString>{"mnuRaceRoad"});

    ProgramKit none;
    QList<QString> loadedWithout;
    ASSERT_TRUE(none.Start([&](TfrmMain& main) {
        main.steps.loadTemplate = [&](QObject* sender) { loadedWithout.append(sender->objectName()); };
    }));
    // Without a checked item the settings file itself is the template, once, by the main window.
    EXPECT_EQ(loadedWithout, QList<QString>{"frmMain"});
}

namespace {

// Exit code of a second start that the instance guard ended.
constexpr int kSecondStartEnded = 3;

} // namespace

// A second start of the program with "-UPDATING": its main window's creation waits three short
// steps for the copy named by CORVALO_TEST_TITLE, then asks it to come to the front and ends.
TEST_CHILD_ROUTINE(UpdatingSecondStart)
{
    ProgramKit kit({"-UPDATING"});
    ApplicationTitle = qEnvironmentVariable("CORVALO_TEST_TITLE");
    kit.guard.waitSteps = 3;
    kit.guard.step = std::chrono::milliseconds(100);
    kit.guard.endProcess = [](int) { std::_Exit(kSecondStartEnded); };
    kit.Create();
    return 0;
}

TEST(ProgramStartup, UpdatingStartRaisesTheRunningCopyAndEnds)
{
    ProgramKit kit({"-UPDATING"});
    kit.guard.waitSteps = 1;
    kit.guard.step = std::chrono::milliseconds(10);
    ASSERT_TRUE(kit.Start());
    kit.main->showMinimized();
    ASSERT_TRUE(WaitFor([&] { return kit.main->isMinimized(); }));

    QProcess second;
    QProcessEnvironment environment;
    environment.insert("CORVALO_TEST_TITLE", ApplicationTitle);
    StartChildRoutine(second, "UpdatingSecondStart", environment);
    ASSERT_TRUE(second.waitForStarted());
    QElapsedTimer waited;
    waited.start();
    while (second.state() != QProcess::NotRunning && waited.elapsed() < 60000) {
        QCoreApplication::processEvents();
        second.waitForFinished(10);
    }
    ASSERT_EQ(second.state(), QProcess::NotRunning);
    EXPECT_EQ(second.exitCode(), kSecondStartEnded);
    // The raise request comes over a local socket: the window is raised when it has been read.
    EXPECT_TRUE(WaitFor([&] { return !kit.main->isMinimized(); }));
    EXPECT_TRUE(kit.main->isVisible());
    InstanceSemaphore::Remove(ApplicationTitle);
}
