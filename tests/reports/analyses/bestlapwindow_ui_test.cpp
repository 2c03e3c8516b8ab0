#include <gtest/gtest.h>

#include "app/mainwindow.h"
#include "grids/resultsmodel.h"
#include "model/racemodel.h"
#include "racefeedgen/racefeedgenerator.h"
#include "reports/analyses/analysiswindowkit.h"
#include "reports/analyses/bestlapreport.h"
#include "reports/analyses/reportgrid.h"
#include "sessiondb/reporttable.h"
#include "sessiondb/sessiondatabase.h"
#include "sessiondb/sqlite.h"
#include "shared/timetext.h"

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
    int ticks = 0;
    int rowsSeen = 0;
    kit.FeedInChunks(GenerateRaceFeedText(ShortAnalysisRace()), 150, [&] {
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
    EXPECT_EQ(live[0].mid(1, 5), (QStringList{"P", "No", "Class", "Driver", "BestTime"}));
    EXPECT_EQ(live[1][1], QStringLiteral("1"));

    // Show By Drivers: one row per driver, the caption says so.
    f4->Item(QStringLiteral("mnuShowByDrivers"))->trigger();
    EXPECT_TRUE(f4->windowTitle().startsWith(QStringLiteral("F4 - Driver Best Lap Analysis")));
    EXPECT_GE(f4->Results().Grid().RowCount() - 1, 6);
}

// From the session database a refill reads every lap of every merged session: F4 refills when a
// best can have changed (a personal best, a lap invalidated or restored), not at every completed
// lap. A tick with completed laps alone leaves the grid as it was although the database changed
// behind it; the best-lap refresh that follows a personal best or an invalidation shows it.
TEST(BestLapWindow, FromTheDatabaseRefillsWhenABestCanHaveChangedNotAtEveryLap)
{
    AnalysisWindowKit kit;
    ASSERT_TRUE(kit.started);
    TAnalysisWindow* f4 = kit.Window(QStringLiteral("F4"));
    ASSERT_TRUE(f4);
    f4->Item(QStringLiteral("mnuShowAll"))->setChecked(true);
    f4->Item(QStringLiteral("mnuExcludeOtherClasses"))->setChecked(false);
    f4->Item(QStringLiteral("mnuUseDatabase"))->setChecked(true);
    f4->show();
    kit.FeedInChunks(GenerateRaceFeedText(ShortAnalysisRace()), 150);
    kit.main->triggerUpdateDisplays();
    const QList<QStringList> before = AnalysisGridRows(f4->Results().Grid());
    ASSERT_EQ(before.size(), 7);
    const QString fastest = before[1][2];

    // The fastest car's laps are invalidated in the database behind the report.
    SessionDatabase& db = TheSessionDatabase();
    ASSERT_TRUE(db.SessionLogTable);
    SqlStatement invalidate = db.Session.prepare("UPDATE " + QuoteSqlName(db.SessionLogTable->tableName()).toUtf8() +
                                                 " SET Status = 'Invalidated' WHERE Number = ?1");
    invalidate.bindText(1, fastest);
    invalidate.step();

    // A tick in which cars completed laps, none of them a best.
    RaceModel& model = kit.main->Model();
    for (int32_t car = 0; car < int32_t(model.CompetitorList.size()); ++car)
        model.Changes.markCar(car, CarChangeLaps | CarChangeStanding);
    kit.main->triggerUpdateDisplays();
    EXPECT_EQ(AnalysisGridRows(f4->Results().Grid()), before);

    // The refresh that a personal best or an invalidation asks for reads the database again.
    kit.main->RefreshBestLapPopups();
    kit.main->triggerUpdateDisplays();
    const QList<QStringList> after = AnalysisGridRows(f4->Results().Grid());
    ASSERT_EQ(after.size(), 6);
    for (const QStringList& row : after)
        EXPECT_NE(row[2], fastest);
}

} // namespace

namespace {

// From the session database F4 reads its rows again only when a best can have changed; its caption
// still names the moment of every update, up to the end of the race, not that of its last read.
TEST(BestLapWindow, FromTheDatabaseTheCaptionFollowsEveryUpdate)
{
    AnalysisWindowKit kit;
    ASSERT_TRUE(kit.started);
    TAnalysisWindow* f4 = kit.Window(QStringLiteral("F4"));
    ASSERT_TRUE(f4);
    f4->Item(QStringLiteral("mnuShowAll"))->setChecked(true);
    f4->Item(QStringLiteral("mnuUseDatabase"))->setChecked(true);
    f4->show();
    kit.FeedInChunks(GenerateRaceFeedText(ShortAnalysisRace()), 150);
    kit.main->triggerUpdateDisplays();
    RaceModel& model = kit.main->Model();
    const QString stamp = QStringLiteral(" at ") + FormatSeconds(model.CurrentSession.ElapsedSeconds, true, 3);
    ASSERT_TRUE(f4->windowTitle().contains(stamp)) << f4->windowTitle().toStdString();
    const QList<QStringList> rows = AnalysisGridRows(f4->Results().Grid());

    // Later on: a tick with completed laps, none of them a best.
    model.CurrentSession.ElapsedSeconds += 1234.5;
    for (int32_t car = 0; car < int32_t(model.CompetitorList.size()); ++car)
        model.Changes.markCar(car, CarChangeLaps | CarChangeStanding);
    kit.main->triggerUpdateDisplays();
    const QString later = QStringLiteral(" at ") + FormatSeconds(model.CurrentSession.ElapsedSeconds, true, 3);
    EXPECT_TRUE(f4->windowTitle().startsWith(QStringLiteral("F4 - Best Lap Analysis")))
        << f4->windowTitle().toStdString();
    EXPECT_TRUE(f4->windowTitle().contains(later)) << f4->windowTitle().toStdString();
    EXPECT_EQ(AnalysisGridRows(f4->Results().Grid()), rows);

    // The caption is that of a Refresh (F5) at the same moment.
    const QString updated = f4->windowTitle();
    f4->Item(QStringLiteral("mnuRefresh"))->trigger();
    EXPECT_EQ(f4->windowTitle(), updated);
}

} // namespace
