/*
 * Triggers the main window's menu commands in a started program and checks the files, settings,
 * registry keys, model values and messages they leave behind. Each test builds a CommandsProgram
 * and calls Start, which installs the program's parts, finds its MainCommands and points the
 * archive dialogs at a preset path; the returned pointer is asserted before use. Other outside
 * effects are caught in a similar way: hooks replace the timeline monitor and the configuration
 * dialog, and a scoped service records opened web addresses. Answers and hooks have to be in place
 * before the item is triggered, while a settings import runs on after the click and must be waited
 * for.
 */
#include <gtest/gtest.h>

#include "app/core/programsettingsstore.h"
#include "app/core/startupwindows.h"
#include "app/maincommands.h"
#include "app/programkit.h"
#include "app/programwiring.h"
#include "feed/decodersettings.h"
#include "feed/inputloop.h"
#include "feed/tallyrig.h"
#include "grids/resultsgridpart.h"
#include "grids/resultsgridview.h"
#include "model/competitorregistry.h"
#include "sessiondb/sessiondatabase.h"
#include "shared/inifile.h"
#include "shared/platform/registry.h"
#include "shared/platform/svatimer.h"
#include "shared/startup.h"
#include "support/standintimingserver.h"
#include "ui/filedialogtypes.h"
#include "ui/platformservices.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

struct MainCommandsFactories
{
    // The factories are static, so those registered by one test would otherwise still be there for
    // the next.
    ~MainCommandsFactories() { WindowSet::ClearFactories(); }
};

// A started program with its parts installed; the archive dialogs answer `archive`.
struct CommandsProgram
{
    // Declared before `kit` because members are destroyed in reverse order: the program goes
    // first, then its factories are cleared.
    MainCommandsFactories factories;
    ProgramKit kit{QStringList{QStringLiteral("-offline")}};
    // Returned for export and import alike, so it must be set before the menu item is triggered.
    QString archive;
    // One entry for each archive dialog opened, in order, so a test can check the title and the
    // proposed name.
    QList<FileDialogRequest> requests;

    // `leftOut`: window classes that stay placeholders (their factories are taken back).
    MainCommands* Start(const QStringList& leftOut = {})
    {
        // The installer registers its factories first and the ones in `leftOut` are emptied after
        // it; the other way round the installer would put them back. A failed start gives null, as
        // does a program without MainCommands, so one assertion in the test covers both.
        if (!kit.Start([this, &leftOut](TfrmMain& main) {
                InstallProgramSteps(main, *kit.windows);
                for (const QString& className : leftOut)
                    WindowSet::SetFactory(className, {});
            }))
            return nullptr;
        MainCommands* commands = FindMainCommands(*kit.main);
        // The hook captures `this`, so a CommandsProgram has to stay where it was built once Start
        // has run.
        if (commands)
            commands->hooks.chooseArchive = [this](const FileDialogRequest& request) {
                requests.append(request);
                return archive;
            };
        return commands;
    }
};

// True only if every byte was written. An existing file is replaced, and the content is flushed
// when the QFile is destroyed on return.
bool WriteCommandsTestFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

TEST(MainCommands, ExportedSettingsImportedIntoAnEmptyDataFolderAreBackAndReadAgain)
{
    QTemporaryDir out;
    ASSERT_TRUE(out.isValid());
    const QString archive = out.filePath(QStringLiteral("moved_Settings.zip"));
    {
        // The inner block ends the exporting program before the importing one starts, so only the
        // archive in `out` passes between them.
        CommandsProgram program;
        program.archive = archive;
        MainCommands* commands = program.Start();
        ASSERT_NE(commands, nullptr);
        ProgramKit& kit = program.kit;
        kit.WriteSettings(QStringLiteral("Colors"), QStringLiteral("Flash"), QStringLiteral("4242"));
        kit.WriteSettings(QStringLiteral("frmCarTracker"), QStringLiteral("Left"), QStringLiteral("33"));
        // The first three files must come back after the import. The password in logging.config
        // must not, because the question about saved passwords is answered with No.
        for (const auto& [name, bytes] :
             QList<std::pair<QString, QByteArray>>{{"corvalo_RaceOval.ini", "[Colors]\nFlash=77\n"},
                                                   {"results.dbg", "dbg"},
                                                   {"lapchart.tee", "tee"},
                                                   {"logging.config", "[FTP]\nUserName=u\nPassword=secret\n"}})
            ASSERT_TRUE(WriteCommandsTestFile(DataFolder + name, bytes));

        kit.main->Item(QStringLiteral("mnuExportSettings"))->trigger(); // "Include saved passwords?": No
        EXPECT_TRUE(kit.dialogs.questions.contains(QStringLiteral("Include saved passwords?")));
        ASSERT_EQ(program.requests.size(), 1);
        EXPECT_EQ(program.requests[0].title, QStringLiteral("Export program settings"));
        // Folder and proposed name together must give the settings path with "_Settings.zip"
        // added.
        EXPECT_EQ(program.requests[0].folder + QLatin1Char('/') + program.requests[0].proposed,
                  SettingsPath + QStringLiteral("_Settings.zip"));
        ASSERT_TRUE(QFile::exists(archive));
    }

    CommandsProgram program;
    program.archive = archive;
    MainCommands* commands = program.Start();
    ASSERT_NE(commands, nullptr);
    ProgramKit& kit = program.kit;
    // The new program must not have the exported colour yet, or the check after the import would
    // prove nothing.
    ASSERT_NE(kit.main->Settings().Colours.Flash, 4242);
    // The password differs from the exported one on purpose. Had "secret" travelled in the
    // archive, it would replace "here", and the last check would fail.
    ASSERT_TRUE(
        WriteCommandsTestFile(DataFolder + QStringLiteral("logging.config"), "[FTP]\nUserName=u\nPassword=here\n"));

    bool imported = false;
    QObject::connect(commands, &MainCommands::settingsImported, [&imported](bool ok) { imported = ok; });
    kit.main->Item(QStringLiteral("mnuImportSettings"))->trigger();
    // The click returns while the import is still running; files and settings may be looked at
    // only once ImportingSettings turns false.
    ASSERT_TRUE(WaitUntil([&] { return !commands->ImportingSettings(); }, std::chrono::seconds(30)));
    EXPECT_TRUE(imported);

    for (const char* name : {"corvalo_RaceOval.ini", "results.dbg", "lapchart.tee"})
        EXPECT_TRUE(QFile::exists(DataFolder + QString::fromLatin1(name))) << name;
    // The default of 0 differs from the exported 33, so a missing key is noticed.
    EXPECT_EQ(IniFile(kit.SettingsFile()).ReadInteger("frmCarTracker", "Left", 0), 33);
    EXPECT_EQ(kit.main->Settings().Colours.Flash, 4242); // read again at once
    const IniFile config(DataFolder + QStringLiteral("logging.config"));
    EXPECT_EQ(config.ReadString("FTP", "UserName", ""), "u");
    EXPECT_EQ(config.ReadString("FTP", "Password", ""), "here"); // the export left it out
}

TEST(MainCommands, ARefusedImportIsReportedAndReadsNothingAgain)
{
    QTemporaryDir out;
    ASSERT_TRUE(out.isValid());
    CommandsProgram program;
    program.archive = out.filePath(QStringLiteral("bad.zip"));
    ASSERT_TRUE(WriteCommandsTestFile(program.archive, "not a zip"));
    MainCommands* commands = program.Start();
    ASSERT_NE(commands, nullptr);
    TfrmMain& main = *program.kit.main;
    main.Settings().Colours.Flash = 99; // a reread would take the file's value back
    // True even though the archive is unreadable: the result does not tell whether the import
    // succeeded. The refusal arrives later as a message.
    EXPECT_TRUE(commands->mnuImportSettingsClick());
    ASSERT_TRUE(WaitUntil([&] { return !commands->ImportingSettings(); }, std::chrono::seconds(30)));
    // Asserted first because last() must not be called on an empty list.
    ASSERT_FALSE(program.kit.dialogs.messages.isEmpty());
    EXPECT_TRUE(program.kit.dialogs.messages.last().startsWith(QStringLiteral("Cannot read the settings archive")));
    EXPECT_EQ(main.Settings().Colours.Flash, 99);
}

TEST(MainCommands, UnstickCarsClearsTheCountersAndRestartsAStoppedInputTick)
{
    CommandsProgram program;
    MainCommands* commands = program.Start();
    ASSERT_NE(commands, nullptr);
    TfrmMain& main = *program.kit.main;
    RaceModel& model = program.kit.model;
    // An index into CompetitorList, not a reference, so it is looked up again at each use below.
    const int car = FindCompetitor(model, QStringLiteral("7"), true);
    // The counters start at values other than zero (5000, 4000 and 12), so the zeros checked after
    // the click show that the command cleared them.
    model.CompetitorList[car].Telemetry.LineElapsed = 5000;
    model.TrackModel.TimeLines.resize(2);
    model.TrackModel.TimeLines[0].LastCrossingElapsed = 4000;
    model.TrackModel.TimeLines[0].MissCount = 12;
    // Stopped by hand and checked, so that an enabled tick afterwards can only be the command's
    // doing.
    main.Loop().StopTick();
    ASSERT_FALSE(main.Loop().Tick().Enabled());

    main.Item(QStringLiteral("mnuUnstickCars"))->trigger();

    EXPECT_TRUE(main.Loop().Tick().Enabled());
    EXPECT_EQ(model.CompetitorList[car].Telemetry.LineElapsed, 0);
    EXPECT_EQ(model.TrackModel.TimeLines[0].LastCrossingElapsed, 0);
    EXPECT_EQ(model.TrackModel.TimeLines[0].MissCount, 0);
}

TEST(MainCommands, ValidateTimelinesRunsTheMonitorOnceInPracticeBeforeTheLeadersFirstLapAndTwiceInARace)
{
    CommandsProgram program;
    MainCommands* commands = program.Start();
    ASSERT_NE(commands, nullptr);
    TfrmMain& main = *program.kit.main;
    RaceModel& model = program.kit.model;
    QList<int64_t> runs;
    // Replaces the real monitor and notes the lap start of each run, in order.
    commands->hooks.timelineMonitor = [&](int64_t lapStart) { runs.append(lapStart); };
    const int car = FindCompetitor(model, QStringLiteral("7"), true);
    // The car stands at index 1, the leader's place, behind a blank entry at index 0. Its lap
    // count decides how often the monitor runs in practice.
    model.MainOrder = {TScoreboard{}, TScoreboard{car, 0}};
    model.CurrentSession.StartTimeOfDay = 36000;
    QAction* item = main.Item(QStringLiteral("mnuValidateTimelines"));
    // Unchecked at first, so the three triggers below turn the switch on, off and on again. The
    // monitor runs each time, also when the switch goes off.
    ASSERT_FALSE(item->isChecked());

    model.CurrentSession.RunType = QStringLiteral("P");
    item->trigger();
    EXPECT_TRUE(main.Decoder()->Switches[SwitchMonitorTimelines]);
    // In practice, with the leader still at 0 laps, there is a single run, and it starts from the
    // session's start time.
    EXPECT_EQ(runs, QList<int64_t>{36000});

    runs.clear();
    model.CurrentSession.RunType = QStringLiteral("R");
    item->trigger();
    EXPECT_FALSE(main.Decoder()->Switches[SwitchMonitorTimelines]);
    // A race gets both runs whatever the leader's laps: first from 0, then from the start time.
    EXPECT_EQ(runs, (QList<int64_t>{0, 36000}));

    runs.clear();
    model.CurrentSession.RunType = QStringLiteral("P");
    // One completed lap is enough to give practice the same two runs as a race.
    model.CompetitorList[car].Laps = 1;
    item->trigger();
    EXPECT_EQ(runs, (QList<int64_t>{0, 36000}));
}

TEST(MainCommands, PopulateLapDataStampsTheLapsAndReportsACrossingLogThatCannotBeWritten)
{
    CommandsProgram program;
    MainCommands* commands = program.Start();
    ASSERT_NE(commands, nullptr);
    TfrmMain& main = *program.kit.main;
    RaceModel& model = program.kit.model;
    // Without a database there would be no crossing log whose writing could fail.
    ASSERT_TRUE(model.Database);
    TFlagInfo green;
    green.TrackStatus = QStringLiteral("G");
    green.Elapsed = 0;
    TFlagInfo yellow;
    yellow.TrackStatus = QStringLiteral("Y");
    yellow.Elapsed = 60000;
    // Green holds from 0 and yellow from 60000. The lap below ends at 90000, so yellow is the flag
    // in force then, and its "G" has to become "Y".
    model.FlagHistory = {green, yellow};
    const int car = FindCompetitor(model, QStringLiteral("7"), true);
    TLapTimes lap;
    lap.ElapsedTime = 90000;
    lap.TrackStatus = "G";
    model.CompetitorList[car].LapTimes.append(lap);
    // The database refuses every write from now on.
    TheSessionDatabase().Session.exec("PRAGMA query_only=1");

    main.Item(QStringLiteral("mnuPopulateLapData"))->trigger();

    // Writes are let through again before an assertion can leave the test, so the program does not
    // shut down on a connection that refuses them.
    TheSessionDatabase().Session.exec("PRAGMA query_only=0");
    // The laps are stamped in the model even though the crossing log could not be written.
    EXPECT_EQ(model.CompetitorList[car].LapTimes.last().TrackStatus, "Y");
    ASSERT_FALSE(program.kit.dialogs.messages.isEmpty());
    EXPECT_TRUE(program.kit.dialogs.messages.last().startsWith(QStringLiteral("Populate Lap Data")));
}

TEST(MainCommands, DeleteOldVersionsAnsweredNoKeepsTheOtherProgramFiles)
{
    CommandsProgram program;
    MainCommands* commands = program.Start();
    ASSERT_NE(commands, nullptr);
    TfrmMain& main = *program.kit.main;
    const QString oldCopy = program.kit.folders.Path(QStringLiteral("old/corvalo"));
    // Opening a file for writing does not create its folder, so the folder is made first.
    ASSERT_TRUE(QDir().mkpath(QFileInfo(oldCopy).absolutePath()));
    ASSERT_TRUE(WriteCommandsTestFile(oldCopy, "old"));
    UserRegistry registry;
    // An entry for another version, whose FileLocation names the old copy; the command finds that
    // program file through it.
    const QString oldKey = VersionRegistryKey() + QStringLiteral("\\0.0.1.0");
    ASSERT_TRUE(registry.WriteString(oldKey, QStringLiteral("FileLocation"), oldCopy));

    // Queued before the click, because the question is asked while the command runs.
    program.kit.dialogs.answers = {DialogButton::No};
    main.Item(QStringLiteral("mnuCleanRegistry"))->trigger();

    EXPECT_TRUE(program.kit.dialogs.questions.contains(QStringLiteral("Delete Old Versions?")));
    // No keeps the program file, but the registry entry of that version is removed all the same.
    EXPECT_TRUE(QFile::exists(oldCopy));
    EXPECT_FALSE(registry.KeyExists(oldKey));
}

TEST(MainCommands, WebPagesOpenBelowTheBaseAddressAndAreDisabledWithoutOne)
{
    CommandsProgram program;
    MainCommands* commands = program.Start();
    ASSERT_NE(commands, nullptr);
    TfrmMain& main = *program.kit.main;
    QList<QUrl> opened;
    // Takes the place of opening a browser until the end of the test. Returning true reports each
    // address as opened.
    const ScopedPlatformServices services(PlatformServices{[&](const QUrl& url) {
                                                               opened.append(url);
                                                               return true;
                                                           },
                                                           {}});
    QAction* documentation = main.Item(QStringLiteral("mnuLaunchDocumentation"));
    QAction* site = main.Item(QStringLiteral("mnuLaunchWebSite"));

    // An empty base, another scheme and a script address are all turned down: the item is greyed,
    // and a direct call returns false as well.
    for (const char* base : {"", "ftp://files.example/", "javascript:alert(1)"}) {
        program.kit.WriteSettings(QStringLiteral("Help"), QStringLiteral("BaseURL"), QString::fromLatin1(base));
        // The setting was written straight to the file, so the items are refreshed by hand before
        // they are checked.
        commands->UpdateWebPageItems();
        EXPECT_FALSE(documentation->isEnabled()) << base;
        EXPECT_FALSE(commands->OpenWebPage(QStringLiteral("mnuLaunchDocumentation")));
    }
    program.kit.WriteSettings(QStringLiteral("Help"), QStringLiteral("BaseURL"),
                              QStringLiteral("https://timing.example/"));
    commands->UpdateWebPageItems();
    EXPECT_TRUE(documentation->isEnabled());
    // The caption is the host name alone, without scheme or closing slash.
    EXPECT_EQ(site->text(), QStringLiteral("timing.example"));
    documentation->trigger();
    main.Item(QStringLiteral("mnuLaunchLogfiles"))->trigger();
    site->trigger();
    // Addresses come in the order of the clicks. Pages are appended to the base, for example
    // "corvalo/documentation/", and the site item opens the base itself.
    EXPECT_EQ(opened, (QList<QUrl>{QUrl("https://timing.example/corvalo/documentation/"),
                                   QUrl("https://timing.example/Logfiles/Zandor/"), QUrl("https://timing.example/")}));
}

TEST(MainCommands, CopyGraphicOutsideAGridPopupNamesTheMenu)
{
    CommandsProgram program;
    MainCommands* commands = program.Start();
    ASSERT_NE(commands, nullptr);
    TfrmMain& main = *program.kit.main;
    QAction* copy = main.Item(QStringLiteral("mnuCopyGraphicToClipboard"));
    // An action can sit in several menus at once, so it is added to Help and then taken out of the
    // grid's popup, leaving Help as the menu the command finds.
    main.Menus().menu(QStringLiteral("mnuHelp"))->addAction(copy);
    main.Menus().menu(QStringLiteral("ppmSessionResults"))->removeAction(copy);
    commands->CopyGraphicToClipboard(copy);
    ASSERT_FALSE(program.kit.dialogs.messages.isEmpty());
    // With no grid behind the menu, the message is the menu's object name and not its caption.
    EXPECT_EQ(program.kit.dialogs.messages.last(), QStringLiteral("mnuHelp"));
}

// Ctrl+Shift+C on the results grid copies the picture of the grid, as its popup item does, not
// the whole main window: also before the popup was ever opened.
TEST(MainCommands, CopyGraphicKeysOnTheResultsGridCopyTheGrid)
{
    CommandsProgram program;
    ASSERT_NE(program.Start(), nullptr);
    TfrmMain& main = *program.kit.main;
    // The window is given a size of its own, so that a picture of it can be told from one of the
    // grid by size alone.
    main.resize(1400, 900);
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    ResultsGridPart* results = FindResultsGrid(main);
    ASSERT_NE(results, nullptr);
    ResultsGridView& grid = results->View();
    grid.setFocus(Qt::MouseFocusReason);
    // Focus may arrive only after some events, and the key press below counts as the grid's only
    // once the grid has it.
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(&grid));
    // Replaces whatever the clipboard held, so an image found later must come from this key press.
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    QTest::keyClick(&grid, Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    const QImage image = QGuiApplication::clipboard()->image();
    ASSERT_FALSE(image.isNull());
    // The picture is in device pixels and the widget size is not: at a ratio of 2, a grid of 800
    // by 600 gives an image of 1600 by 1200, which is divided back before comparing.
    EXPECT_EQ(image.size() / image.devicePixelRatio(), grid.size());
    EXPECT_NE(image.size() / image.devicePixelRatio(), main.size());
}

TEST(MainCommands, ItemsOfWindowsThatAreNotThereAreGreyedAndComeBackWithTheirWindow)
{
    CommandsProgram program;
    // The quick print window stays a placeholder here.
    MainCommands* commands = program.Start({QStringLiteral("TfrmQuickPrint")});
    // Start took this window's factory back after the installer had set it, so the quick print
    // item has no real window to open.
    ASSERT_NE(commands, nullptr);
    TfrmMain& main = *program.kit.main;
    const char* const items[] = {"mnuQuickPrint"};
    // None of these windows is built: each item is greyed from the first show on.
    for (const char* name : items)
        EXPECT_FALSE(main.Item(QString::fromLatin1(name))->isEnabled()) << name;
    // The CSV importer is.
    EXPECT_TRUE(main.Item(QStringLiteral("mnuImport"))->isEnabled());
    // The settings dialog is: "Configuration" and "Track Editor" open it.
    EXPECT_TRUE(main.Item(QStringLiteral("mnuConfig"))->isEnabled());
    EXPECT_TRUE(main.Item(QStringLiteral("mnuTrackEditor"))->isEnabled());
    // The custom windows follow the map: "Test" runs their link.
    EXPECT_TRUE(main.Item(QStringLiteral("est1"))->isEnabled());
    // The track map is: "Fix Map" places its labels; so is the spreadsheet export window.
    EXPECT_TRUE(main.Item(QStringLiteral("mnuFixMap"))->isEnabled());
    EXPECT_TRUE(main.Item(QStringLiteral("mnuExcelExport"))->isEnabled());
    // The post-pit window is: "Post Pit Settings" shows it.
    ASSERT_TRUE(main.Item(QStringLiteral("mnuPostPitSettings"))->isEnabled());
    // Being enabled is not enough: the click must also bring up the window, which is looked up by
    // name in the window set.
    main.Item(QStringLiteral("mnuPostPitSettings"))->trigger();
    const auto* postPit = qobject_cast<QWidget*>(main.Windows_->Find(QStringLiteral("frmPostPitCar")));
    ASSERT_NE(postPit, nullptr);
    EXPECT_TRUE(postPit->isVisible());

    int configured = 0;
    // Counts the calls in place of opening the dialog, which would otherwise wait for a user.
    commands->hooks.showConfiguration = [&](const MainCommands::ConfigurationFields&) { ++configured; };
    // Sends the signal a menu gives before it opens, so its items are brought up to date without
    // showing it. The states found at the start must still hold afterwards.
    emit main.Menus().menu(QStringLiteral("mnuFile"))->aboutToShow();
    EXPECT_TRUE(main.Item(QStringLiteral("mnuConfig"))->isEnabled());
    EXPECT_TRUE(main.Item(QStringLiteral("est1"))->isEnabled());
    EXPECT_FALSE(main.Item(QStringLiteral("mnuQuickPrint"))->isEnabled());
    main.Item(QStringLiteral("mnuConfig"))->trigger();
    EXPECT_EQ(configured, 1);
}

// File > Import opens the CSV importer above the stay-on-top windows (the maps, the live
// windows), where the user can reach it, not under them.
TEST(MainCommands, TheCsvImporterOpensAboveTheStayOnTopWindows)
{
    CommandsProgram program;
    ASSERT_NE(program.Start(), nullptr);
    TfrmMain& main = *program.kit.main;
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    // Both flags stay false if the importer is not found, so the test fails instead of passing
    // without having looked.
    bool seen = false;
    bool onTop = false;
    // Looked at once it runs, then closed as the user would.
    QTimer::singleShot(0, &main, [&] {
        auto* importer = qobject_cast<QDialog*>(main.Windows_->Find(QStringLiteral("frmCSVImporter")));
        if (!importer)
            return;
        // The timer can fire before the dialog is shown, so its visibility is waited for before
        // the window flags are read.
        QTRY_VERIFY(importer->isVisible());
        seen = true;
        onTop = importer->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
        // Closes the dialog so that the trigger below can return.
        importer->reject();
    });
    // The importer runs its own event loop inside this call, so the timer above has to be queued
    // beforehand; its callback runs in that loop, and both flags are set by the time trigger
    // returns.
    main.Item(QStringLiteral("mnuImport"))->trigger();
    EXPECT_TRUE(seen);
    EXPECT_TRUE(onTop);
}
