/*
 * Feeds completed-lap messages to a session with a database and checks what reaches its two
 * tables. Session holds one row per car and session code, rewritten by later messages, while
 * SessionLog gains a row for each newly completed lap. The model is updated first and the rows
 * follow from it, so a car without a class, switched-off logging or a failing table affects the
 * rows but not the car's laps. The fixture therefore gives its car a class before the first
 * message.
 */
#include <gtest/gtest.h>

#include "feed/feedresult.h"
#include "model/competitorregistry.h"
#include "support/completedlapline.h"
#include "support/elementat.h"
#include "support/feedsession.h"

namespace {

// A car of class "GT" in session "R24" of a session database in a temporary folder.
class CompletedLapRowsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        session().SessionCode = QStringLiteral("R24");
        session().RunType = QStringLiteral("R");
        // Milliseconds since midnight, here 10:00. The time of day in a row is elapsed time plus
        // this start plus the offset below, so lap 3 at 270000 gives 36271000.
        session().StartTimeOfDay = 36000000;
        session().TimeOfDayOffset = 1000;
        feed.Model.TrackModel.TimeLines.resize(4);
        // The car is added before any message, with its transponder, so that the class can be set
        // on it; without a class no row would be written.
        const int index = FindCompetitor(feed.Model, QStringLiteral("7"), true, 0x1A2B);
        feed.Model.CompetitorList[index].ClassName = QStringLiteral("GT");
    }

    TSessionInfo& session() { return feed.Model.CurrentSession; }
    TCompetitorInfo& car() { return ElementAt(feed.Model.CompetitorList, 0); }
    int32_t Feed(const CompletedLapLine& line) { return feed.Feed(line.Text()); }
    QList<QVariantMap> sessionRows() { return feed.Rows(QStringLiteral("Session")); }
    QList<QVariantMap> logRows() { return feed.Rows(QStringLiteral("SessionLog")); }

    FeedSession feed;
};

} // namespace

// Five laps leave one Session row and five log rows. Repeating lap 5 is still accepted as a
// completed lap, but as the lap is already logged it only refreshes the Session row.
TEST_F(CompletedLapRowsTest, EveryLapAddsALogRowAndTheCarKeepsOneSessionRow)
{
    for (int lap = 1; lap <= 5; ++lap)
        ASSERT_EQ(Feed(CompletedLapLine("7", lap)), FeedResult::LapCompleted(0));
    EXPECT_EQ(sessionRows().size(), 1);
    ASSERT_EQ(logRows().size(), 5);
    EXPECT_EQ(logRows()[4]["Laps"].toInt(), 5);

    // The same message again rewrites the Session row and adds no log row.
    ASSERT_EQ(Feed(CompletedLapLine("7", 5).SetHex(13, 2500)), FeedResult::LapCompleted(0));
    ASSERT_EQ(sessionRows().size(), 1);
    EXPECT_EQ(sessionRows()[0]["TimeBLeader"].toInt(), 2500);
    EXPECT_EQ(logRows().size(), 5);
}

TEST_F(CompletedLapRowsTest, RowsCarryTheCarsStanding)
{
    // The gap and the car ahead are not part of the message; they come from the model. With no
    // gaps at timing lines, both minimum gaps equal this 1500.
    car().GapOnTrack = 1500;
    car().PriorCar = QStringLiteral("12");
    // Fields not set here keep the builder's values, which is where the lap time of 90000 and the
    // elapsed time of 270000 come from.
    Feed(CompletedLapLine("7", 3)
             .Set(4, "2")
             .SetHex(13, 4000)
             .Set(14, "0")
             .SetHex(15, 1500)
             .Set(16, "0")
             .Set(19, "")
             .Set(23, "4")
             .Set(24, "2")
             .Set(25, "Ann Lee"));
    // On an empty list value(0) gives an empty map, so a missing row fails the checks below
    // without an access out of range.
    const QVariantMap row = sessionRows().value(0);
    EXPECT_EQ(row["SessionCode"], "R24");
    EXPECT_EQ(row["Number"], "7");
    EXPECT_EQ(row["TransponderID"].toInt(), 0x1A2B);
    EXPECT_EQ(row["Class"], "GT");
    EXPECT_EQ(row["Rank"].toInt(), 2);
    EXPECT_EQ(row["Laps"].toInt(), 3);
    EXPECT_EQ(row["ElapsedTime"].toInt(), 270000);
    EXPECT_EQ(row["TOD"].toLongLong(), 270000 + 36000000 + 1000);
    EXPECT_EQ(row["LapTime"].toInt(), 90000);
    EXPECT_EQ(row["LapStatus"], "T");
    EXPECT_EQ(row["FastTime"].toInt(), 90000);
    EXPECT_EQ(row["FastLap"].toInt(), 1);
    EXPECT_EQ(row["TimeBLeader"].toInt(), 4000);
    EXPECT_EQ(row["TimeBPrec"].toInt(), 1500);
    EXPECT_EQ(row["Status"], "Active"); // an empty status counts as "Active"
    EXPECT_EQ(row["TrackStatus"], "G");
    EXPECT_EQ(row["StartPosition"].toInt(), 4);
    EXPECT_EQ(row["LapsLed"].toInt(), 2);
    EXPECT_DOUBLE_EQ(row["TimeStamp"].toDouble(), feed.Now);

    const QVariantMap log = logRows().value(0);
    EXPECT_EQ(log["Driver"], "Ann Lee");
    EXPECT_EQ(log["Status"], "Active");
    EXPECT_EQ(log["Rank"].toInt(), 2);
    EXPECT_EQ(log["GapOnTrack"].toInt(), 1500);
    EXPECT_EQ(log["PriorCar"], "12");
    EXPECT_EQ(log["MinimumGap"].toInt(), 1500);
    EXPECT_EQ(log["LeaderLap"].toInt(), -1); // the session lap before the leader's first lap
    EXPECT_EQ(car().MinimumGap, 1500);
    EXPECT_EQ(car().MinGapOnStraights, 1500);
}

// Three messages end in two rows: the first under "R24" and the two with "R25" in one. The row
// must be looked up with the same code it is written with, or the repeated message would add a
// third.
TEST_F(CompletedLapRowsTest, SessionCodeOfTheMessageKeysTheRow)
{
    // Field 3 of two characters: the session's code.
    Feed(CompletedLapLine("7", 1).Set(3, "XY"));
    // Another code of 3 to 5 characters: written and found with that code, one row for it.
    Feed(CompletedLapLine("7", 2).Set(3, "R25"));
    Feed(CompletedLapLine("7", 2).Set(3, "R25"));
    const QList<QVariantMap> rows = sessionRows();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0]["SessionCode"], "R24");
    EXPECT_EQ(rows[1]["SessionCode"], "R25");
    EXPECT_EQ(logRows().value(0)["SessionCode"], "R24");
}

// The Session row is found without the transponder, so a changed one is updated in place. The log
// keeps what was valid at each lap: the old value for lap 1, the new one for lap 2.
TEST_F(CompletedLapRowsTest, NewTransponderOfTheCarKeepsItsOneSessionRow)
{
    Feed(CompletedLapLine("7", 1));
    Feed(CompletedLapLine("7", 2).SetHex(6, 0x3C4D));
    const QList<QVariantMap> rows = sessionRows();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0]["TransponderID"].toInt(), 0x3C4D);
    EXPECT_EQ(rows[0]["Laps"].toInt(), 2);
    const QList<QVariantMap> log = logRows();
    ASSERT_EQ(log.size(), 2);
    EXPECT_EQ(log[0]["TransponderID"].toInt(), 0x1A2B);
    EXPECT_EQ(log[1]["TransponderID"].toInt(), 0x3C4D);
}

// Neither an empty field nor "XYZ" is a hexadecimal number. The result must be -1, which differs
// from the 0 that a missing row or column would read as.
TEST_F(CompletedLapRowsTest, UnreadableTransponderIsMinusOneInTheCarAndTheRows)
{
    for (const char* transponder : {"", "XYZ"}) {
        SCOPED_TRACE(transponder);
        FeedSession fresh;
        ASSERT_EQ(fresh.Feed(CompletedLapLine("9").Set(6, transponder).Text()), FeedResult::LapCompleted(0));
        ASSERT_EQ(fresh.Model.CompetitorList.size(), 1);
        EXPECT_EQ(fresh.Model.CompetitorList[0].TransponderID, -1);
        // The car exists only after the first message, so its class is set here and the second
        // message writes the log row.
        fresh.Model.CompetitorList[0].ClassName = QStringLiteral("GT");
        fresh.Feed(CompletedLapLine("9", 2).Set(6, transponder).Text());
        EXPECT_EQ(fresh.Rows(QStringLiteral("SessionLog")).value(0)["TransponderID"].toInt(), -1);
    }
}

// Both laps are accepted and counted in the model although neither table gets a row.
TEST_F(CompletedLapRowsTest, NoRowsWithoutClassOrWhileLoggingIsOff)
{
    car().ClassName.clear();
    EXPECT_EQ(Feed(CompletedLapLine("7", 1)), FeedResult::LapCompleted(0));
    car().ClassName = QStringLiteral("GT");
    feed.Model.DatabaseLoggingEnabled = false;
    EXPECT_EQ(Feed(CompletedLapLine("7", 2)), FeedResult::LapCompleted(0));
    EXPECT_TRUE(sessionRows().isEmpty());
    EXPECT_TRUE(logRows().isEmpty());
    EXPECT_EQ(car().Laps, 2);
}

// The two rows are not written as one unit: Session is already at lap 2 when the log insert fails,
// and it stays so. The message returns NoMessage and the error text goes to the status line, yet
// the model keeps the lap.
TEST_F(CompletedLapRowsTest, FailedRowEndsTheMessageButTheModelKeepsIt)
{
    Feed(CompletedLapLine("7", 1));
    // Makes each insert into SessionLog fail while Session still takes rows.
    feed.Database.Session.exec(
        "CREATE TRIGGER NoMoreLaps BEFORE INSERT ON SessionLog BEGIN SELECT RAISE(ABORT, 'disk full'); END");
    car().GapOnTrack = 700;
    EXPECT_EQ(Feed(CompletedLapLine("7", 2)), FeedResult::NoMessage);
    EXPECT_EQ(car().Laps, 2);
    EXPECT_EQ(car().LapTimes.value(2).Lap, 2);
    EXPECT_EQ(sessionRows().value(0)["Laps"].toInt(), 2); // written before the failing row
    EXPECT_EQ(logRows().size(), 1);
    EXPECT_TRUE(feed.Model.StatusLine.contains(QLatin1String("disk full")));

    // The tables take rows again once the database does.
    feed.Database.Session.exec("DROP TRIGGER NoMoreLaps");
    EXPECT_EQ(Feed(CompletedLapLine("7", 3)), FeedResult::LapCompleted(0));
    // These are laps 1 and 3; the log row of lap 2 is not made up for later.
    EXPECT_EQ(logRows().size(), 2);
}
