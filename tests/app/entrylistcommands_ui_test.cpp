/*
 * Drives the Get Entry List and Save Entry List menu actions through a fully started program. The
 * first test points the settings at a local HTTPS responder, fills the model with one class and
 * one car, downloads, then saves the merged result to a file. The second starts without a
 * configured address and checks the announced message. Settings must be written before the kit
 * starts, and model rows must exist before the download is triggered.
 */
#include <gtest/gtest.h>

#include "app/core/announcementboard.h"
#include "app/entrylistcommands.h"
#include "app/programkit.h"
#include "app/programwiring.h"
#include "feed/exchange/entrylistdownload.h"
#include "shared/httpsdownloader.h"
#include "support/httpsresponder.h"
#include "support/standintimingserver.h"

#include <QAction>
#include <QMenu>
#include <QTemporaryDir>

namespace {

struct EntryListFactories
{
    ~EntryListFactories() { WindowSet::ClearFactories(); }
};

} // namespace

TEST(EntryListCommandsWiring, GetEntryListFetchesFromTheSettingsAddressAndSaveWritesTheList)
{
    HttpsResponder server;
    ASSERT_TRUE(server.IsListening()) << server.Error().toStdString();
    server.Serve("/Logfiles/ZandorGT3.ini", "[7]\r\nTeam=Red Cars\r\n");
    QTemporaryDir downloads;

    // Declared before the kit so that it is destroyed after it: locals die in reverse order, and
    // the factories are cleared once the program is gone.
    const EntryListFactories factories;
    ProgramKit kit({QStringLiteral("-offline")});
    kit.WriteSettings(QStringLiteral("EntryList"), QStringLiteral("BaseURL"), server.BaseUrl());
    ASSERT_TRUE(kit.Start([&](TfrmMain& main) { InstallProgramSteps(main, *kit.windows); }));
    TfrmMain& main = *kit.main;
    QMenu* file = main.Menus().menu(QStringLiteral("mnuFile"));
    QAction* get = main.Item(QStringLiteral("mnuGetEntryList"));
    QAction* save = main.Item(QStringLiteral("mnuSaveEntryList"));
    ASSERT_TRUE(file && get && save);
    EXPECT_TRUE(file->actions().contains(get));
    EXPECT_TRUE(file->actions().contains(save));

    auto* commands = main.findChild<EntryListCommands*>(QStringLiteral("EntryListCommands"));
    ASSERT_NE(commands, nullptr);
    // Must come before the trigger, since the HTTPS client has to accept the responder's own
    // certificate for the requests to succeed.
    commands->Http().AddTrustedCertificates({server.Certificate()});
    commands->Download().DownloadFolder = downloads.path();
    TClassLeader gt3;
    gt3.ClassName = QStringLiteral("GT3");
    kit.model.ClassTable.append(gt3);
    TCompetitorInfo car;
    car.Number = car.ActiveNumber = QStringLiteral("7");
    // Zero-based position in ClassTable, tying car 7 to the GT3 row appended above.
    car.ClassIndex = 0;
    kit.model.CompetitorList.append(car);

    get->trigger();
    // The trigger returns while the download is still running. The action stays disabled until it
    // ends, so being enabled again serves as the completion signal.
    EXPECT_FALSE(get->isEnabled());
    ASSERT_TRUE(WaitUntil([&] { return get->isEnabled(); }, std::chrono::seconds(120)));

    EXPECT_EQ(server.Requests().size(), 4);
    // The team comes from section [7] of the served ini, matched to the car numbered 7.
    EXPECT_EQ(kit.model.CompetitorList[0].TeamName, QStringLiteral("Red Cars"));
    const QStringList lines = main.Announcements().Lines();
    EXPECT_TRUE(lines.contains(server.BaseUrl() + "/Logfiles/ZandorEntryList.txt not found."))
        << lines.join('\n').toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("Downloaded ") + downloads.path() + "/GT3.ini, renamed to " + DataFolder +
                               "GT3.ini"))
        << lines.join('\n').toStdString();

    QTemporaryDir saved;
    const QString list = saved.filePath("event.txt");
    // Supplies the path without a dialog. The list is captured by reference, so it must outlive
    // the trigger.
    commands->chooseSaveFile = [&] { return list; };
    save->trigger();
    QFile out(list);
    ASSERT_TRUE(out.open(QIODevice::ReadOnly));
    // Only the beginning is compared, leaving the text after "saved at" open.
    EXPECT_TRUE(out.readAll().startsWith("7|GT3|,|Red Cars|||0\r\nEntry List saved at "));
}

// The program knows no entry-list server of its own: the command says which key to set and in
// which file, and asks nothing of any server.
TEST(EntryListCommandsWiring, GetEntryListWithoutAServerSaysWhichKeyToSetAndWhere)
{
    const EntryListFactories factories;
    ProgramKit kit({QStringLiteral("-offline")});
    ASSERT_TRUE(kit.Start([&](TfrmMain& main) { InstallProgramSteps(main, *kit.windows); }));
    TfrmMain& main = *kit.main;
    QAction* get = main.Item(QStringLiteral("mnuGetEntryList"));
    ASSERT_NE(get, nullptr);

    get->trigger();
    EXPECT_TRUE(get->isEnabled());
    const QStringList lines = main.Announcements().Lines();
    // Fatal on failure, because first() must not be called on an empty list.
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_EQ(lines.first(), QStringLiteral("Get Entry List: no entry-list server is set. Set its address "
                                            "(https://host) as [EntryList] BaseURL in ") +
                                 kit.SettingsFile() + QLatin1Char('.'))
        << lines.join('\n').toStdString();
}
