/*
 * Builds $H feed lines as text, feeds them through a FeedSession and checks what they leave in the
 * session model, the flag history and the database rows. A Heartbeat holds the fields as hex or
 * plain text. The fixture sends its line to the decoder and gives access to the live session, so a
 * test can preset values before a line and read them after it. Order matters within a test, since
 * status, elapsed time, totals and leader carry over from one heartbeat to the next. Flag periods
 * and lap counts also need a race run type, which StartRace sets along with a leader.
 */
#include <gtest/gtest.h>

#include "feed/feedresult.h"
#include "model/competitorregistry.h"
#include "sessiondb/sessioninforows.h"
#include "shared/timetext.h"
#include "support/feedsession.h"

#include <QCoreApplication>
#include <QStringList>

#include <optional>
#include <string>

namespace {

std::string HexText(int64_t value)
{
    // The feed's numbers are upper-case hex without a prefix, so 20 becomes "14".
    return QString::number(value, 16).toUpper().toStdString();
}

// Milliseconds of a number of seconds as the feed writes them.
std::string Ms(double seconds)
{
    // The cast drops any part of a millisecond. 1200 seconds become 1200000 and then "124F80".
    return HexText(static_cast<int64_t>(seconds * 1000));
}

// A $H line: fields 1 to 8 (field 8 only when given).
struct Heartbeat
{
    std::string Flag = "1";
    std::string Code = "R1";
    std::string Status = "G";
    std::string Time = HexText(FeedSession::StartUnixSeconds);
    std::string Elapsed = "0";
    // FFFF stands for no lap count: the decoder then shows 0 laps to go and leaves the total as it
    // was.
    std::string Laps = "FFFF";
    // An absent field 8 and a field 8 of "0" are different cases to the decoder, hence an optional
    // and not an empty string.
    std::optional<std::string> Remaining;

    std::string Line() const
    {
        std::string line = "$H|0|" + Flag + "|" + Code + "|" + Status + "|" + Time + "|" + Elapsed + "|" + Laps;
        if (Remaining)
            line += "|" + *Remaining;
        return line;
    }
};

// Google Test builds a new fixture for each test, so the session starts fresh there. Cases looped
// inside one test share the same feed, which is why the tables preset the values they check before
// each line.
class HeartbeatTest : public ::testing::Test
{
protected:
    // A race whose running order is led by a car that has completed `leaderLaps` laps.
    void StartRace(int32_t leaderLaps = 0, int32_t leaderLapIndex = 0)
    {
        session().RunType = QStringLiteral("R");
        TCompetitorInfo leader;
        leader.Number = QStringLiteral("7");
        leader.CurrentLapIndex = leaderLapIndex;
        feed.Model.CompetitorList = {leader};
        // Place 0 of the running order is a filler and the leader stands at place 1. The first
        // number of an entry is the index in the competitor list, the second the laps completed.
        feed.Model.MainOrder = {TScoreboard{}, TScoreboard{0, leaderLaps}};
    }

    // Needs StartRace first, because it writes to place 1 of the running order.
    void SetLeaderLaps(int32_t laps) { feed.Model.MainOrder[1].Value = laps; }

    int32_t Feed(const Heartbeat& heartbeat) { return feed.Feed(heartbeat.Line()); }

    TSessionInfo& session() { return feed.Model.CurrentSession; }

    FeedSession feed;
};

TEST_F(HeartbeatTest, SetsTheClockTextsAndRecordsTheHeartbeat)
{
    Heartbeat hb;
    hb.Elapsed = Ms(3725);
    EXPECT_EQ(Feed(hb), FeedResult::None);
    // 57600 seconds are 16 hours after midnight, the same moment as the text below.
    EXPECT_EQ(session().TimeOfDayMs, 57600 * 1000);
    EXPECT_EQ(session().TimeOfDayText, "16:00:00");
    EXPECT_DOUBLE_EQ(session().TimeOfDay, UnixSecondsToDateTime(FeedSession::StartUnixSeconds));
    EXPECT_EQ(session().StartDate, 45438); // 2024-05-26
    EXPECT_DOUBLE_EQ(session().ElapsedSeconds, 3725);
    EXPECT_EQ(session().ElapsedText, "1:02:05");
    EXPECT_EQ(session().SessionState, "In Progress");
    EXPECT_EQ(session().TrackStatus, "G");
    EXPECT_EQ(session().SessionCode, "R1");
    EXPECT_EQ(session().FlagNumber, 1);
    EXPECT_TRUE(feed.Rig.ZorvikSeen);
    EXPECT_DOUBLE_EQ(feed.Rig.LastHeartbeatTime, feed.Now);
}

TEST_F(HeartbeatTest, ClockTextAddsTheHourOffsetAndTheSessionDateIsSetOnce)
{
    session().TimeOfDayOffsetHours = -5;
    Heartbeat hb;
    Feed(hb);
    // 16:00:00 with an offset of -5 hours.
    EXPECT_EQ(session().TimeOfDayText, "11:00:00");

    // One day and 61 seconds later: the clock text moves on to 11:01:01, while the start date must
    // stay that of the first heartbeat.
    hb.Time = HexText(FeedSession::StartUnixSeconds + 86400 + 61);
    Feed(hb);
    EXPECT_EQ(session().TimeOfDayText, "11:01:01");
    EXPECT_EQ(session().StartDate, 45438);
}

// Without a time nothing of the line is applied, not even the status that follows it, and the
// heartbeat is not recorded as received. The result is still None, so this is no decoding error.
TEST_F(HeartbeatTest, EmptyTimeFieldIgnoresTheHeartbeat)
{
    Heartbeat hb;
    hb.Time = "";
    EXPECT_EQ(Feed(hb), FeedResult::None);
    EXPECT_EQ(session().TrackStatus, "");
    EXPECT_EQ(session().TimeOfDayText, "");
    EXPECT_FALSE(feed.Rig.ZorvikSeen);
    EXPECT_EQ(feed.Rig.LastHeartbeatTime, 0);
}

// The count is hex: "14" is 20 and "28" is 40. A count above the known total raises the total to
// that count, 30 to 40, without adding the leader's 10 laps. A smaller count leaves the total at
// 30. FFFF, zero and an empty field give 0 laps to go and do not touch the total.
TEST_F(HeartbeatTest, RaceLapsToGoTable)
{
    struct Case
    {
        const char* laps;
        int32_t lapsToGo;
        int32_t totalLaps;
    };
    // TotalLaps starts at 30 in every case.
    const Case cases[] = {
        {"FFFF", 0, 30}, {"0", 0, 30}, {"", 0, 30}, {"14", 20, 30}, {"28", 40, 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.laps);
        StartRace(10);
        // Set again for each case, since the raise to 40 would otherwise stay in the session.
        session().TotalLaps = 30;
        Heartbeat hb;
        hb.Laps = c.laps;
        Feed(hb);
        EXPECT_EQ(session().LapsToGo, c.lapsToGo);
        EXPECT_EQ(session().TotalLaps, c.totalLaps);
    }
}

TEST_F(HeartbeatTest, ImplausibleTotalLapsAreResetAndLearntAgain)
{
    StartRace(1);
    Heartbeat hb;
    hb.Laps = "32"; // 50
    Feed(hb);
    EXPECT_EQ(session().TotalLaps, 50);

    hb.Laps = "1FFF"; // 8191
    Feed(hb);
    EXPECT_EQ(session().TotalLaps, 8191);

    // The leader's second lap is what makes 8191 implausible. The heartbeat that finds this sets
    // the total to 0 and still reports its own 49 laps to go.
    SetLeaderLaps(2);
    hb.Laps = "31"; // 49: with 2 laps done the total cannot be 8191
    Feed(hb);
    EXPECT_EQ(session().LapsToGo, 49);
    EXPECT_EQ(session().TotalLaps, 0);

    // The same line again: with the total now 0, its 49 is the larger number and is taken.
    Feed(hb);
    EXPECT_EQ(session().TotalLaps, 49);
}

// The upper bound of a plausible total is inclusive: with the same leader laps and count that
// reset 8191 above, 6000 stays.
TEST_F(HeartbeatTest, TotalLapsOfExactly6000AreKept)
{
    StartRace(2);
    session().TotalLaps = 6000;
    Heartbeat hb;
    hb.Laps = "31";
    Feed(hb);
    EXPECT_EQ(session().TotalLaps, 6000);
}

// In a practice run the lap count of 10 (hex A) does not replace the preset 5, and the change from
// green to yellow alters the track status without opening a flag period or writing a row.
TEST_F(HeartbeatTest, PracticeLeavesLapsAndFlagPeriodsAlone)
{
    session().RunType = QStringLiteral("P");
    session().LapsToGo = 5;
    Heartbeat hb;
    hb.Laps = "A";
    Feed(hb);
    hb.Status = "Y";
    Feed(hb);
    EXPECT_EQ(session().LapsToGo, 5);
    EXPECT_EQ(session().TrackStatus, "Y");
    EXPECT_TRUE(feed.Model.FlagHistory.isEmpty());
    EXPECT_TRUE(feed.Rows(QStringLiteral("FlagTimes")).isEmpty());
}

// The elapsed time freezes at the last value before the checkered flag: 999 seconds arrive with
// status C, but 100 remain.
TEST_F(HeartbeatTest, CheckeredStatusKeepsElapsedAndFinishes)
{
    Heartbeat hb;
    hb.Elapsed = Ms(100);
    Feed(hb);
    hb.Status = "C";
    hb.Elapsed = Ms(999);
    Feed(hb);
    EXPECT_DOUBLE_EQ(session().ElapsedSeconds, 100);
    EXPECT_EQ(session().SessionState, "FINISHED");
    EXPECT_EQ(session().TrackStatus, "C");
}

TEST_F(HeartbeatTest, SessionStateTable)
{
    const std::pair<const char*, const char*> cases[] = {
        {"R", "In Progress"},      {"K", "In Progress"},      {"W", "In Progress"},     {"Y", "In Progress"},
        {"F", "Waiting to Begin"}, {"U", "Waiting to Begin"}, {"", "Waiting to Begin"},
    };
    for (const auto& [status, state] : cases) {
        SCOPED_TRACE(status);
        // Put back before each case so that the state one status sets cannot carry into the next.
        session().SessionState = QStringLiteral("Waiting to Begin");
        Heartbeat hb;
        hb.Status = status;
        Feed(hb);
        EXPECT_EQ(session().SessionState, state);
        EXPECT_EQ(session().TrackStatus, status);
    }
}

// A heartbeat of another session than the filter's moves the time of day and puts a notice in the
// track status. Elapsed time, session code and the mark that a heartbeat was seen stay untouched.
TEST_F(HeartbeatTest, FilteredHeartbeatUpdatesOnlyTheClock)
{
    feed.Model.SessionFilter = QStringLiteral("R1");
    Heartbeat hb;
    hb.Code = "Q2";
    hb.Elapsed = Ms(50);
    EXPECT_EQ(Feed(hb), FeedResult::None);
    EXPECT_EQ(session().TrackStatus, "SESSION Q2 FILTERED");
    EXPECT_EQ(session().TimeOfDayText, "16:00:00");
    EXPECT_EQ(session().TimeOfDayMs, 57600 * 1000);
    EXPECT_DOUBLE_EQ(session().ElapsedSeconds, 0);
    EXPECT_EQ(session().ElapsedText, "");
    EXPECT_EQ(session().SessionCode, "");
    EXPECT_FALSE(feed.Rig.ZorvikSeen);

    hb.Code = "r1"; // compared in upper case; the filter keeps the session code as it is
    Feed(hb);
    EXPECT_EQ(session().TrackStatus, "G");
    EXPECT_DOUBLE_EQ(session().ElapsedSeconds, 50);
    EXPECT_EQ(session().SessionCode, "");
    EXPECT_TRUE(feed.Rig.ZorvikSeen);
}

// Without field 8 the remaining time is length minus elapsed, 3600 - 600 = 3000, and never below
// zero here. With field 8 above zero the length is learnt as elapsed plus remaining, 600 + 1200 =
// 1800. A zero in field 8 keeps the known length except under status F, where it becomes 0 + 600.
// Once the time is up with laps still to go, the length is dropped to 0, because the laps then
// decide the end.
TEST_F(HeartbeatTest, RemainingTimeTable)
{
    struct Case
    {
        const char* name;
        double length;    // SessionLength before
        double elapsed;   // field 6, seconds
        const char* laps; // field 7 (a race)
        std::optional<std::string> remaining;
        const char* status;
        double remainingSeconds;
        double sessionLength;
        const char* text;
    };
    const Case cases[] = {
        {"without field 8 from the known length", 3600, 600, "FFFF", std::nullopt, "G", 3000, 3600, "50:00"},
        {"without field 8 past the end with laps to go", 3600, 3700, "2", std::nullopt, "G", 0, 0, "0"},
        {"without field 8 past the end without laps", 3600, 3700, "FFFF", std::nullopt, "G", 0, 3600, "0"},
        {"field 8 sets the length", 0, 600, "FFFF", Ms(1200), "G", 1200, 1800, "20:00"},
        {"field 8 at zero keeps the length", 3600, 600, "FFFF", "0", "G", 0, 3600, "0"},
        {"field 8 at zero under F sets it", 3600, 600, "FFFF", "0", "F", 0, 600, "0"},
        {"field 8 negative shows zero", 3600, 600, "FFFF", "FFFFFC18", "G", -1, 3600, "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StartRace(1);
        // Both clock values are preset for each case, because the length learnt or dropped by one
        // case would change the result of the next.
        session().SessionLength = c.length;
        session().RemainingSeconds = 0;
        Heartbeat hb;
        hb.Elapsed = Ms(c.elapsed);
        hb.Laps = c.laps;
        hb.Remaining = c.remaining;
        hb.Status = c.status;
        Feed(hb);
        EXPECT_DOUBLE_EQ(session().RemainingSeconds, c.remainingSeconds);
        EXPECT_DOUBLE_EQ(session().SessionLength, c.sessionLength);
        EXPECT_EQ(session().TimeRemainingText, c.text);
    }
}

TEST_F(HeartbeatTest, SecondFamilyClockWinsWhileCurrent)
{
    feed.Rig.useQuentaXTimes = true;
    feed.Rig.QuentaSeen = true;
    // A current $X heartbeat takes precedence: the $H line must change neither the clock text nor
    // the 77 seconds. It still refreshes the remaining text from the stored value, which gives
    // 1:17.
    feed.Rig.LastXHeartbeatTime = feed.Now;
    session().TimeOfDayText = QStringLiteral("9:59:59");
    session().RemainingSeconds = 77;
    Heartbeat hb;
    hb.Remaining = Ms(1200);
    Feed(hb);
    EXPECT_EQ(session().TimeOfDayText, "9:59:59");
    EXPECT_DOUBLE_EQ(session().RemainingSeconds, 77);
    EXPECT_EQ(session().TimeRemainingText, "1:17");

    feed.Wait(6); // the last $X is now too old to govern the remaining time
    Feed(hb);
    // The two values fall back separately: after 6 seconds without $X the remaining time comes
    // from $H again, but the clock text is still left to the other family.
    EXPECT_EQ(session().TimeOfDayText, "9:59:59");
    EXPECT_DOUBLE_EQ(session().RemainingSeconds, 1200);
}

// The fields are applied in order, so a failure leaves the earlier ones in place: the time is set,
// the bad elapsed time stops the line and the status is never reached. The heartbeat still counts
// as received, which keeps the time of the last one up to date.
TEST_F(HeartbeatTest, UnreadableNumberFailsButRecordsTheHeartbeat)
{
    Heartbeat hb;
    hb.Elapsed = "12Z";
    EXPECT_EQ(Feed(hb), FeedResult::NoMessage);
    EXPECT_EQ(session().TimeOfDayText, "16:00:00"); // applied before the failure
    EXPECT_EQ(session().TrackStatus, "");           // not reached
    EXPECT_TRUE(feed.Rig.ZorvikSeen);
    EXPECT_DOUBLE_EQ(feed.Rig.LastHeartbeatTime, feed.Now);
    EXPECT_TRUE(feed.Model.StatusLine.contains(QStringLiteral("Bad $H")));
}

// Unlike a bad elapsed time, a bad flag number does not stop the line. The old number 4 stays and
// the later fields are applied.
TEST_F(HeartbeatTest, UnreadableFlagNumberIsIgnored)
{
    session().FlagNumber = 4;
    Heartbeat hb;
    hb.Flag = "x";
    EXPECT_EQ(Feed(hb), FeedResult::None);
    EXPECT_EQ(session().FlagNumber, 4);
    EXPECT_EQ(session().TrackStatus, "G");
}

TEST_F(HeartbeatTest, GreenToYellowStartsOneFlagPeriodAndRow)
{
    StartRace(3, 4);
    // The session keeps these times in seconds, while the flag period and its row hold
    // milliseconds. The quarter second shows that the fraction survives the conversion.
    session().GreenTime = 100.25;
    session().YellowTime = 20;
    session().GreenLaps = 12;
    session().NumYellows = 1;
    session().AverageSpeed = 150.5;
    Heartbeat hb;
    hb.Elapsed = Ms(100);
    Feed(hb);
    EXPECT_TRUE(feed.Model.FlagHistory.isEmpty()); // the first status is no change

    hb.Status = "Y";
    hb.Flag = "2";
    hb.Elapsed = Ms(130);
    Feed(hb);
    ASSERT_EQ(feed.Model.FlagHistory.size(), 1);
    const TFlagInfo& period = feed.Model.FlagHistory[0];
    EXPECT_EQ(period.FlagNumber, 2);
    EXPECT_EQ(period.TrackStatus, "Y");
    // The green period that ended (130 s from the start, the leader's 4 laps) is in the totals,
    // and the yellow that begins is counted.
    EXPECT_EQ(period.GreenTime, 230250);
    EXPECT_EQ(period.YellowTime, 20000);
    EXPECT_EQ(period.GreenLaps, 16);
    EXPECT_EQ(period.NumYellows, 2);
    EXPECT_EQ(period.LeaderLap, 4);
    EXPECT_EQ(period.Leader, "7");
    EXPECT_DOUBLE_EQ(period.AverageSpeed, 150.5);
    EXPECT_DOUBLE_EQ(session().LastFlagChangeElapsed, 130);
    EXPECT_EQ(session().LastFlag, "G");
    EXPECT_EQ(session().PitState, u'U');

    const QList<QVariantMap> rows = feed.Rows(QStringLiteral("FlagTimes"));
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0]["TrackStatus"], "Y");
    EXPECT_EQ(rows[0]["GreenTime"].toInt(), 230250);
    EXPECT_EQ(rows[0]["GreenLaps"].toInt(), 16);
    EXPECT_EQ(rows[0]["YellowTime"].toInt(), 20000);
    EXPECT_EQ(rows[0]["NumYellows"].toInt(), 2);
    EXPECT_EQ(rows[0]["LeaderLap"].toInt(), 4);
    EXPECT_EQ(rows[0]["Leader"], "7");
    EXPECT_DOUBLE_EQ(rows[0]["TOD"].toDouble(), UnixSecondsToDateTime(FeedSession::StartUnixSeconds));
    EXPECT_DOUBLE_EQ(rows[0]["AverageSpeed"].toDouble(), 150.5);
    EXPECT_DOUBLE_EQ(rows[0]["Duration"].toDouble(), 0); // the yellow has just begun

    // No change of status, so no new period: the existing row is updated with 140 - 130 = 10
    // seconds.
    hb.Elapsed = Ms(140);
    Feed(hb);
    EXPECT_EQ(feed.Model.FlagHistory.size(), 1);
    const QList<QVariantMap> later = feed.Rows(QStringLiteral("FlagTimes"));
    ASSERT_EQ(later.size(), 1);
    EXPECT_DOUBLE_EQ(later[0]["Duration"].toDouble(), 10); // the yellow so far
}

// Without flag messages the heartbeats keep the totals: each ended period's time and the leader's
// laps in it, the yellow periods and the changes of the running order's leader.
TEST_F(HeartbeatTest, HeartbeatsAloneKeepTheGreenAndYellowTotalsAndTheLeadChanges)
{
    StartRace(0, 0);
    TCompetitorInfo second;
    second.Number = QStringLiteral("12");
    feed.Model.CompetitorList.append(second);
    const struct
    {
        const char* status;
        double elapsed;
        int leaderLap;
        int leader; // index in the competitor list
    } beats[] = {{"G", 0, 0, 0},   {"G", 20, 1, 0},  {"G", 50, 2, 1}, {"Y", 100, 4, 1},
                 {"Y", 130, 5, 0}, {"G", 160, 6, 0}, {"Y", 250, 9, 1}};
    for (const auto& beat : beats) {
        // The leader's lap and the running order are set before the heartbeat is fed, since it
        // reads both to count laps and lead changes.
        feed.Model.CompetitorList[beat.leader].CurrentLapIndex = beat.leaderLap;
        feed.Model.MainOrder[1].CompetitorIndex = beat.leader;
        Heartbeat hb;
        hb.Status = beat.status;
        hb.Elapsed = Ms(beat.elapsed);
        Feed(hb);
    }
    const QList<QVariantMap> rows = feed.Rows(QStringLiteral("FlagTimes"));
    // The first green opens no row, so the three later changes give three rows. Yellow ran from
    // 100 to 160 while the leader went from lap 4 to 6: 60 seconds and 2 laps. The second green
    // adds 90 seconds and 3 laps, 100 + 90 and 4 + 3. The lead changes at 50, 130 and 250, the
    // last one already counted in the row that its own heartbeat opens.
    ASSERT_EQ(rows.size(), 3);
    QStringList seen;
    for (const QVariantMap& row : rows)
        seen << QStringLiteral("%1 green %2/%3 yellow %4/%5 yellows %6 leads %7 leader %8")
                    .arg(row["TrackStatus"].toString())
                    .arg(row["GreenTime"].toInt() / 1000)
                    .arg(row["GreenLaps"].toInt())
                    .arg(row["YellowTime"].toInt() / 1000)
                    .arg(row["YellowLaps"].toInt())
                    .arg(row["NumYellows"].toInt())
                    .arg(row["LeadChanges"].toInt())
                    .arg(row["Leader"].toString());
    EXPECT_EQ(seen, QStringList({"Y green 100/4 yellow 0/0 yellows 1 leads 1 leader 12",
                                 "G green 100/4 yellow 60/2 yellows 1 leads 2 leader 7",
                                 "Y green 190/7 yellow 60/2 yellows 2 leads 3 leader 12"}));
}

// A race met in progress: the leader came with the feed's snapshot (56 laps completed, no lap
// index until its next lap). The green period seen from there counts the leader's laps in it, not
// every lap since the start, and its row holds the lap the leader was on: the leader of the running
// order, which is not the first car of the list.
TEST_F(HeartbeatTest, RaceMetInProgressCountsTheLeadersLapsFromTheLapItWasOn)
{
    StartRace(56, 0);
    TCompetitorInfo second;
    second.Number = QStringLiteral("12");
    second.Laps = 50;
    feed.Model.CompetitorList.prepend(second);
    // The prepended car shifts the leader to index 1 of the list, so the order must be written
    // anew.
    feed.Model.MainOrder = {TScoreboard{}, TScoreboard{1, 56}, TScoreboard{0, 50}};
    feed.Model.CompetitorList[1].Laps = 56;
    // With a status already known, the first green heartbeat is a change and opens a row. From an
    // empty status it would open none.
    session().TrackStatus = QStringLiteral("U");
    Heartbeat hb;
    hb.Status = "G";
    hb.Elapsed = Ms(8844);
    Feed(hb);
    feed.Model.CompetitorList[1].Laps = 57;
    feed.Model.CompetitorList[1].CurrentLapIndex = 58;
    hb.Status = "Y";
    hb.Elapsed = Ms(9036);
    Feed(hb);
    const QList<QVariantMap> rows = feed.Rows(QStringLiteral("FlagTimes"));
    ASSERT_EQ(rows.size(), 2);
    // No lap index yet, so the lap the leader is on is its completed laps plus one, 56 + 1.
    EXPECT_EQ(rows[0]["LeaderLap"].toInt(), 57);
    EXPECT_EQ(rows[1]["LeaderLap"].toInt(), 58);
    // From lap 57 to lap 58 is one lap, and 9036 - 8844 = 192 seconds. Neither the 56 laps nor the
    // 8844 seconds before the first heartbeat are counted.
    EXPECT_EQ(rows[1]["GreenLaps"].toInt(), 1);
    EXPECT_EQ(rows[1]["GreenTime"].toInt(), 192000);
    EXPECT_EQ(session().GreenLaps, 1);
}

// A new session whose first leader is another car than the one that led the session before: no
// lead change in the new session until its own leader changes.
TEST_F(HeartbeatTest, ANewSessionCountsNoLeadChangeFromTheLeaderOfTheSessionBefore)
{
    StartRace(3, 4);
    Heartbeat hb;
    hb.Elapsed = Ms(600);
    Feed(hb);
    hb.Elapsed = Ms(610);
    Feed(hb);
    ASSERT_EQ(session().LeadChanges, 0);

    // The next session, as the session reset and its run message leave it: another field, led by
    // car 12.
    ResetSessionInfo(feed.Model);
    session().SessionCode = QStringLiteral("R2");
    session().RunType = QStringLiteral("R");
    TCompetitorInfo first;
    first.Number = QStringLiteral("12");
    TCompetitorInfo second;
    second.Number = QStringLiteral("7");
    // The new leader has index 0 just as the old one had, but another car number.
    feed.Model.CompetitorList = {first, second};
    feed.Model.MainOrder = {TScoreboard{}, TScoreboard{0, 0}, TScoreboard{1, 0}};
    hb.Code = "R2";
    for (const int elapsed : {0, 10, 20}) {
        hb.Elapsed = Ms(elapsed);
        Feed(hb);
    }
    EXPECT_EQ(session().LeadChanges, 0);
    // Its own lead changes count.
    feed.Model.MainOrder = {TScoreboard{}, TScoreboard{1, 1}, TScoreboard{0, 1}};
    hb.Elapsed = Ms(90);
    Feed(hb);
    EXPECT_EQ(session().LeadChanges, 1);
}

TEST_F(HeartbeatTest, TheSessionsRowKeepsTheClockOfTheLastHeartbeat)
{
    SessionInfoRow row;
    row.SessionCode = QStringLiteral("R1");
    // The heartbeat updates a row that is already there, so the row must be written first.
    WriteSessionInfoRow(*feed.Database.SessionInfoTable, row);
    for (double elapsed : {100.0, 101.5}) {
        Heartbeat hb;
        hb.Elapsed = Ms(elapsed);
        // The feed's time has whole seconds, so 101.5 is sent as 101, while elapsed and remaining
        // keep their half second.
        hb.Time = HexText(FeedSession::StartUnixSeconds + int64_t(elapsed));
        hb.Remaining = Ms(3600 - elapsed);
        Feed(hb);
    }
    const QList<QVariantMap> rows = feed.Rows(QStringLiteral("SessionInfo"));
    ASSERT_EQ(rows.size(), 1);
    EXPECT_DOUBLE_EQ(rows[0]["ClockElapsed"].toDouble(), 101.5);
    EXPECT_DOUBLE_EQ(rows[0]["ClockRemaining"].toDouble(), 3498.5);
    EXPECT_DOUBLE_EQ(rows[0]["ClockTOD"].toDouble(), UnixSecondsToDateTime(FeedSession::StartUnixSeconds + 101));

    // A heartbeat of a session without a row adds none.
    Heartbeat other;
    other.Code = "R2";
    feed.Model.CurrentSession.SessionCode.clear();
    Feed(other);
    EXPECT_EQ(feed.Rows(QStringLiteral("SessionInfo")).size(), 1);
}

// Each row's Duration is the length of its own period: set when the next period begins, and kept
// up while the period runs.
TEST_F(HeartbeatTest, DurationIsTheLengthOfTheRowsOwnPeriod)
{
    StartRace();
    const std::pair<const char*, double> beats[] = {{"G", 10},  {"Y", 100}, {"Y", 120},
                                                    {"G", 160}, {"R", 175}, {"R", 200}};
    for (const auto& [status, elapsed] : beats) {
        Heartbeat hb;
        hb.Status = status;
        hb.Elapsed = Ms(elapsed);
        Feed(hb);
    }
    QStringList periods;
    for (const QVariantMap& row : feed.Rows(QStringLiteral("FlagTimes")))
        periods << row["TrackStatus"].toString() + QLatin1Char(' ') + QString::number(row["Duration"].toDouble());
    // The first green opens no row. Yellow lasts from 100 to 160 and green from 160 to 175, each
    // closed by the next change. Red is still running and has 200 - 175 = 25 seconds so far.
    EXPECT_EQ(periods, QStringList({"Y 60", "G 15", "R 25"}));
}

// The status changes from G to Y, but the newest period in the history is already a yellow one. It
// is taken as the same period, so neither the history nor the table grows.
TEST_F(HeartbeatTest, ReturnToAnEarlierStatusOpensNoPeriodWhenTheLastMatches)
{
    StartRace();
    feed.Model.FlagHistory.append(TFlagInfo{});
    feed.Model.FlagHistory.last().TrackStatus = QStringLiteral("Y");
    session().TrackStatus = QStringLiteral("G");
    Heartbeat hb;
    hb.Status = "Y";
    Feed(hb);
    EXPECT_EQ(feed.Model.FlagHistory.size(), 1);
    EXPECT_TRUE(feed.Rows(QStringLiteral("FlagTimes")).isEmpty());
}

// The pit lane is judged by the status held before the heartbeat, so it opens one heartbeat after
// the change to green.
TEST_F(HeartbeatTest, ClosedPitLaneOpensOnceTheStatusIsNoLongerYellow)
{
    StartRace();
    session().TrackStatus = QStringLiteral("Y");
    session().PitState = u'C';
    Heartbeat hb;
    hb.Status = "Y";
    Feed(hb);
    EXPECT_EQ(session().PitState, u'C');
    hb.Status = "G";
    Feed(hb);
    EXPECT_EQ(session().PitState, u'C'); // still yellow when this heartbeat came
    Feed(hb);
    EXPECT_EQ(session().PitState, u'U');
}

// The flag history in memory grows in both cases. Only the database rows depend on logging and on
// a database being there.
TEST_F(HeartbeatTest, NoRowsWithoutDatabaseOrWhileLoggingIsOff)
{
    StartRace();
    feed.Model.DatabaseLoggingEnabled = false;
    Heartbeat hb;
    Feed(hb);
    hb.Status = "Y";
    Feed(hb);
    EXPECT_EQ(feed.Model.FlagHistory.size(), 1);
    EXPECT_TRUE(feed.Rows(QStringLiteral("FlagTimes")).isEmpty());

    // A session without a database. Just the run type is set here, no leader or running order, and
    // the status change must still succeed.
    FeedSession bare(false);
    bare.Model.CurrentSession.RunType = QStringLiteral("R");
    bare.Feed(Heartbeat{}.Line());
    Heartbeat yellow;
    yellow.Status = "Y";
    EXPECT_EQ(bare.Feed(yellow.Line()), FeedResult::None);
    EXPECT_EQ(bare.Model.FlagHistory.size(), 1);
}

// Four days ahead is refused: the status does not change and the heartbeat is not recorded. The
// second refused line adds no notice. A matching heartbeat ends the episode, so the next refusal
// is announced again.
TEST_F(HeartbeatTest, FeedDatedAheadStopsHeartbeatsWithOneNoticePerEpisode)
{
    QStringList notices;
    feed.Rig.NoticeHandler = [&notices](const QString& text) { notices << text; };
    Heartbeat ahead;
    ahead.Time = HexText(FeedSession::StartUnixSeconds + 4 * 86400);
    ahead.Status = "Y";
    Feed(ahead);
    Feed(ahead);
    EXPECT_TRUE(notices.isEmpty()); // delivered later on the main thread, never inside the decoder
    QCoreApplication::processEvents();
    ASSERT_EQ(notices.size(), 1);
    // The dates are written in the short format of the system locale, so the expected text is
    // built the same way and holds on any machine.
    const QString expected =
        QStringLiteral("System Clock (%1) does not match data feed (%2), please check system clock.")
            .arg(QLocale::system().toString(QDate(2024, 5, 26), QLocale::ShortFormat),
                 QLocale::system().toString(QDate(2024, 5, 30), QLocale::ShortFormat));
    EXPECT_EQ(notices[0], expected);
    EXPECT_EQ(session().TrackStatus, "");
    EXPECT_FALSE(feed.Rig.ZorvikSeen);

    Feed(Heartbeat{}); // the clocks agree again: the episode ends
    EXPECT_EQ(session().TrackStatus, "G");
    Feed(ahead);
    QCoreApplication::processEvents();
    EXPECT_EQ(notices.size(), 2);
}

// The limit itself is accepted: three full days ahead pass, while the four days above do not.
TEST_F(HeartbeatTest, FeedThreeDaysAheadIsStillAccepted)
{
    Heartbeat hb;
    hb.Time = HexText(FeedSession::StartUnixSeconds + 3 * 86400);
    Feed(hb);
    EXPECT_EQ(session().TrackStatus, "G");
    EXPECT_FALSE(feed.Rig.ClockMismatch);
}

} // namespace
