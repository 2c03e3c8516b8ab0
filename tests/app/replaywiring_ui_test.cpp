#include <gtest/gtest.h>

#include "app/programkit.h"
#include "app/programwiring.h"
#include "feed/replay/replayloop.h"

#include <QAction>
#include <QDeadlineTimer>
#include <QMenu>
#include <QMenuBar>

namespace {

const QString Sample = QStringLiteral(CORVALO_TEST_DATA) + QStringLiteral("/../../samples/cota-sample.log");

struct Factories
{
    ~Factories() { WindowSet::ClearFactories(); }
};

} // namespace

TEST(ReplayWiring, StartedWithTheSampleTheProgramReplaysItToItsSeventySixRankedCars)
{
    const Factories factories;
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
    EXPECT_TRUE(kit.Close());
}
