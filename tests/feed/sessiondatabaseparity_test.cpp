#include <gtest/gtest.h>

#include "feed/inputloop.h"
#include "racefeedgen/racefeedgenerator.h"
#include "replaystat/feedreplayer.h"
#include "sessiondb/sqlite.h"
#include "support/programdecoding.h"
#include "support/sessiondbsupport.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <string>
#include <string_view>

TEST(SessionDatabaseParity, TheProgramWritesTheSameRowsAsReplaystatForTheSameFeed)
{
    const std::string feed = GenerateRaceFeedText(ShortRaceWithStopsAndYellows());
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());

    ReplayOptions options;
    options.databaseFile = root.filePath(QStringLiteral("replaystat.abs")).toStdString();
    FeedReplayer replayer(options);
    replayer.Feed(feed);
    replayer.Finish();
    ASSERT_TRUE(replayer.Counts().notes.empty()) << replayer.Counts().notes.front();
    const auto expected = TableRowTexts(replayer.Database().Session, ColumnsNotFromTheFeed());
    ASSERT_GT(expected.at(QStringLiteral("SectionLog")).size(), 100);

    ProgramDecoding program(root.path());
    ASSERT_TRUE(program.Start());
    FeedInPieces(program.kit, feed, 16 * 1024);
    const QString sessionFile = program.Session().fileName();
    EXPECT_NE(QFileInfo(sessionFile).fileName(), QStringLiteral("corvalo.abs")) << "no switch to the session's file";
    EXPECT_EQ(TableRowDifferences(expected, TableRowTexts(program.Session(), ColumnsNotFromTheFeed()), 20), QString());
}
