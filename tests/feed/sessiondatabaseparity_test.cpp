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
