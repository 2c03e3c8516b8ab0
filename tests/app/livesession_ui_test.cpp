// The program as a user runs it at the track: every window part installed, the feed taken in as it
// arrives, the display ticking between the pieces. Its session database must hold what
// replaystat writes for the same feed.

#include <gtest/gtest.h>

#include "app/installedprogram.h"
#include "racefeedgen/racefeedgenerator.h"
#include "sessiondb/sessiondatabase.h"
#include "sessiondb/sqlite.h"
#include "support/programdecoding.h"
#include "support/sessiondbsupport.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include <string>

TEST(LiveSession, TheProgramsDatabaseEqualsReplaystatsFromTheFirstCrossing)
{
    RaceFeedSettings settings;
    settings.cars = 40;
    settings.hours = 0.1;
    settings.seed = 3;
    const std::string feed = GenerateRaceFeedText(settings);
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const auto expected = ReplaystatTableRows(feed, root.filePath(QStringLiteral("replaystat.abs")));

    InstalledProgram program;
    ASSERT_TRUE(program.Start());
    program.kit.FeedInChunks(feed, 200);
    SqlDatabase& db = TheSessionDatabase().Session;
    db.finishWrites();
    EXPECT_NE(QFileInfo(db.fileName()).fileName(), QStringLiteral("corvalo.abs"));
    EXPECT_EQ(TableRowDifferences(expected, TableRowTexts(db, ColumnsNotFromTheFeed()), 20), QString());
}
