#include <gtest/gtest.h>

#include "feed/inputloop.h"
#include "model/competitorregistry.h"
#include "model/racemodel.h"
#include "model/tracklookups.h"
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

// The race starts before the session's start time of day is known (it is learned at the end of the
// first lap): each car's first crossing starts its first lap, and the crossing that ends that lap
// starts the second, whether the display has pointed the views at the live data (the program, from
// its first tick) or not (a run without a display).
TEST(SessionDatabaseParity, TheCrossingThatEndsTheFirstLapStartsTheSecond)
{
    RaceFeedSettings settings;
    settings.cars = 40;
    settings.hours = 0.05;
    settings.seed = 3;
    const std::string feed = GenerateRaceFeedText(settings);
    for (const bool viewsPointed : {false, true}) {
        SCOPED_TRACE(viewsPointed ? "views pointed at the live data" : "views not pointed");
        QTemporaryDir root;
        ASSERT_TRUE(root.isValid());
        ProgramDecoding program(root.path());
        ASSERT_TRUE(program.Start());
        if (viewsPointed)
            PointViews(program.kit.Model);
        FeedInPieces(program.kit, feed, 16 * 1024);
        SqlDatabase& db = program.Session();
        EXPECT_EQ(QueryRowTexts(db, "SELECT ElapsedTime, Lap, LeaderLap FROM LineCrossingLog"
                                    " WHERE Number = '505' AND TimeLine = 'SF' ORDER BY ElapsedTime LIMIT 2"),
                  (QStringList{"900|1|1", "100456|2|2"}));
        // Each section a car drove has one row, on its lap, with its time: none spans the clock
        // before and after the start time of day was learned.
        EXPECT_EQ(QueryRowTexts(db, "SELECT Number, Section, Lap, count(*) FROM SectionLog WHERE Lap >= 1"
                                    " GROUP BY Number, Section, Lap HAVING count(*) > 1 LIMIT 5"),
                  QStringList());
        EXPECT_EQ(QueryRowTexts(db, "SELECT Number, Section, Lap, SectionTime FROM SectionLog"
                                    " WHERE SectionTime > 60000 AND Section <> 'PIT' LIMIT 5"),
                  QStringList());
        const int32_t car = FindCompetitor(program.kit.Model, QStringLiteral("505"), false);
        ASSERT_GE(car, 0);
        const TLapTimesArray& laps = program.kit.Model.CompetitorList.at(car).LapTimes;
        const int32_t sf = FindTimeLine(program.kit.Model, QStringLiteral("SF"), false);
        ASSERT_GT(laps.size(), 2);
        ASSERT_GE(sf, 0);
        EXPECT_EQ(laps.at(1).Crossings.value(sf).ElapsedTime, 900);
        EXPECT_EQ(laps.at(2).Crossings.value(sf).ElapsedTime, 100456);
    }
}

namespace {

// `feed` as the server sends a run it never named: no session code in any message, the run number
// `run`.
std::string WithoutSessionCode(std::string feed, const std::string& code, int run)
{
    const std::string named = "\xA6" + code + "\xA6";
    for (size_t at = feed.find(named); at != std::string::npos; at = feed.find(named, at + 1))
        feed.replace(at, named.size(), "\xA6\xA6");
    const std::string runLine = "$R\xA6\xA6"
                                "1\xA6";
    const size_t at = feed.find(runLine);
    if (at != std::string::npos)
        feed.replace(at, runLine.size(), "$R\xA6\xA6" + std::to_string(run) + "\xA6");
    return feed;
}

} // namespace

// Two runs of one event that the server sends without a session code, one after the other in one
// program run: each run's rows stay in a database of its own (named by the run's start), as
// replaystat writes them for that run alone; the second run's new session empties no file of the
// first.
TEST(SessionDatabaseParity, TwoRunsWithoutACodeKeepEachTheirRowsInADatabaseOfTheirOwn)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    RaceFeedSettings first = ShortRaceWithStopsAndYellows();
    first.hours = 0.1;
    RaceFeedSettings second = first;
    second.seed = 2;
    second.startUnixSeconds = first.startUnixSeconds + 7200;
    const std::string runs[] = {WithoutSessionCode(GenerateRaceFeedText(first), first.session, 1),
                                WithoutSessionCode(GenerateRaceFeedText(second), second.session, 2)};
    const auto once1 = ReplaystatTableRows(runs[0], root.filePath(QStringLiteral("replaystat1.abs")));
    const auto once2 = ReplaystatTableRows(runs[1], root.filePath(QStringLiteral("replaystat2.abs")));
    ASSERT_GT(once1.at(QStringLiteral("LineCrossingLog")).size(), 100);

    ProgramDecoding program(root.path());
    ASSERT_TRUE(program.Start());
    FeedInPieces(program.kit, runs[0] + runs[1], 16 * 1024);
    const QString secondFile = program.Session().fileName();
    EXPECT_EQ(QFileInfo(secondFile).fileName(), QStringLiteral("Synthetic Endurance_2025-06-14 15-00-00.abs"));
    EXPECT_EQ(TableRowDifferences(once2, TableRowTexts(program.Session(), ColumnsNotFromTheFeed()), 20), QString());

    SqlDatabase firstDb;
    firstDb.open(QFileInfo(secondFile).absolutePath() + QStringLiteral("/Synthetic Endurance_2025-06-14 13-00-00.abs"));
    EXPECT_EQ(TableRowDifferences(once1, TableRowTexts(firstDb, ColumnsNotFromTheFeed()), 20), QString());
}
