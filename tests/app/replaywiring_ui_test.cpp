#include <gtest/gtest.h>

#include "app/core/displaycaption.h"
#include "app/programkit.h"
#include "app/programwiring.h"
#include "app/replaymenu.h"
#include "feed/inputthread.h"
#include "feed/replay/replayloop.h"
#include "feed/timingserverconnection.h"
#include "sessiondb/sessiondatabase.h"
#include "sessiondb/sqlite.h"
#include "support/programdecoding.h"
#include "support/sessiondbsupport.h"
#include "support/standintimingserver.h"

#include <QAction>
#include <QDeadlineTimer>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QTemporaryDir>

namespace {

const QString Sample = QStringLiteral(CORVALO_TEST_DATA) + QStringLiteral("/../../samples/cota-sample.log");

struct ReplayFactories
{
    ~ReplayFactories() { WindowSet::ClearFactories(); }
};

// The first lines of the bundled sample as a replay file of its own.
QString SampleStartFile(const QTemporaryDir& folder, int lines)
{
    QFile in(Sample);
    QFile out(folder.filePath(QStringLiteral("start.log")));
    if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly))
        return {};
    for (int i = 0; i < lines && !in.atEnd(); ++i)
        out.write(in.readLine());
    return out.fileName();
}

} // namespace

TEST(ReplayWiring, StartedWithTheSampleTheProgramReplaysItToItsSeventySixRankedCars)
{
    const ReplayFactories factories;
    ProgramKit kit({Sample, QStringLiteral("-offline")});
    kit.WriteSettings(QStringLiteral("Playback"), QStringLiteral("Speed"), QStringLiteral("99"));
    ASSERT_TRUE(kit.Start([&](TfrmMain& main) { InstallProgramSteps(main, *kit.windows); }));

    // The Replay menu took the table menu's place, with its items and the speed from the settings.
    QMenu* menu = kit.main->Menus().menu(QStringLiteral("mnuReplay"));
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(kit.main->menuBar()->actions().contains(menu->menuAction()));
    EXPECT_EQ(kit.main->Item(QStringLiteral("mnuPlaybackSpeed"))->text(), QStringLiteral("Speed [99x]"));
    EXPECT_NE(kit.main->Item(QStringLiteral("mnuIgnoreNewSessionPrompt")), nullptr);

    ASSERT_TRUE(kit.main->steps.loadAndPlayReplay);
    kit.main->steps.loadAndPlayReplay(Sample);
    EXPECT_TRUE(kit.main->steps.replayFileOpen());
    const QDeadlineTimer deadline(120000);
    while (kit.main->steps.replayFileOpen() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    ASSERT_FALSE(kit.main->steps.replayFileOpen()) << "the replay did not end";

    int ranked = 0;
    for (const TCompetitorInfo& car : kit.model.CompetitorList)
        if (car.Position >= 1)
            ++ranked;
    EXPECT_EQ(ranked, 76);
    ASSERT_FALSE(kit.dialogs.messages.isEmpty());
    EXPECT_TRUE(kit.dialogs.messages.last().startsWith(QStringLiteral("Replay took: ")))
        << kit.dialogs.messages.last().toStdString();
    EXPECT_TRUE(kit.model.DatabaseLoggingEnabled);

    // The replayed file leaves the rows replaystat writes for it: one decoding, one set of rows
    // (flag periods included).
    QFile file(Sample);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const auto expected =
        ReplaystatTableRows(file.readAll().toStdString(), root.filePath(QStringLiteral("replaystat.abs")));
    SqlDatabase& db = TheSessionDatabase().Session;
    db.finishWrites();
    EXPECT_EQ(TableRowDifferences(expected, TableRowTexts(db, ColumnsNotFromTheFeed()), 20), QString());
    EXPECT_TRUE(kit.Close());
}

TEST(ReplayWiring, ALoadedFileDropsTheLiveConnectionSuspendsTheInputThreadAndShowsItsProgress)
{
    const ReplayFactories factories;
    ProgramKit kit({QStringLiteral("-offline")});
    ASSERT_TRUE(kit.Start([&](TfrmMain& main) { InstallProgramSteps(main, *kit.windows); }));
    QTemporaryDir folder;
    const QString file = SampleStartFile(folder, 40);
    ASSERT_FALSE(file.isEmpty());
    auto* menu = qobject_cast<ReplayMenu*>(kit.main->Menus().menu(QStringLiteral("mnuReplay")));
    ASSERT_NE(menu, nullptr);
    menu->chooseFile = [&](const QString&) { return file; };
    QAction* connect = kit.main->Item(QStringLiteral("mnuConnecttoTimingScoring"));
    TimingServerConnection& connection = kit.main->Connection();

    // Offline, the input thread made at start-up waits unstarted: a loaded file suspends it once,
    // and the menu's title shows where the file stands at each display tick.
    ASSERT_NE(connection.Thread(), nullptr);
    menu->LoadFileAction()->trigger();
    ASSERT_TRUE(kit.main->steps.replayFileOpen());
    EXPECT_EQ(connection.Thread()->SuspendCount(), 1);
    kit.main->triggerUpdateDisplays();
    const qint64 size = QFileInfo(file).size();
    EXPECT_EQ(menu->title(), ReplayMenuCaption(true, 0, size, false));
    EXPECT_TRUE(menu->title().startsWith(QStringLiteral("Replay [||] (0/")));
    // The caption the display tick composes says that a replay is shown, as long as the file is open.
    EXPECT_TRUE(kit.main->windowTitle().startsWith(QStringLiteral("[Replay] ") + ApplicationTitle))
        << kit.main->windowTitle().toStdString();
    // Closed, the file leaves the thread suspended; the next connect resumes it.
    menu->CloseFileAction()->trigger();
    EXPECT_EQ(connection.Thread()->SuspendCount(), 1);
    kit.main->triggerUpdateDisplays();
    EXPECT_EQ(menu->title(), QStringLiteral("Replay"));
    EXPECT_TRUE(kit.main->windowTitle().startsWith(ApplicationTitle)) << kit.main->windowTitle().toStdString();

    StandInTimingServer server;
    ASSERT_NE(server.Port(), 0);
    kit.dialogs.inputs = {QStringLiteral("127.0.0.1"), QString::number(server.Port())};
    connect->trigger();
    ASSERT_TRUE(connect->isChecked());
    ASSERT_TRUE(WaitUntil([&] { return server.Connected() == 1 && connection.InputConnectionOpen(); },
                          std::chrono::seconds(30)));
    EXPECT_EQ(connection.Thread()->SuspendCount(), 0);

    // Loading a file while connected drops the connection: the item is unchecked and the thread ends.
    menu->LoadFileAction()->trigger();
    ASSERT_TRUE(kit.main->steps.replayFileOpen());
    EXPECT_FALSE(connect->isChecked());
    EXPECT_FALSE(kit.options.isChecked(ProgramOption::ConnectTimingScoring));
    EXPECT_EQ(connection.Thread(), nullptr);
    EXPECT_TRUE(kit.main->windowTitle().startsWith(QStringLiteral("[Replay] ")))
        << kit.main->windowTitle().toStdString();
    EXPECT_TRUE(WaitUntil([&] { return server.Connected() == 0; }, std::chrono::seconds(30)));
    kit.dialogs.answers = {DialogButton::Yes, DialogButton::No};
    EXPECT_TRUE(kit.Close());
}
