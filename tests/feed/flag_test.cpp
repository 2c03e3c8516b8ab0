/*
 * Sends $F flag messages through a feed session, or in one test straight to the decoder, and
 * checks the three places they leave a mark: the current session, the model's flag history and the
 * FlagTimes table. A change of flag opens a period with a new history entry and row; a repeat
 * rewrites the newest one. Tests move the session clock by hand between messages, because the time
 * of the running period is worked out from it.
 */
#include <gtest/gtest.h>

#include "feed/decoders.h"
#include "feed/feedresult.h"
#include "support/feedsession.h"
#include "support/feedtext.h"

#include <string>

namespace {

// A $F line: flag letter, then the totals of fields 6 to 14.
std::string FlagLine(const std::string& letter, const std::string& totals = "3E8|2|7D0|1|0|1|12|3|123.5",
                     const std::string& mark = "0")
{
    // The mark is field 1, the letter field 4, and the totals start at field 6. Times and counts
    // are hexadecimal: 3E8 is 1000 ms, 7D0 is 2000 ms. The speed is decimal.
    return "$F|" + mark + "|5|R24|" + letter + "|0|" + totals;
}

// Green is in force and the last flag change stands at 0, so 60 s are already running. A G message
// is thus a repeat, not a change, yet it opens a period while the history is empty.
class FlagTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        session().RunType = QStringLiteral("R");
        session().TrackStatus = QStringLiteral("G");
        session().ElapsedSeconds = 60;
        // The note of a change quotes the two texts but durations use ElapsedSeconds, so a test
        // that checks a later note has to move both.
        session().ElapsedText = QStringLiteral("1:00");
        session().TimeOfDayText = QStringLiteral("16:00:00");
        TCompetitorInfo leader;
        leader.Number = QStringLiteral("12");
        leader.CurrentLapIndex = 9;
        feed.Model.CompetitorList = {leader};
        feed.Model.MainOrder = {TScoreboard{}, TScoreboard{0, 8}};
    }

    TSessionInfo& session() { return feed.Model.CurrentSession; }
    QList<QVariantMap> rows() { return feed.Rows(QStringLiteral("FlagTimes")); }

    FeedSession feed;
};

TEST_F(FlagTest, MessageMarkedRIsIgnored)
{
    // The R is the mark in field 1, not the flag letter. The result is None rather than NoMessage.
    EXPECT_EQ(feed.Feed(FlagLine("Y", "3E8|2|7D0|1|0|1|12|3|123.5", "R")), FeedResult::None);
    EXPECT_EQ(session().TrackStatus, "G");
    EXPECT_EQ(session().GreenLaps, 0);
    EXPECT_TRUE(feed.Model.FlagHistory.isEmpty());
    EXPECT_TRUE(rows().isEmpty());
}

TEST_F(FlagTest, FirstMessageOpensAPeriodWithTheTotals)
{
    EXPECT_EQ(feed.Feed(FlagLine("G")), FeedResult::None);
    EXPECT_EQ(feed.Model.StatusLine, ">"); // no change of flag
    ASSERT_EQ(feed.Model.FlagHistory.size(), 1);
    const TFlagInfo& period = feed.Model.FlagHistory[0];
    EXPECT_EQ(period.FlagNumber, 5);
    EXPECT_EQ(period.TrackStatus, "G");
    EXPECT_EQ(period.Leader, "12");
    EXPECT_EQ(period.LeaderLap, 9);
    EXPECT_EQ(period.GreenTime, 0); // 1 s less the 60 s of green running since elapsed 0: none
    EXPECT_EQ(period.GreenLaps, 2);
    EXPECT_EQ(period.YellowTime, 2000);
    EXPECT_EQ(period.YellowLaps, 1);
    EXPECT_EQ(period.RedTime, 0);
    EXPECT_EQ(period.NumYellows, 1);
    EXPECT_EQ(period.LeadChanges, 3);
    EXPECT_DOUBLE_EQ(period.AverageSpeed, 123.5);

    const QList<QVariantMap> written = rows();
    ASSERT_EQ(written.size(), 1);
    EXPECT_EQ(written[0]["TrackStatus"], "G");
    EXPECT_EQ(written[0]["Leader"], "12");
    EXPECT_EQ(written[0]["LeaderLap"].toInt(), 9);
    EXPECT_EQ(written[0]["YellowTime"].toInt(), 2000);
    EXPECT_EQ(written[0]["LeadChanges"].toInt(), 3);
    EXPECT_DOUBLE_EQ(written[0]["AverageSpeed"].toDouble(), 123.5);
    EXPECT_DOUBLE_EQ(written[0]["Duration"].toDouble(), 60);
}

// The newest values replace the old ones in place, and the duration grows to the 90 s since the
// last change.
TEST_F(FlagTest, RepeatUpdatesTheTotalsAndTheLastRow)
{
    feed.Feed(FlagLine("G"));
    session().ElapsedSeconds = 90;
    feed.Feed(FlagLine("G", "7530|9|7D0|1|0|2|12|4|130"));
    EXPECT_EQ(feed.Model.StatusLine, ">");
    ASSERT_EQ(feed.Model.FlagHistory.size(), 1);
    EXPECT_EQ(feed.Model.FlagHistory[0].GreenLaps, 9);
    EXPECT_EQ(feed.Model.FlagHistory[0].GreenTime, 0); // 30 s less the 90 s running: none
    EXPECT_EQ(feed.Model.FlagHistory[0].LeadChanges, 4);
    const QList<QVariantMap> written = rows();
    ASSERT_EQ(written.size(), 1);
    EXPECT_EQ(written[0]["GreenLaps"].toInt(), 9);
    EXPECT_EQ(written[0]["NumYellows"].toInt(), 2);
    EXPECT_DOUBLE_EQ(written[0]["AverageSpeed"].toDouble(), 130);
    EXPECT_DOUBLE_EQ(written[0]["Duration"].toDouble(), 90);
}

// A change moves the old status to LastFlag and stores the elapsed time as the start of the new
// period. A later repeat lengthens its row: 75 - 60 = 15 s.
TEST_F(FlagTest, YellowNotesTheChangeClosesThePitsAndGreenReopensThem)
{
    feed.Feed(FlagLine("G"));
    EXPECT_EQ(feed.Feed(FlagLine("Y")), FeedResult::None);
    EXPECT_EQ(feed.Model.StatusLine, ">YELLOW Flag at: 1:00 (16:00:00) ");
    EXPECT_EQ(session().TrackStatus, "Y");
    EXPECT_EQ(session().LastFlag, "G");
    EXPECT_EQ(session().PitState, u'C');
    EXPECT_DOUBLE_EQ(session().LastFlagChangeElapsed, 60);
    ASSERT_EQ(feed.Model.FlagHistory.size(), 2);
    EXPECT_EQ(feed.Model.FlagHistory[1].TrackStatus, "Y");
    ASSERT_EQ(rows().size(), 2);
    EXPECT_DOUBLE_EQ(rows()[1]["Duration"].toDouble(), 0); // the period has just begun

    session().ElapsedSeconds = 75;
    session().ElapsedText = QStringLiteral("1:15");
    feed.Feed(FlagLine("Y"));
    EXPECT_DOUBLE_EQ(rows()[1]["Duration"].toDouble(), 15);

    feed.Feed(FlagLine("G"));
    EXPECT_EQ(feed.Model.StatusLine, ">GREEN Flag at: 1:15 (16:00:00) ");
    EXPECT_EQ(session().PitState, u'U');
    EXPECT_EQ(session().LastFlag, "Y");
    EXPECT_EQ(rows().size(), 3);
}

// A feed whose yellow total lags the session clock by a second: the flag times hold no yellow time
// of -1 s before the running period, but none.
TEST_F(FlagTest, ATotalBehindTheRunningPeriodIsKeptAsNoTimeNotANegativeOne)
{
    feed.Feed(FlagLine("G", "EA60|2|0|0|0|0|12|3|1")); // 60 s of green at 1:00
    feed.Feed(FlagLine("Y", "EA60|2|0|0|0|1|12|3|1"));
    session().ElapsedSeconds = 61;
    feed.Feed(FlagLine("Y", "EA60|2|0|0|0|1|12|3|1")); // a second on, the feed counts no yellow yet
    ASSERT_EQ(feed.Model.FlagHistory.size(), 2);
    EXPECT_EQ(feed.Model.FlagHistory[1].YellowTime, 0);
    // Green is no longer in force, so nothing is taken off its total: EA60 is 60 000 ms.
    EXPECT_EQ(feed.Model.FlagHistory[1].GreenTime, 60000);
    ASSERT_EQ(rows().size(), 2);
    EXPECT_EQ(rows()[1]["YellowTime"].toInt(), 0);
    EXPECT_DOUBLE_EQ(rows()[1]["Duration"].toDouble(), 1);
}

// The status still follows the flag; the pit state moves with it under run type R, as the yellow
// test above shows.
TEST_F(FlagTest, PitLaneIsLeftAloneOutsideRaces)
{
    session().RunType = QStringLiteral("P");
    session().PitState = u'O';
    feed.Feed(FlagLine("Y"));
    EXPECT_EQ(session().TrackStatus, "Y");
    EXPECT_EQ(session().PitState, u'O');
}

TEST_F(FlagTest, FlagNamesTable)
{
    const std::pair<const char*, const char*> cases[] = {
        {"R", ">RED Flag at: "},
        {"W", ">WHITE Flag at: "},
        {"K", ">CHECKERED Flag at: "},
        {"U", ">UNFLAGGED Flag at: "},
    };
    for (const auto& [letter, note] : cases) {
        SCOPED_TRACE(letter);
        // Back to green, so that each letter is a change from the same state.
        session().TrackStatus = QStringLiteral("G");
        feed.Feed(FlagLine(letter));
        EXPECT_TRUE(feed.Model.StatusLine.startsWith(QLatin1String(note)));
        EXPECT_EQ(session().TrackStatus, letter);
    }
}

// An unknown letter opens no new period, but the running one is updated. The session figure may go
// below zero, here 1 - 70 = -69 s, whereas the history holds such a time as 0.
TEST_F(FlagTest, UnknownLetterKeepsTheTrackStateButReadsTheTotals)
{
    feed.Feed(FlagLine("G"));
    session().ElapsedSeconds = 70;
    feed.Feed(FlagLine("Q", "3E8|4|7D0|1|0|1|12|3|123.5"));
    EXPECT_EQ(feed.Model.StatusLine, ">");
    EXPECT_EQ(session().TrackStatus, "G");
    EXPECT_EQ(session().GreenLaps, 4);
    EXPECT_DOUBLE_EQ(session().GreenTime, 1 - 70); // green still runs
    ASSERT_EQ(feed.Model.FlagHistory.size(), 1);
    EXPECT_EQ(feed.Model.FlagHistory[0].GreenLaps, 4);
    EXPECT_EQ(rows().size(), 1);
}

// 100 - 40 leaves 60 s of running yellow, taken off its total of 80 s. Green and red are not in
// force and keep their full totals.
TEST_F(FlagTest, TotalsOfTheFlagInForceExcludeTheRunningPeriod)
{
    session().ElapsedSeconds = 100;
    session().LastFlagChangeElapsed = 40;
    session().TrackStatus = QStringLiteral("Y");
    feed.Feed(FlagLine("Y", "EA60|2|13880|1|2710|1|12|3|1")); // 60 s, 80 s, 10 s
    EXPECT_DOUBLE_EQ(session().GreenTime, 60);
    EXPECT_DOUBLE_EQ(session().YellowTime, 80 - 60);
    EXPECT_DOUBLE_EQ(session().RedTime, 10);
    ASSERT_FALSE(feed.Model.FlagHistory.isEmpty());
    EXPECT_EQ(feed.Model.FlagHistory[0].YellowTime, 20000);
}

// Fields are stored as they are read: zz is field 9, so green laps and yellow time before it are
// taken and later fields keep their old values. The period copies its count of yellows, 7, from
// the session.
TEST_F(FlagTest, UnreadableNumberStopsTheTotalsButKeepsThePeriod)
{
    session().NumYellows = 7;
    feed.Feed(FlagLine("G", "3E8|2|7D0|zz|0|1|12|3|123.5"));
    EXPECT_EQ(session().GreenLaps, 2);
    EXPECT_DOUBLE_EQ(session().YellowTime, 2);
    EXPECT_EQ(session().YellowLaps, 0);
    EXPECT_EQ(session().NumYellows, 7);
    EXPECT_DOUBLE_EQ(session().AverageSpeed, 0);
    ASSERT_EQ(feed.Model.FlagHistory.size(), 1);
    EXPECT_EQ(feed.Model.FlagHistory[0].NumYellows, 7);
    EXPECT_EQ(rows().size(), 1);
}

// An empty field keeps the session's value, as does an unreadable speed. Counts are hexadecimal, A
// is 10 and B is 11, while 1e2 is a decimal 100.
TEST_F(FlagTest, OptionalTotalsTable)
{
    struct Case
    {
        const char* tail; // fields 11 to 14
        int32_t numYellows;
        int32_t leadChanges;
        double averageSpeed;
    };
    const Case cases[] = {
        {"|12||", 5, 6, 99},
        {"A|12|B|88.25", 10, 11, 88.25},
        {"1|12|2|fast", 1, 2, 99},
        {"1|12|2|1e2", 1, 2, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tail);
        session().NumYellows = 5;
        session().LeadChanges = 6;
        session().AverageSpeed = 99;
        feed.Feed(FlagLine("G", std::string("3E8|2|7D0|1|0|") + c.tail));
        EXPECT_EQ(session().NumYellows, c.numYellows);
        EXPECT_EQ(session().LeadChanges, c.leadChanges);
        EXPECT_DOUBLE_EQ(session().AverageSpeed, c.averageSpeed);
    }
}

// Field 6 is empty, so the ended period is settled from the clock: red 5 + (100 - 70) = 35, later
// yellow 20 + (200 - 150) = 70. Green's 130 equals 150 s elapsed less 20 s of yellow.
TEST_F(FlagTest, ChangeSettlesTheEndedPeriodWhenTheTotalsCannotBeRead)
{
    session().TrackStatus = QStringLiteral("R");
    session().ElapsedSeconds = 100;
    session().LastFlagChangeElapsed = 70;
    session().RedTime = 5;
    feed.Feed(FlagLine("G", "|2|7D0|1|0|1|12|3|1"));
    EXPECT_DOUBLE_EQ(session().RedTime, 35);
    EXPECT_DOUBLE_EQ(session().LastFlagChangeElapsed, 100);

    session().ElapsedSeconds = 150;
    session().YellowTime = 20;
    feed.Feed(FlagLine("Y", "|2|7D0|1|0|1|12|3|1"));
    EXPECT_DOUBLE_EQ(session().GreenTime, 130);

    session().ElapsedSeconds = 200;
    feed.Feed(FlagLine("G", "|2|7D0|1|0|1|12|3|1"));
    EXPECT_DOUBLE_EQ(session().YellowTime, 70);
}

TEST_F(FlagTest, TimesAreReadInTimeUnits)
{
    // The dispatcher sets one unit per millisecond for every message, so the decoder is called
    // here as the dispatcher would while the session runs in tenths of milliseconds.
    for (const int32_t divisor : {1, 10}) {
        // 3E8 is 1000 units, which is 1 s with divisor 1 and 0.1 s with 10. The session holds
        // seconds and the history units, so the 1000 there does not change. Yellow is in force,
        // which leaves green and red without a deduction.
        SCOPED_TRACE(divisor);
        session().TrackStatus = QStringLiteral("Y");
        session().TimeDivisor = divisor;
        FeedFields fields;
        const std::string line = FeedMessage(FlagLine("Y", "3E8|2|3E8|1|3E8|1|12|3|1"));
        fields.Split(line);
        FeedCursor cursor(fields);
        FeedContext context{feed.Rig, feed.Model, &feed.Database, cursor, fields};
        DecodeFlag(context);
        EXPECT_DOUBLE_EQ(session().GreenTime, 1.0 / divisor);
        EXPECT_DOUBLE_EQ(session().RedTime, 1.0 / divisor);
        ASSERT_FALSE(feed.Model.FlagHistory.isEmpty());
        EXPECT_EQ(feed.Model.FlagHistory.last().GreenTime, 1000);
    }
}

// The green before the change left no entry, so the history holds one period, not two.
TEST_F(FlagTest, PeriodsAreKeptWithoutADatabase)
{
    FeedSession bare(false);
    bare.Model.CurrentSession.TrackStatus = QStringLiteral("G");
    EXPECT_EQ(bare.Feed(FlagLine("Y")), FeedResult::None);
    EXPECT_EQ(bare.Model.FlagHistory.size(), 1);
}

// Rows are added as G, Y, G but sort by flag as G, G, Y. The repeat must edit the last one added,
// not the Y shown last, and leave the index on Flag. Seven laps in row 2 and the old two in row 0
// prove it.
TEST_F(FlagTest, RepeatEditsTheLastRowAddedWhateverTheShownOrder)
{
    feed.Feed(FlagLine("G"));
    feed.Feed(FlagLine("Y"));
    SqlTable& table = *feed.Database.FlagTimesTable;
    table.setCurrentIndex(QStringLiteral("Flag")); // by track status: the "Y" row sorts last
    feed.Feed(FlagLine("G"));
    feed.Feed(FlagLine("G", "3E8|7|7D0|1|0|1|12|3|1"));
    EXPECT_EQ(table.currentIndex(), "Flag");
    const QList<QVariantMap> written = rows();
    ASSERT_EQ(written.size(), 3);
    EXPECT_EQ(written[0]["GreenLaps"].toInt(), 2);
    EXPECT_EQ(written[2]["GreenLaps"].toInt(), 7);
}

// A feed whose flag message announces each change before the heartbeat (a generated race): each
// period's row holds the time of day it began, in the offset of the clock texts, and keeps it
// while the same flag repeats.
TEST_F(FlagTest, EachPeriodsRowHoldsTheTimeOfDayItBegan)
{
    session().TimeOfDayOffsetHours = -5;
    session().TimeOfDay = 45438.5; // 2024-05-26 12:00 UTC
    feed.Feed(FlagLine("G"));
    session().TimeOfDay = 45438.625; // 15:00
    feed.Feed(FlagLine("Y"));
    // A repeat at 18:00 must not move the start of the yellow row, which stays at 15:00 less 5
    // hours, 10:00.
    session().TimeOfDay = 45438.75;
    feed.Feed(FlagLine("Y"));
    const QList<QVariantMap> written = rows();
    ASSERT_EQ(written.size(), 2);
    EXPECT_DOUBLE_EQ(written[0]["TOD"].toDouble(), 45438.5 - 5 / 24.0);
    EXPECT_DOUBLE_EQ(written[1]["TOD"].toDouble(), 45438.625 - 5 / 24.0);
}

} // namespace
