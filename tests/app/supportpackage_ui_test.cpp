#include <gtest/gtest.h>

#include "app/core/announcementboard.h"
#include "app/programkit.h"
#include "app/programwiring.h"
#include "feed/exchange/logupload.h"
#include "feed/exchange/supportpackage.h"
#include "shared/inifile.h"
#include "support/standinftpserver.h"
#include "support/standintimingserver.h"

#include <QAction>
#include <QDir>
#include <QMenu>

namespace {

// Clears the window factories, which are shared by the whole process, when a test ends, including
// when a failed assertion returns early.
struct Factories
{
    ~Factories() { WindowSet::ClearFactories(); }
};

} // namespace

TEST(SupportPackageWiring, TheHelpItemPacksTheSettingsAndSaysWhereToSetTheServerWhenNoneIsSet)
{
    // Declared before the kit so that it is destroyed after it: the factories stay in place until
    // the program's windows are gone.
    const Factories factories;
    ProgramKit kit({QStringLiteral("-offline")});
    // Written before the start so that the program finds it when it loads its settings. The team
    // name becomes the front of the archive's name, here "Blue_".
    kit.WriteSettings(QStringLiteral("Application"), QStringLiteral("Team"), QStringLiteral("Blue"));
    ASSERT_TRUE(kit.Start([&](TfrmMain& main) { InstallProgramSteps(main, *kit.windows); }));
    TfrmMain& main = *kit.main;
    QAction* item = main.Item(QStringLiteral("mnuPackageAndSend"));
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(main.Menus().menu(QStringLiteral("mnuHelp"))->actions().contains(item));

    item->trigger(); // "Include Log files?" takes its default, No
    // The item doubles as the completion signal. This works only because triggering disables it
    // before returning; otherwise the wait would end at once, before any archive exists.
    ASSERT_TRUE(WaitUntil([&] { return item->isEnabled(); }, std::chrono::seconds(60)));

    const QStringList archives = QDir(DataFolder).entryList({QStringLiteral("Blue_*_debugfiles.zip")}, QDir::Files);
    // Exactly one match is required before archives[0] is read below.
    ASSERT_EQ(archives.size(), 1);
    EXPECT_TRUE(kit.dialogs.questions.contains(QStringLiteral("Include Log files?")));
    ASSERT_FALSE(kit.dialogs.messages.isEmpty());
    // DataFolder ends with a separator, so the file name is simply appended to it.
    EXPECT_TRUE(kit.dialogs.messages.last().startsWith(QStringLiteral("Please Send file:") + DataFolder + archives[0]));
    EXPECT_TRUE(main.Announcements().Lines().contains(DataFolder + archives[0] + QStringLiteral(" archive created.")));
    // The program knows no support server of its own: the announcements say which key to set and where.
    EXPECT_TRUE(main.Announcements().Lines().contains(
        QStringLiteral("Package and Send: no support server is set, so the archive is not sent. Set the server as "
                       "[Support] HostName in ") +
        UploadSettingsFile() + QStringLiteral(", with its UserName, Password and HostDirName beside it.")))
        << main.Announcements().Lines().join('\n').toStdString();
}

TEST(SupportPackageWiring, TheArchiveGoesToTheSupportServerOfTheUploadSettings)
{
    const QString user = QStringLiteral("support-user");
    const QString password = QStringLiteral("pa55-w0rd-kept-secret");
    StandInFtpServer server(user, password);
    ASSERT_NE(server.Port(), 0) << server.StartError().toStdString();
    // The folder named as HostDirName below has to be there on the server before the upload.
    ASSERT_TRUE(QDir(server.Home()).mkdir(QStringLiteral("incoming")));

    const Factories factories;
    ProgramKit kit({QStringLiteral("-offline")});
    ASSERT_TRUE(kit.Start([&](TfrmMain& main) { InstallProgramSteps(main, *kit.windows); }));
    // These settings are written after the program has started, so the item has to read them when
    // it is triggered. UpdateFile puts them on disk and must succeed first.
    IniFile upload(UploadSettingsFile());
    upload.WriteString("Support", "HostName", server.HostName());
    upload.WriteString("Support", "UserName", user);
    upload.WriteString("Support", "Password", password);
    upload.WriteString("Support", "HostDirName", "incoming");
    upload.WriteBool("Support", "Passive", true);
    ASSERT_TRUE(upload.UpdateFile());
    // A settings file with an account of its own: packed with the password blanked.
    IniFile secrets(DataFolder + QStringLiteral("secrets.ini"));
    secrets.WriteString("FTP", "Password", password);
    ASSERT_TRUE(secrets.UpdateFile());

    QAction* item = kit.main->Item(QStringLiteral("mnuPackageAndSend"));
    ASSERT_NE(item, nullptr);
    item->trigger(); // no logs; "Delete archive?" takes its default, No
    // The wait covers both the packing and the transfer to the server.
    ASSERT_TRUE(WaitUntil([&] { return item->isEnabled(); }, std::chrono::seconds(120)));

    // No team is set in this test, so the archive's name starts with the underscore.
    const QStringList archives = QDir(DataFolder).entryList({QStringLiteral("_*_debugfiles.zip")}, QDir::Files);
    ASSERT_EQ(archives.size(), 1);
    QFile local(DataFolder + archives[0]);
    QFile remote(server.Home() + QStringLiteral("/incoming/") + archives[0]);
    ASSERT_TRUE(local.open(QIODevice::ReadOnly));
    ASSERT_TRUE(remote.open(QIODevice::ReadOnly)) << remote.fileName().toStdString();
    const QByteArray packed = local.readAll();
    // The whole contents are compared, which shows a truncated or altered transfer as well as a
    // missing one.
    EXPECT_EQ(remote.readAll(), packed);
    const QStringList lines = kit.main->Announcements().Lines();
    // The announcement gives the target as host, colon, folder and file name, so the folder
    // setting shows up in the text too.
    EXPECT_TRUE(lines.contains(QStringLiteral("File ") + DataFolder + archives[0] + QStringLiteral(" Sent to ") +
                               server.HostName() + QStringLiteral(":incoming/") + archives[0]))
        << lines.join('\n').toStdString();
    EXPECT_TRUE(kit.dialogs.questions.contains(QStringLiteral("File sent. Thank you.\r\nDelete archive?")));
    // Joining the lines lets one search cover all announcements; the next check does the same for
    // the message boxes. The password must appear in neither, although the upload had to use it.
    EXPECT_FALSE(lines.join('\n').contains(password));
    EXPECT_FALSE(kit.dialogs.messages.join('\n').contains(password));
}
