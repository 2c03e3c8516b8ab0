#include <gtest/gtest.h>

#include "app/mainwindow.h"
#include "grids/resultsmodel.h"
#include "model/racemodel.h"
#include "racefeedgen/racefeedgenerator.h"
#include "reports/analyses/analysiswindowkit.h"
#include "reports/analyses/bestlapreport.h"
#include "reports/analyses/reportgrid.h"
#include "sessiondb/reporttable.h"

#include <QAbstractItemModelTester>
#include <QAction>

namespace {

// F4 open while a generated race is fed live: its grid model passes the model tester at every
// tick, follows the laps, and after the race its rows are those of a Refresh (F5).
TEST(BestLapWindow, FollowsALiveRaceUnderTheModelTesterAndEndsAsARefresh)
{
    AnalysisWindowKit kit;
    ASSERT_TRUE(kit.started);
    TAnalysisWindow* f4 = kit.Window(QStringLiteral("F4"));
    ASSERT_TRUE(f4);
    ASSERT_TRUE(f4->findChild<BestLapReport*>(QStringLiteral("bestLapReport")));
    f4->Item(QStringLiteral("mnuShowAll"))->setChecked(true);
    f4->Item(QStringLiteral("mnuExcludeOtherClasses"))->setChecked(false);
    f4->show();
    QAbstractItemModelTester tester(&f4->Results().Model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    RaceFeedSettings settings;
    settings.cars = 6;
    settings.hours = 0.25;
    settings.sections = 6;
    settings.lines = 8;
    settings.baseLapMs = 40000;
    int ticks = 0;
    int rowsSeen = 0;
    kit.FeedInChunks(GenerateRaceFeedText(settings), 150, [&] {
        ++ticks;
        rowsSeen = std::max(rowsSeen, f4->Results().Grid().RowCount() - 1);
    });
    kit.main->triggerUpdateDisplays();
    ASSERT_GT(ticks, 10);
    EXPECT_EQ(rowsSeen, 6);
    const QList<QStringList> live = AnalysisGridRows(f4->Results().Grid());
    EXPECT_TRUE(f4->windowTitle().startsWith(QStringLiteral("F4 - Best Lap Analysis")))
        << f4->windowTitle().toStdString();
    ASSERT_TRUE(f4->ResultsTable);
    f4->Item(QStringLiteral("mnuRefresh"))->trigger();
    EXPECT_EQ(AnalysisGridRows(f4->Results().Grid()), live);
    ASSERT_EQ(live.size(), 7);
    EXPECT_EQ(live[0].mid(0, 5), (QStringList{"P", "No", "Class", "Driver", "BestTime"}));
    EXPECT_EQ(live[1][0], QStringLiteral("1"));

    // Show By Drivers: one row per driver, the caption says so.
    f4->Item(QStringLiteral("mnuShowByDrivers"))->trigger();
    EXPECT_TRUE(f4->windowTitle().startsWith(QStringLiteral("F4 - Driver Best Lap Analysis")));
    EXPECT_GE(f4->Results().Grid().RowCount() - 1, 6);
}

} // namespace
