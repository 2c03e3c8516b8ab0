/*
 * Checks what a $X line does to a session, which depends on whether a main heartbeat is running.
 * With none, the line supplies the flag, clocks, lap counts, series and run type; beside a current
 * one the track status stays and the clock is taken only with a setting. Fields are applied in
 * steps, so a message that fails partway leaves the earlier ones in place. A new flag change time
 * also reaches the flag history and the FlagTimes table.
 */
#include <gtest/gtest.h>

#include "feed/feedresult.h"
#include "shared/timetext.h"
#include "support/feedsession.h"

#include <array>
#include <string>

namespace {

// 2024-05-26 16:00:00 as the feed writes it (hexadecimal).
const std::string FeedNow = "66535C80";

// A $X line, fields 1 to 24, in the newer layout unless a test changes it.
struct SecondHeartbeatLine
{
    // The index is the field number, which is why the message name sits at 0. Times and lap counts
    // are hexadecimal, 3C is 60 and E10 is 3600, while the track length is decimal.
    std::array<std::string, 25> Field{
        "$X",      "0", "0",       "R24", "Indy 500", "Speedway", "2.5", "Road",
        "3C",    // 8 green time, seconds
        "14",    // 9 yellow time
        "5",     // 10 red time
        "G",     // 11 flag letter
        "0",     // 12 elapsed of the last flag change, ms
        "E10",   // 13 remaining time, seconds (3600)
        "",      // 14 total laps (older layout)
        "",      // 15 time of day (older layout)
        FeedNow, // 16 time of day (newer layout)
        "258",   // 17 elapsed seconds (newer layout): 600
        "C8",    // 18 total laps: 200
        "9",     // 19 laps of the leader
        "IndyCar", "R", "Running", "",    "",
    };

    // The older layout: time of day in field 15, elapsed in 16, start time of day in 17.
    void UseOlderLayout(const std::string& timeOfDay, const std::string& elapsed, const std::string& start)
    {
        // Field 17 changes its meaning between the layouts, from elapsed seconds to start time of
        // day. Fields 14 and 18 are left alone, so a test that checks total laps sets them itself.
        Field[15] = timeOfDay;
        Field[16] = elapsed;
        Field[17] = start;
        Field[19] = "";
    }

    std::string Line() const
    {
        // Empty fields still get their separator; dropping one would shift the later fields to
        // other numbers.
        std::string line = Field[0];
        for (size_t i = 1; i < Field.size(); ++i)
            line += "|" + Field[i];
        return line;
    }
};

class SecondHeartbeatTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        session().Series = QStringLiteral("Series");
        session().SessionState = QStringLiteral("Waiting to Begin");
    }

    // A main heartbeat was applied `age` seconds ago and set the clock text.
    void HeartbeatSecondsAgo(double age)
    {
        // The rig counts time in days, hence 86400. The clock text matters as much as the age:
        // with 0:00:00 the $X line would govern even beside a fresh heartbeat.
        feed.Rig.LastHeartbeatTime = feed.Now - age / 86400.0;
        session().TimeOfDayText = QStringLiteral("15:59:59");
    }

    int32_t Feed(const SecondHeartbeatLine& line) { return feed.Feed(line.Line()); }

    TSessionInfo& session() { return feed.Model.CurrentSession; }
    QList<QVariantMap> rows() { return feed.Rows(QStringLiteral("FlagTimes")); }

    FeedSession feed;
    SecondHeartbeatLine x;
};

TEST_F(SecondHeartbeatTest, AppliesAWholeMessageWhileNoMainHeartbeatRuns)
{
    EXPECT_EQ(Feed(x), FeedResult::None);
    EXPECT_TRUE(feed.Rig.QuentaSeen);
    EXPECT_DOUBLE_EQ(feed.Rig.LastXHeartbeatTime, feed.Now);
    EXPECT_EQ(session().EventName, "Indy 500");
    EXPECT_EQ(session().TrackName, "Speedway");
    EXPECT_DOUBLE_EQ(session().TrackLength, 2.5);
    EXPECT_FALSE(feed.Model.TrackModel.Oval);
    EXPECT_EQ(session().TrackStatus, "G");
    EXPECT_EQ(session().SessionState, "Running");
    EXPECT_DOUBLE_EQ(session().GreenTime, 0); // the flag shown keeps its own time
    EXPECT_DOUBLE_EQ(session().YellowTime, 20);
    EXPECT_DOUBLE_EQ(session().RedTime, 5);
    EXPECT_DOUBLE_EQ(session().RemainingSeconds, 3600);
    EXPECT_EQ(session().TimeRemainingText, "1:00:00");
    EXPECT_DOUBLE_EQ(session().SessionLength, 3600); // elapsed was still 0 when the clock was read
    EXPECT_DOUBLE_EQ(session().ElapsedSeconds, 600);
    EXPECT_EQ(session().TimeOfDayMs, 57600 * 1000);
    EXPECT_EQ(session().TimeOfDayText, "16:00:00");
    EXPECT_EQ(session().TotalLaps, 200);
    // CurrentLap is the lap the leader is on, one more than the 9 sent.
    EXPECT_EQ(session().CurrentLap, 10);
    EXPECT_EQ(session().Series, "IndyCar");
    EXPECT_EQ(session().RunType, "R");
    EXPECT_TRUE(feed.Model.FlagHistory.isEmpty());
}

TEST_F(SecondHeartbeatTest, NamesAndTrackTypeTable)
{
    struct Case
    {
        const char* event;
        const char* type;
        const char* eventName;
        bool oval;
    };
    const Case cases[] = {
        {"unknown", "Oval", "Before", true},
        {"UNKNOWN", "Indy", "Before", true},
        {"Sebring", "O", "Sebring", true},
        {"", "I", "", true},
        {"Le Mans", "Road", "Le Mans", false},
        {"A", "oval", "A", false},
        {"B", "", "B", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        session().EventName = QStringLiteral("Before");
        x.Field[4] = c.event;
        x.Field[7] = c.type;
        Feed(x);
        EXPECT_EQ(session().EventName, c.eventName);
        EXPECT_EQ(feed.Model.TrackModel.Oval, c.oval);
    }
}

// A bad length does not end the message, unlike a bad number in the flag times; the result is
// still None.
TEST_F(SecondHeartbeatTest, TrackLengthIsKeptWhenNotGivenOrUnreadable)
{
    session().TrackLength = 1.5;
    for (const char* length : {"0", "", "long"}) {
        SCOPED_TRACE(length);
        x.Field[6] = length;
        EXPECT_EQ(Feed(x), FeedResult::None);
        EXPECT_DOUBLE_EQ(session().TrackLength, 1.5);
    }
}

// The names, track type and length are stored before the letter is needed, so they stay although
// the message fails. Elapsed time at 0 shows that the clock was not reached.
TEST_F(SecondHeartbeatTest, MissingFlagLetterFailsAfterTheNames)
{
    x.Field[11] = "";
    x.Field[7] = "I";
    EXPECT_EQ(Feed(x), FeedResult::NoMessage);
    EXPECT_EQ(session().EventName, "Indy 500");
    EXPECT_TRUE(feed.Model.TrackModel.Oval);
    EXPECT_DOUBLE_EQ(session().TrackLength, 2.5);
    EXPECT_EQ(session().TrackStatus, "");
    EXPECT_DOUBLE_EQ(session().ElapsedSeconds, 0);
}

// The time of the flag shown stays at 1 and the other two come from fields 8 to 10. K and W have
// no time of their own, so the three are replaced.
TEST_F(SecondHeartbeatTest, FlagTimesTable)
{
    struct Case
    {
        const char* letter;
        double green, yellow, red;
    };
    // Before each message the three times are 1 second.
    const Case cases[] = {{"G", 1, 20, 5}, {"Y", 60, 1, 5}, {"R", 60, 20, 1}, {"K", 60, 20, 5}, {"W", 60, 20, 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.letter);
        session().GreenTime = session().YellowTime = session().RedTime = 1;
        x.Field[11] = c.letter;
        Feed(x);
        EXPECT_DOUBLE_EQ(session().GreenTime, c.green);
        EXPECT_DOUBLE_EQ(session().YellowTime, c.yellow);
        EXPECT_DOUBLE_EQ(session().RedTime, c.red);
    }
}

TEST_F(SecondHeartbeatTest, CheckeredFinishesOnlyAfterTheCheckeredStatus)
{
    // A filled field 22 would supply the state itself, so it is emptied to let the flag letter
    // decide.
    x.Field[22] = "";
    x.Field[11] = "C";
    session().TrackStatus = QStringLiteral("G");
    HeartbeatSecondsAgo(1); // keep the track status as it is
    Feed(x);
    EXPECT_EQ(session().SessionState, "Waiting to Begin");
    // C alone is not enough: the track status has to read Checkered already, and the fresh
    // heartbeat stops the line from overwriting it.
    session().TrackStatus = QStringLiteral("Checkered");
    Feed(x);
    EXPECT_EQ(session().SessionState, "FINISHED");
}

// The main heartbeat keeps the flag while its switch is on, it is recent and the clock text is not
// 0:00:00; each later case breaks one of these. The ages 1 s and 6 s lie on either side of the
// limit, whose exact value is not fixed here.
TEST_F(SecondHeartbeatTest, GovernanceOfTheFlagTable)
{
    struct Case
    {
        const char* name;
        bool heartbeatSwitch;
        double heartbeatAge; // seconds; negative: no heartbeat yet
        const char* clockText;
        bool xGoverns;
    };
    const Case cases[] = {
        {"current heartbeat", true, 1, "15:59:59", false},      {"heartbeat 6 s old", true, 6, "15:59:59", true},
        {"heartbeat switched off", false, 1, "15:59:59", true}, {"clock never set", true, 1, "0:00:00", true},
        {"no heartbeat yet", true, -1, "15:59:59", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        feed.Rig.Switches[SwitchHeartbeat] = c.heartbeatSwitch;
        session().TrackStatus = QStringLiteral("Y");
        feed.Rig.LastHeartbeatTime = c.heartbeatAge < 0 ? 0 : feed.Now - c.heartbeatAge / 86400.0;
        session().TimeOfDayText = QLatin1String(c.clockText);
        x.Field[12] = std::string("0"); // no flag change
        Feed(x);
        EXPECT_EQ(session().TrackStatus, c.xGoverns ? "G" : "Y");
    }
}

// Without the setting a fresh main heartbeat keeps the line's clock out, so 5 s and 15:59:59 stay.
// With it the clock fields are taken, but the C8 in field 14 still does not count as laps.
TEST_F(SecondHeartbeatTest, ClockComesFromHereOnlyWithTheSettingWhileTheMainHeartbeatRuns)
{
    x.UseOlderLayout(FeedNow, "258", "");
    x.Field[14] = "C8";
    HeartbeatSecondsAgo(1);
    session().RemainingSeconds = 5;
    Feed(x);
    EXPECT_DOUBLE_EQ(session().RemainingSeconds, 5);
    EXPECT_EQ(session().TimeOfDayText, "15:59:59");

    feed.Rig.useQuentaXTimes = true;
    Feed(x);
    EXPECT_DOUBLE_EQ(session().RemainingSeconds, 3600);
    EXPECT_EQ(session().TimeOfDayText, "16:00:00");
    EXPECT_DOUBLE_EQ(session().ElapsedSeconds, 600);
    // The lap counters, series and run type stay with the main heartbeat.
    EXPECT_EQ(session().TotalLaps, 0);
    EXPECT_EQ(session().Series, "Series");
    EXPECT_EQ(session().RunType, "");
}

TEST_F(SecondHeartbeatTest, NewerLayoutTakesTimeOfDayFrom16AndElapsedFrom17)
{
    // Read as in the older layout, this would land in StartTimeOfDay, which has to stay 0.
    x.Field[17] = "12C"; // 300
    Feed(x);
    EXPECT_DOUBLE_EQ(session().ElapsedSeconds, 300);
    EXPECT_EQ(session().TimeOfDayText, "16:00:00");
    EXPECT_EQ(session().StartTimeOfDay, 0);
    EXPECT_EQ(session().CurrentLap, 10);
}

TEST_F(SecondHeartbeatTest, OlderLayoutTakesTimeOfDayFrom15ElapsedFrom16AndStartFrom17)
{
    session().StartDate = 45438;
    // With the main heartbeat silent both the clock and the counters take these fields; the start
    // time of day is still field 17 as sent.
    x.UseOlderLayout("66535C8A", "C8", "36EE80"); // 16:00:10, 200 s, 1 hour
    // Field 18 would win over field 14, so it is emptied; 32 then gives 50 laps.
    x.Field[18] = "";
    x.Field[14] = "32";
    Feed(x);
    EXPECT_EQ(session().TimeOfDayMs, (57600 + 10) * 1000);
    EXPECT_EQ(session().TimeOfDayText, "16:00:10");
    EXPECT_DOUBLE_EQ(session().ElapsedSeconds, 200);
    EXPECT_EQ(session().StartTimeOfDay, 3600000);
    // The start is the date plus its time of day: 3 600 000 ms is 1/24 of a day.
    EXPECT_DOUBLE_EQ(session().StartDateTime, 45438 + 1.0 / 24);
    EXPECT_EQ(session().TotalLaps, 50);
    EXPECT_EQ(session().CurrentLap, 0);
}

// One is added to the leader's laps, which would overflow at INT32_MAX, so the value is held
// there.
TEST_F(SecondHeartbeatTest, LeaderLapsAtTheLimitStayAtTheLimit)
{
    x.Field[19] = "7FFFFFFF";
    Feed(x);
    EXPECT_EQ(session().CurrentLap, INT32_MAX);
}

// Field 18 wins when filled: 64 is 100, against 200 in field 14. Zero and empty both leave the
// earlier 7.
TEST_F(SecondHeartbeatTest, TotalLapsTable)
{
    struct Case
    {
        const char* field14;
        const char* field18;
        int32_t totalLaps;
    };
    const Case cases[] = {{"C8", "", 200}, {"C8", "64", 100}, {"0", "", 7}, {"", "", 7}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.field14) + "/" + c.field18);
        session().TotalLaps = 7;
        x.Field[14] = c.field14;
        x.Field[18] = c.field18;
        Feed(x);
        EXPECT_EQ(session().TotalLaps, c.totalLaps);
    }
}

// The same text means another number under this version: 10 laps give lap 11, where a hexadecimal
// 10 would give 17. The time 1716739200 is 66535C80 in decimal.
TEST_F(SecondHeartbeatTest, NumbersAreDecimalFromProtocol153)
{
    feed.Rig.ProtocolVersion = "1.5.3";
    x.Field[13] = "3600";
    x.Field[17] = "600";
    x.Field[18] = "200";
    x.Field[16] = "1716739200";
    x.Field[19] = "10";
    Feed(x);
    EXPECT_DOUBLE_EQ(session().RemainingSeconds, 3600);
    EXPECT_DOUBLE_EQ(session().ElapsedSeconds, 600);
    EXPECT_EQ(session().TotalLaps, 200);
    EXPECT_EQ(session().CurrentLap, 11);
    EXPECT_EQ(session().TimeOfDayText, "16:00:00");
}

// Names are trimmed, blank ones skipped, and an underscore follows each, the last too. This
// happens while the series still reads Series, so the joined name stays when a class is removed
// later.
TEST_F(SecondHeartbeatTest, SeriesIsJoinedFromTheClassNames)
{
    for (const char* name : {"GT", " PRO ", "  ", "AM"}) {
        TClassLeader leader;
        leader.ClassName = QLatin1String(name);
        feed.Model.ClassTable.append(leader);
    }
    x.Field[20] = "";
    Feed(x);
    EXPECT_EQ(session().Series, "GT_PRO_AM_");

    // Once named, the series stays.
    feed.Model.ClassTable.removeLast();
    Feed(x);
    EXPECT_EQ(session().Series, "GT_PRO_AM_");
}

TEST_F(SecondHeartbeatTest, SeriesStaysSeriesWithoutNamedClasses)
{
    TClassLeader blank;
    feed.Model.ClassTable.append(blank);
    x.Field[20] = "";
    Feed(x);
    EXPECT_EQ(session().Series, "Series");
}

// A filled field 24 takes the place of the text made from field 16, which would read 16:00:00. Its
// spaces are trimmed too.
TEST_F(SecondHeartbeatTest, ClockTextLosesItsHundredths)
{
    x.Field[24] = " 16:00:05.00 ";
    Feed(x);
    EXPECT_EQ(session().TimeOfDayText, "16:00:05");
}

// The main clock is 5 hours ahead, so 5 is stored and added to the text: 16:00 becomes 21:00.
// Moving the main clock to 2 hours behind no longer changes it.
TEST_F(SecondHeartbeatTest, HourOffsetToTheMainClockIsLearntOnce)
{
    session().TimeOfDay = UnixSecondsToDateTime(FeedSession::StartUnixSeconds + 5 * 3600);
    x.UseOlderLayout(FeedNow, "C8", "");
    Feed(x);
    EXPECT_EQ(session().FeedClockOffset, 5);
    EXPECT_EQ(session().TimeOfDayText, "21:00:00");

    session().TimeOfDay = UnixSecondsToDateTime(FeedSession::StartUnixSeconds - 2 * 3600);
    Feed(x);
    EXPECT_EQ(session().FeedClockOffset, 5);
}

// 29 minutes round to no hours, so the text shows the line's own time and not 16:29.
TEST_F(SecondHeartbeatTest, ClocksWithinHalfAnHourNeedNoOffset)
{
    session().TimeOfDay = UnixSecondsToDateTime(FeedSession::StartUnixSeconds + 29 * 60);
    x.UseOlderLayout(FeedNow, "C8", "");
    Feed(x);
    EXPECT_EQ(session().FeedClockOffset, 0);
    EXPECT_EQ(session().TimeOfDayText, "16:00:00");
}

// A new time in field 12 marks a change. It takes the green time from field 8 although G is shown,
// 10 becoming 60, and adds a period when the flag differs from that of the newest one.
TEST_F(SecondHeartbeatTest, FlagChangeOpensAPeriodAndWritesItsRow)
{
    session().GreenTime = 10;
    x.Field[12] = "38D8BC"; // 3725.5 s
    EXPECT_EQ(Feed(x), FeedResult::Announcement);
    EXPECT_EQ(feed.Model.StatusLine, "FLAG -> G flag at ElapsedTime: 01:02:05.500");
    EXPECT_DOUBLE_EQ(session().LastFlagChangeElapsed, 3725.5);
    EXPECT_DOUBLE_EQ(session().GreenTime, 60);
    ASSERT_EQ(feed.Model.FlagHistory.size(), 1);
    EXPECT_EQ(feed.Model.FlagHistory[0].TrackStatus, "G");
    EXPECT_EQ(feed.Model.FlagHistory[0].Elapsed, 3725500);
    EXPECT_EQ(feed.Model.FlagHistory[0].GreenTime, 60000);
    EXPECT_EQ(feed.Model.FlagHistory[0].YellowTime, 20000);
    QList<QVariantMap> written = rows();
    ASSERT_EQ(written.size(), 1);
    EXPECT_EQ(written[0]["TrackStatus"], "G");
    EXPECT_EQ(written[0]["GreenTime"].toInt(), 60000);
    EXPECT_DOUBLE_EQ(written[0]["ElapsedTime"].toDouble(), 3725500);
    // TOD holds the seconds since the change before: 3725.5 - 0 here, then 3840 - 3725.5 = 114.5
    // below.
    EXPECT_DOUBLE_EQ(written[0]["TOD"].toDouble(), 3725.5);

    // The same change again is no change.
    EXPECT_EQ(Feed(x), FeedResult::None);
    EXPECT_EQ(feed.Model.FlagHistory.size(), 1);

    // A later change that keeps green edits the period's row.
    x.Field[12] = "3A9800"; // 3840 s
    EXPECT_EQ(Feed(x), FeedResult::Announcement);
    EXPECT_EQ(feed.Model.FlagHistory.size(), 1);
    EXPECT_EQ(feed.Model.FlagHistory[0].Elapsed, 3840000);
    written = rows();
    ASSERT_EQ(written.size(), 1);
    EXPECT_DOUBLE_EQ(written[0]["ElapsedTime"].toDouble(), 3840000);
    EXPECT_DOUBLE_EQ(written[0]["TOD"].toDouble(), 3840 - 3725.5);

    // Yellow opens the next period.
    x.Field[11] = "Y";
    x.Field[12] = "3D0900"; // 4000 s
    EXPECT_EQ(Feed(x), FeedResult::Announcement);
    EXPECT_EQ(feed.Model.StatusLine, "FLAG -> Y flag at ElapsedTime: 01:06:40.000");
    ASSERT_EQ(feed.Model.FlagHistory.size(), 2);
    EXPECT_EQ(feed.Model.FlagHistory[1].TrackStatus, "Y");
    EXPECT_EQ(rows().size(), 2);
}

// The period gets the Y of the main heartbeat, not the G of the line. Field 12 still reports the
// change, since 1 s is later than the last one at 0.
TEST_F(SecondHeartbeatTest, FlagChangeUnderTheMainHeartbeatFollowsItsTrackStatus)
{
    HeartbeatSecondsAgo(1);
    session().TrackStatus = QStringLiteral("Y");
    x.Field[12] = "3E8";
    EXPECT_EQ(Feed(x), FeedResult::Announcement);
    EXPECT_EQ(session().TrackStatus, "Y");
    ASSERT_EQ(feed.Model.FlagHistory.size(), 1);
    EXPECT_EQ(feed.Model.FlagHistory[0].TrackStatus, "Y");
    EXPECT_DOUBLE_EQ(session().GreenTime, 0); // the green time is the main heartbeat's
}

// Two failures end differently. A bad flag time fails the message, though the letter in field 11
// was already applied. A bad remaining time ends it as None: the flag times stay, but the total
// laps are not taken.
TEST_F(SecondHeartbeatTest, UnreadableNumberEndsTheMessageWhereItStands)
{
    session().RemainingSeconds = 9;
    x.Field[9] = "late";
    EXPECT_EQ(Feed(x), FeedResult::NoMessage);
    EXPECT_EQ(session().TrackStatus, "G");
    EXPECT_DOUBLE_EQ(session().RemainingSeconds, 9);
    EXPECT_TRUE(feed.Model.StatusLine.contains(QStringLiteral("Bad $X")));

    x.Field[9] = "14";
    x.Field[13] = "soon";
    EXPECT_EQ(Feed(x), FeedResult::None);
    EXPECT_DOUBLE_EQ(session().YellowTime, 20);
    EXPECT_DOUBLE_EQ(session().RemainingSeconds, 9);
    EXPECT_EQ(session().TotalLaps, 0);
}

TEST_F(SecondHeartbeatTest, ClosedTableGetsNoRowButTheChangeIsKept)
{
    feed.Database.FlagTimesTable->close();
    x.Field[12] = "3E8";
    EXPECT_EQ(Feed(x), FeedResult::Announcement);
    EXPECT_EQ(feed.Model.FlagHistory.size(), 1);
    // Reopened to read it: the row was dropped at the change, not held back until the table opens.
    feed.Database.FlagTimesTable->open();
    EXPECT_TRUE(rows().isEmpty());
}

} // namespace
