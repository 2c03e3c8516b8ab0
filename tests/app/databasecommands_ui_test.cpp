/*
 * Starts the program with its installed steps and checks the database commands from menu to model.
 * It first looks up the actions in the File, New and Telemetry menus, then triggers a restore
 * whose file comes from a hook instead of a dialog. The restore finishes while the test waits, so
 * what the alert said on the way is caught by a second hook, and the end state is read from the
 * alert, the model and the caption.
 */
#include <gtest/gtest.h>

#include "app/alertwindow.h"
#include "app/programkit.h"
#include "app/programwiring.h"
#include "feed/databasecommands.h"
#include "model/competitorregistry.h"
#include "sessiondb/restoretestdb.h"
#include "support/restorewait.h"

#include <QAction>
#include <QMenu>
#include <QTemporaryDir>

namespace {

struct DatabaseFactories
{
    ~DatabaseFactories() { WindowSet::ClearFactories(); }
};

} // namespace

TEST(DatabaseCommandsWiring, TheCommandsSitInTheMenusAndRestoreShowsItsProgressInTheAlert)
{
    // Declared before the kit, so it is destroyed after it: the window factories are cleared only
    // once the kit is gone, even when an ASSERT leaves the test early.
    const DatabaseFactories factories;
    ProgramKit kit({QStringLiteral("-offline")});
    ASSERT_TRUE(kit.Start([&](TfrmMain& main) { InstallProgramSteps(main, *kit.windows); }));
    TfrmMain& main = *kit.main;

    QMenu* file = main.Menus().menu(QStringLiteral("mnuFile"));
    QMenu* fresh = main.Menus().menu(QStringLiteral("mnuNew"));
    QMenu* telemetry = main.Menus().menu(QStringLiteral("mnuTelemetryMenu"));
    ASSERT_TRUE(file && fresh && telemetry);
    EXPECT_TRUE(fresh->actions().contains(main.Item(QStringLiteral("mnuNewDatabase"))));
    EXPECT_TRUE(file->actions().contains(main.Item(QStringLiteral("mnuCopyDatabase"))));
    QAction* restore = main.Item(QStringLiteral("mnuRestoreSession"));
    ASSERT_NE(restore, nullptr);
    EXPECT_TRUE(file->actions().contains(restore));
    EXPECT_EQ(restore->shortcut(), QKeySequence(QStringLiteral("Ctrl+R")));
    EXPECT_EQ(restore->statusTip(), QStringLiteral("Restore stints and pit stops"));
    EXPECT_TRUE(telemetry->actions().contains(main.Item(QStringLiteral("mnuLoadTelemetry"))));
    EXPECT_TRUE(telemetry->actions().contains(main.Item(QStringLiteral("mnuSaveTelemetry"))));
    EXPECT_NE(file->findChild<QAction*>(QStringLiteral("mnuFileLoadTelemetry")), nullptr);

    auto* commands = main.findChild<DatabaseCommands*>(QStringLiteral("DatabaseCommands"));
    ASSERT_NE(commands, nullptr);
    QTemporaryDir fixtures;
    const QString fixture = WriteRestoreFixture(fixtures.path(), QStringLiteral("Summer_Cup_Race_1.abs"));
    ASSERT_FALSE(fixture.isEmpty());
    commands->hooks.chooseRestoreFile = [&](const QString&) { return fixture; };
    TfrmAlert* alert = main.Alert();
    ASSERT_NE(alert, nullptr);
    QString visibleText;
    // The finished alert has a different text, so the loading text has to be copied during the
    // restore. The hook copies it when the busy cursor is released; a later release would
    // overwrite the copy.
    commands->hooks.busyCursor = [&](bool busy) {
        if (!busy)
            visibleText = alert->AlertText;
    };

    restore->trigger();
    WaitForRestore(*commands, true);

    // The caption part comes from the file name: Summer_Cup_Race_1.abs is shown without its
    // extension and with spaces for the underscores.
    EXPECT_EQ(visibleText, QStringLiteral("Loading Session \r\nSummer Cup Race 1"));
    EXPECT_FALSE(alert->isVisible());
    EXPECT_TRUE(alert->txtAlert->text().startsWith(QStringLiteral("Loaded Session ")))
        << alert->txtAlert->text().toStdString();
    EXPECT_TRUE(alert->ClickHides);
    EXPECT_GE(FindCompetitor(kit.model, QStringLiteral("7"), false), 0);
    EXPECT_GE(FindCompetitor(kit.model, QStringLiteral("12"), false), 0);
    EXPECT_TRUE(main.windowTitle().endsWith(QStringLiteral(" Race 1 (R1)"))) << main.windowTitle().toStdString();
    EXPECT_FALSE(main.Input().IsBusy());
}
