#include <gtest/gtest.h>

#include "app/mainwindow.h"
#include "grids/resultsmodel.h"
#include "model/racemodel.h"
#include "racefeedgen/racefeedgenerator.h"
#include "reports/analyses/analysiswindowkit.h"
#include "reports/analyses/laptimereport.h"
#include "reports/analyses/reportgrid.h"
#include "ui/dialogs.h"

#include <QAbstractItemModelTester>
#include <QAction>

namespace {

RaceFeedSettings ShortRace()
{
    RaceFeedSettings settings;
    settings.cars = 6;
    settings.hours = 0.25;
    settings.sections = 6;
    settings.lines = 8;
    settings.baseLapMs = 40000;
    return settings;
}

// F3 open while a generated race is fed live: its cell model passes the model tester at every
// tick, a column per car follows the laps, and after the race the grid is that of a Refresh (F5).
// "Manual Update" holds the lap updates back; "# Laps To Average" asks and retitles its item.
TEST(LapTimeWindow, FollowsALiveRaceUnderTheModelTesterAndEndsAsARefresh)
{
    AnalysisWindowKit kit;
    ASSERT_TRUE(kit.started);
    TAnalysisWindow* f3 = kit.Window(QStringLiteral("F3"));
    ASSERT_TRUE(f3);
    auto* report = f3->findChild<LapTimeReport*>(QStringLiteral("lapTimeReport"));
    ASSERT_TRUE(report);
    f3->Item(QStringLiteral("mnuShowAll"))->setChecked(true);
    f3->show();
    QAbstractItemModelTester tester(&f3->Results().Model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    const std::string feed = GenerateRaceFeedText(ShortRace());
    const std::string firstHalf = feed.substr(0, feed.find('\n', feed.size() / 2) + 1);
    int ticks = 0;
    int lapRows = 0;
    kit.FeedInChunks(firstHalf, 150, [&] {
        ++ticks;
        lapRows = std::max(lapRows, f3->Results().Grid().RowCount() - report->Analysis().FirstLapRow);
    });
    kit.main->triggerUpdateDisplays();
    ASSERT_GT(ticks, 5);
    EXPECT_GT(lapRows, 3);
    const QList<QStringList> live = AnalysisGridRows(f3->Results().Grid());
    ASSERT_GE(live.size(), 10);
    EXPECT_EQ(live[0].size(), 7);
    EXPECT_EQ(live[0][0], QStringLiteral("RANK"));
    EXPECT_EQ(live[report->Analysis().CarNumberRow][0], QStringLiteral("Lap/Car"));
    EXPECT_EQ(f3->CarNumberRow, report->Analysis().CarNumberRow);
    EXPECT_TRUE(f3->windowTitle().startsWith(QStringLiteral("F3 - Lap Times per Driver [")))
        << f3->windowTitle().toStdString();
    f3->Item(QStringLiteral("mnuRefresh"))->trigger();
    EXPECT_EQ(AnalysisGridRows(f3->Results().Grid()), live);

    // Manual Update: the rest of the race leaves the grid as it was.
    f3->Item(QStringLiteral("mnuManualUpdate"))->trigger();
    ASSERT_TRUE(f3->Item(QStringLiteral("mnuManualUpdate"))->isChecked());
    kit.FeedInChunks(feed.substr(firstHalf.size()), 150);
    kit.main->triggerUpdateDisplays();
    EXPECT_EQ(AnalysisGridRows(f3->Results().Grid()), live);
    // A Refresh computes whatever Manual Update says.
    f3->Item(QStringLiteral("mnuRefresh"))->trigger();
    EXPECT_GT(f3->Results().Grid().RowCount(), live.size());

    // "# Laps To Average": a count; an answer that is no number keeps it.
    QStringList asked;
    QString answer = QStringLiteral("5");
    DialogHandlers handlers;
    handlers.input = [&](const QString& caption, const QString&, const QString&) {
        asked << caption;
        return answer;
    };
    ScopedDialogHandlers scoped(std::move(handlers));
    f3->Item(QStringLiteral("mnuLapsToAverage"))->trigger();
    EXPECT_EQ(asked, QStringList{QStringLiteral("Set Laps To Average")});
    EXPECT_EQ(f3->Item(QStringLiteral("mnuLapsToAverage"))->text(), QStringLiteral("# Laps To Average (5Laps)"));
    answer = QStringLiteral("many");
    f3->Item(QStringLiteral("mnuLapsToAverage"))->trigger();
    EXPECT_EQ(report->Analysis().AverageLapCount, 5);
}

} // namespace
