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

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <string>

namespace {

// Feeds the text to the installed program as it arrives from the server and compares its session
// database with what replaystat writes for the same text. Returns the database's file name.
QString ExpectTheProgramWritesReplaystatsRows(const std::string& feed)
{
    QTemporaryDir root;
    EXPECT_TRUE(root.isValid());
    const auto expected = ReplaystatTableRows(feed, root.filePath(QStringLiteral("replaystat.abs")));

    InstalledProgram program;
    EXPECT_TRUE(program.Start());
    program.kit.FeedInChunks(feed, 200);
    SqlDatabase& db = TheSessionDatabase().Session;
    db.finishWrites();
    EXPECT_EQ(TableRowDifferences(expected, TableRowTexts(db, ColumnsNotFromTheFeed()), 20), QString());
    return db.fileName();
}

} // namespace

TEST(LiveSession, TheProgramsDatabaseEqualsReplaystatsFromTheFirstCrossing)
{
    RaceFeedSettings settings;
    settings.cars = 40;
    settings.hours = 0.1;
    settings.seed = 3;
    const QString file = ExpectTheProgramWritesReplaystatsRows(GenerateRaceFeedText(settings));
    EXPECT_NE(QFileInfo(file).fileName(), QStringLiteral("corvalo.abs"));
}

// The sample starts in the middle of a race, with a crossing before any flag.
TEST(LiveSession, TheProgramsDatabaseOfTheBundledSampleEqualsReplaystats)
{
    QFile file(QStringLiteral(CORVALO_TEST_DATA) + QStringLiteral("/../../samples/cota-sample.log"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    ExpectTheProgramWritesReplaystatsRows(file.readAll().toStdString());
}
