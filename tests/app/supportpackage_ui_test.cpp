#include <gtest/gtest.h>

#include "app/core/announcementboard.h"
#include "app/programkit.h"
#include "app/programwiring.h"
#include "feed/exchange/supportpackage.h"
#include "support/standintimingserver.h"

#include <QAction>
#include <QDir>
#include <QMenu>

namespace {

struct Factories
{
    ~Factories() { WindowSet::ClearFactories(); }
};

} // namespace

TEST(SupportPackageWiring, TheHelpItemPacksTheSettingsAndAsksToSendTheArchiveWhenNoServerIsSet)
{
    const Factories factories;
    ProgramKit kit({QStringLiteral("-offline")});
    kit.WriteSettings(QStringLiteral("Application"), QStringLiteral("Team"), QStringLiteral("Blue"));
    ASSERT_TRUE(kit.Start([&](TfrmMain& main) { InstallProgramSteps(main, *kit.windows); }));
    TfrmMain& main = *kit.main;
    QAction* item = main.Item(QStringLiteral("mnuPackageAndSend"));
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(main.Menus().menu(QStringLiteral("mnuHelp"))->actions().contains(item));

    item->trigger(); // "Include Log files?" takes its default, No
    ASSERT_TRUE(WaitUntil([&] { return item->isEnabled(); }, std::chrono::seconds(60)));

    const QStringList archives = QDir(DataFolder).entryList({QStringLiteral("Blue_*_debugfiles.zip")}, QDir::Files);
    ASSERT_EQ(archives.size(), 1);
    EXPECT_TRUE(kit.dialogs.questions.contains(QStringLiteral("Include Log files?")));
    ASSERT_FALSE(kit.dialogs.messages.isEmpty());
    EXPECT_TRUE(kit.dialogs.messages.last().startsWith(QStringLiteral("Please Send file:") + DataFolder + archives[0]));
    EXPECT_TRUE(main.Announcements().Lines().contains(DataFolder + archives[0] + QStringLiteral(" archive created.")));
}
