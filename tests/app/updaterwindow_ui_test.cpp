/*
 * Runs the updater's About window inside a started program and, where an update is wanted, against
 * a local HTTPS server that serves the version file. A test first writes its settings, then calls
 * Start, whose callback installs the program steps and swaps in fakes. It then finds the window on
 * the main form and checks labels, buttons, announcements and files. Results that depend on the
 * network or on a delay are polled with WaitUntil. Launching and ending the program are replaced
 * by recorders, so the install path can run inside the test process.
 */
#include <gtest/gtest.h>

#include "feed/decodersettings.h"
#include "feed/tallyrig.h"

#include "app/core/announcementboard.h"
#include "app/programkit.h"
#include "app/programwiring.h"
#include "app/updaterwindow.h"
#include "shared/httpsdownloader.h"
#include "shared/platform/fileversion.h"
#include "support/httpsresponder.h"
#include "support/standintimingserver.h"
#include "ui/platformservices.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QPlainTextEdit>
#include <QTest>

namespace {

struct UpdaterWindowFactories
{
    // The factories are shared by the whole process, so they are cleared when a test ends. Each
    // test declares this guard before its kit, and since locals are destroyed in reverse order,
    // the kit and its windows are gone before the factories are.
    ~UpdaterWindowFactories() { WindowSet::ClearFactories(); }
};

} // namespace

TEST(UpdaterWindow, AboutShowsTheVersionInformationAndNoServerMeansNoNotice)
{
    const UpdaterWindowFactories factories;
    ProgramKit kit({QStringLiteral("-offline")});
    ASSERT_TRUE(kit.Start([&](TfrmMain& main) { InstallProgramSteps(main, *kit.windows); }));
    TOrvaneUpdater* about = FindUpdaterWindow(*kit.main);
    ASSERT_NE(about, nullptr);
    EXPECT_FALSE(about->isVisible());
    EXPECT_EQ(about->windowTitle(), "About: Corvalo version " + RunningFileVersionText());
    EXPECT_EQ(about->labApplicationExe->text(), QStringLiteral("corvalo"));
    EXPECT_EQ(about->labDeveloper->text(), QStringLiteral("Vardex"));
    EXPECT_TRUE(about->mmoUpdate->toPlainText().startsWith("Your IP Addresses:"));
    EXPECT_FALSE(about->btnDownloadUpdate->isEnabled());
    EXPECT_FALSE(about->btnInstallUpdate->isEnabled());
    // Start-up's check found no server: nothing announced.
    EXPECT_TRUE(about->Updater().Log().join('\n').contains("No update server is set"));
    // The log line alone would not prove silence towards the user, so the announcement board is
    // searched for a notice as well.
    for (const QString& line : kit.main->Announcements().Lines())
        EXPECT_FALSE(line.startsWith("New Version Available")) << line.toStdString();

    ASSERT_TRUE(ShowUpdaterWindow(*kit.main));
    EXPECT_TRUE(about->isVisible());
    EXPECT_TRUE(about->tmrUpdate.isActive());
    // The timer's handler is called directly, so the check need not wait for a tick. The label
    // text is padded to 19 characters, here "Ready" and 14 spaces.
    about->tmrUpdateTimer();
    EXPECT_EQ(about->labConnectionState->text(), QStringLiteral("Ready").leftJustified(19, ' '));

    // "Close" and Escape close it.
    ASSERT_NE(about->btnClose, nullptr);
    EXPECT_EQ(about->btnClose->text(), QStringLiteral("Close"));
    about->btnClose->click();
    EXPECT_FALSE(about->isVisible());
    ASSERT_TRUE(ShowUpdaterWindow(*kit.main));
    about->activateWindow();
    QApplication::setActiveWindow(about);
    // The focus is put in the text box so that Escape reaches a child first. The window must close
    // from there too, not just when it has the focus itself.
    about->mmoUpdate->setFocus();
    QTest::keyClick(about->mmoUpdate, Qt::Key_Escape);
    EXPECT_FALSE(about->isVisible());
}

TEST(UpdaterWindow, AboutListsTheStatesOfTheDecodersSwitches)
{
    const UpdaterWindowFactories factories;
    ProgramKit kit({QStringLiteral("-offline")});
    ASSERT_TRUE(kit.Start([&](TfrmMain& main) { InstallProgramSteps(main, *kit.windows); }));
    TOrvaneUpdater* about = FindUpdaterWindow(*kit.main);
    ASSERT_NE(about, nullptr);
    TTallyrig* decoder = kit.main->Decoder();
    ASSERT_NE(decoder, nullptr);
    // The switch is changed before the window is opened, because the states are compared with what
    // the window shows after mnuAbout.
    decoder->Switches[0] = false; // "$A - Announcement" off
    kit.main->Item(QStringLiteral("mnuAbout"))->trigger();
    ASSERT_TRUE(about->isVisible());
    // One line of the window shows the 26 states in order, "00" for the switch turned off.
    const QString states = TallyrigSwitchStates(decoder->Switches);
    // Two characters stand for each switch, so 26 switches give 52. The leading "0001" is switch 0
    // turned off, followed by switch 1 still on.
    ASSERT_EQ(states.size(), 2 * TallyrigSwitchCount);
    ASSERT_TRUE(states.startsWith(QStringLiteral("0001")));
    // The label is not looked up by name. Every label's text is collected and one of them has to
    // equal the whole string of states.
    QStringList shown;
    for (const QLabel* label : about->findChildren<QLabel*>())
        shown << label->text();
    EXPECT_TRUE(shown.contains(states)) << shown.join(QLatin1Char('|')).toStdString();
}

TEST(UpdaterWindow, StartUpWithABadDateStillLoadsTheTemplateConnectsAndAnnounces)
{
    HttpsResponder server;
    ASSERT_TRUE(server.IsListening()) << server.Error().toStdString();
    server.Serve("/updates/corvalo.txt", "[Updater]\r\nVersion=99.0.0.0\r\ndate=13/45/2026\r\nURL=" +
                                             server.BaseUrl().toUtf8() + "/files/corvalo\r\n");

    const UpdaterWindowFactories factories;
    ProgramKit kit;
    // Both settings are written before Start, since the update check and the choice of template
    // happen during start-up.
    kit.WriteSettings(QStringLiteral("Updater"), QStringLiteral("BaseURL"), server.BaseUrl() + "/updates");
    kit.WriteSettings(QStringLiteral("frmMain"), QStringLiteral("mnuRaceRoad"), QStringLiteral("1"));
    QStringList templates;
    int connects = 0;
    ASSERT_TRUE(kit.Start([&](TfrmMain& main) {
        InstallProgramSteps(main, *kit.windows);
        main.findChild<HttpsDownloader*>(QStringLiteral("HttpsDownloader"))
            ->AddTrustedCertificates({server.Certificate()});
        // The installed step is copied before it is replaced, and the wrapper captures that copy
        // by value. Calling main.steps.loadTemplate from inside the wrapper would only call the
        // wrapper again.
        auto load = main.steps.loadTemplate;
        main.steps.loadTemplate = [&templates, load](QObject* sender) {
            templates.append(sender->objectName());
            if (load)
                load(sender);
        };
        // Reporting a closed input makes start-up want a connection. The connect step only counts,
        // so no timing server is needed.
        main.steps.inputConnectionOpen = [] { return false; };
        main.steps.connectToTimingScoring = [&connects] { ++connects; };
    }));
    // The checked template item is loaded after the update check, and the connection is made.
    EXPECT_EQ(templates, QStringList{"mnuRaceRoad"});
    EXPECT_GE(connects, 1);

    const QString notice =
        "New Version Available. Updated unknown V99.0.0.0 vs Current Version V" + RunningFileVersionText() + ".";
    // The version file is fetched in the background, so the notice can arrive after Start has
    // returned.
    EXPECT_TRUE(WaitUntil([&] { return kit.main->Announcements().Lines().contains(notice); }, std::chrono::seconds(60)))
        << kit.main->Announcements().Lines().join('\n').toStdString();
    TOrvaneUpdater* about = FindUpdaterWindow(*kit.main);
    ASSERT_NE(about, nullptr);
    EXPECT_TRUE(about->btnDownloadUpdate->isEnabled());
    EXPECT_TRUE(about->labApplicationVersion->text().contains("New version available: 99.0.0.0"));
    EXPECT_TRUE(about->mmoUpdate->toPlainText().contains("Updated unknown"));
}

TEST(UpdaterWindow, InstallingStartShowsTheWindowAndInstallsTheDownloadFiveSecondsLater)
{
    const QByteArray update = "new program";
    HttpsResponder server;
    ASSERT_TRUE(server.IsListening()) << server.Error().toStdString();
    // The digest is taken from the same bytes that are later written into the download folder. The
    // server offers no program file, so what gets installed has to be that local copy.
    server.Serve("/updates/corvalo.txt",
                 "[Updater]\r\nVersion=99.0.0.0\r\ndate=11/28/2026\r\nURL=" + server.BaseUrl().toUtf8() +
                     "/files/corvalo\r\nSHA256=" +
                     QCryptographicHash::hash(update, QCryptographicHash::Sha256).toHex() + "\r\n");
    QStringList started;
    // For the life of this object a program launch is only recorded and reported as successful.
    const ScopedPlatformServices services({{}, [&started](const QString& program, const QStringList& arguments) {
                                               started.append(program + ' ' + arguments.join(' '));
                                               return true;
                                           }});

    const UpdaterWindowFactories factories;
    ProgramKit kit({QStringLiteral("-offline"), QStringLiteral("INSTALLING")});
    kit.WriteSettings(QStringLiteral("Updater"), QStringLiteral("BaseURL"), server.BaseUrl() + "/updates");
    ASSERT_TRUE(kit.Start([&](TfrmMain& main) {
        InstallProgramSteps(main, *kit.windows);
        main.findChild<HttpsDownloader*>(QStringLiteral("HttpsDownloader"))
            ->AddTrustedCertificates({server.Certificate()});
    }));
    TOrvaneUpdater* about = FindUpdaterWindow(*kit.main);
    ASSERT_NE(about, nullptr);
    int ended = 0;
    // Replaced as soon as the window is found, because the installation ends by calling it and the
    // test process must carry on.
    about->Updater().EndProgram = [&ended] { ++ended; };
    ASSERT_TRUE(WaitUntil([&] { return about->isVisible(); }, std::chrono::seconds(30)));

    // The download of an earlier run is in place.
    const QString folder = about->Updater().DownloadFolder();
    ASSERT_TRUE(QDir().mkpath(folder));
    // The name is appended without a slash, so DownloadFolder has to end with one.
    QFile file(folder + "corvalo");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(update);
    // Closing flushes the bytes to disk before the delayed installation reads the file.
    file.close();

    ASSERT_TRUE(WaitUntil([&] { return ended > 0; }, std::chrono::seconds(60)))
        << about->mmoUpdate->toPlainText().toStdString();
    QFile program(kit.program);
    ASSERT_TRUE(program.open(QIODevice::ReadOnly));
    // The program file now holds the downloaded bytes, the former one is kept beside it with its
    // version in the name, and the new one was launched exactly once.
    EXPECT_EQ(program.readAll(), update);
    EXPECT_TRUE(QFileInfo::exists(QFileInfo(kit.program).path() + "/corvalo_V" + RunningFileVersionText()));
    EXPECT_EQ(started, QStringList{kit.program + " -UPDATING"});
}
