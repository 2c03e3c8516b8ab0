/*
 * Checks how a replay's stop points are typed in, offered back as text and tested against the
 * session. An answer sets one of four points (lap, elapsed time, flag, time of day) and leaves the
 * others alone. The check then compares the points with the session's state, returns a message for
 * a point that was reached and clears it, so it does not stop the replay again. A point that is
 * not set holds -1, or an empty text for the flag.
 */
#include <gtest/gtest.h>

#include "feed/replay/replaystoppoints.h"
#include "model/sessionrecords.h"

TEST(ReplayStopPoints, TypedAnswersSetTheirStopPoint)
{
    struct Case
    {
        const char* answer;
        StopPointKind kind;
        ReplayStopPoints expected; // starting from lap 7, elapsed 100, flag "K", time of day 200
    };
    // Times are kept in whole seconds: 13:05:30 is 13 * 3600 + 5 * 60 + 30 = 47130, while two
    // parts are minutes and seconds, so 1:00 is 60. An answer that cannot be read still picks a
    // kind and sets that point to -1, dropping the old value.
    const Case cases[] = {
        {"TOD=1:00:00", StopPointKind::TimeOfDay, {7, 100, "K", 3600}},
        {" TOD= 13:05:30 ", StopPointKind::TimeOfDay, {7, 100, "K", 47130}},
        {"TOD=soon", StopPointKind::TimeOfDay, {7, 100, "K", -1}},
        {"1:00", StopPointKind::Elapsed, {7, 60, "K", 200}},
        {"0:00:02.500", StopPointKind::Elapsed, {7, 2, "K", 200}}, // the half to the even second
        {"0:00:03.500", StopPointKind::Elapsed, {7, 4, "K", 200}},
        {"1:xx", StopPointKind::Elapsed, {7, -1, "K", 200}},
        {"G", StopPointKind::Flag, {7, 100, "G", 200}},
        {"YELLOW", StopPointKind::Flag, {7, 100, "YELLOW", 200}},
        {"y", StopPointKind::Lap, {-1, 100, "K", 200}}, // lower case is no flag, and no lap either
        {"12", StopPointKind::Lap, {12, 100, "K", 200}},
        {" 12 ", StopPointKind::Lap, {12, 100, "K", 200}},
        {"", StopPointKind::Lap, {-1, 100, "K", 200}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        // Each row starts from fresh points with all four set, so a change to the wrong one shows
        // up.
        ReplayStopPoints points{7, 100, QStringLiteral("K"), 200};
        EXPECT_EQ(SetStopPoint(points, QString::fromUtf8(c.answer)), c.kind);
        EXPECT_EQ(points.StopLap, c.expected.StopLap);
        EXPECT_EQ(points.StopElapsed, c.expected.StopElapsed);
        EXPECT_EQ(points.StopFlag, c.expected.StopFlag);
        EXPECT_EQ(points.StopTimeOfDay, c.expected.StopTimeOfDay);
    }
}

TEST(ReplayStopPoints, OfferedTextReadsBackAsTheSameStopPoint)
{
    // Points are added without clearing the earlier ones, which pins the order of preference:
    // flag, then time of day, then elapsed time, then lap.
    ReplayStopPoints points;
    EXPECT_EQ(StopPointDefaultText(points), QString());
    points.StopLap = 12;
    EXPECT_EQ(StopPointDefaultText(points), QStringLiteral("12"));
    points.StopElapsed = 3600;
    EXPECT_EQ(StopPointDefaultText(points), QStringLiteral("01:00:00"));
    points.StopTimeOfDay = 47130;
    EXPECT_EQ(StopPointDefaultText(points), QStringLiteral("TOD=13:05:30"));

    // Taking the offered time of day as it is keeps it a time of day.
    ReplayStopPoints again;
    // Without the TOD= prefix the same text would be read as an elapsed time.
    EXPECT_EQ(SetStopPoint(again, StopPointDefaultText(points)), StopPointKind::TimeOfDay);
    EXPECT_EQ(again.StopTimeOfDay, 47130);
    EXPECT_EQ(again.StopElapsed, -1);

    points.StopFlag = QStringLiteral("Y");
    EXPECT_EQ(StopPointDefaultText(points), QStringLiteral("Y"));
}

TEST(ReplayStopPoints, OneStateReachingTwoPointsReportsBothAndClearsThem)
{
    TSessionInfo session;
    session.CurrentLap = 12;
    // Half a second past the stop: a point counts as reached once the time has passed it, and the
    // message names the stop time, not the current one.
    session.ElapsedSeconds = 3600.5;
    session.TrackStatus = QStringLiteral("G");
    session.TimeDivisor = 1;
    session.TimeOfDayMs = 10 * 3600 * 1000;
    ReplayStopPoints points{12, 3600, QString(), 11 * 3600};

    const QStringList messages = CheckStopPoints(points, session, QStringLiteral("0:00:00.250"), false);
    EXPECT_EQ(messages, (QStringList{QStringLiteral("Replay paused on Lap 12. 0:00:00.250."),
                                     QStringLiteral("Replay paused at 01:00:00. 0:00:00.250.")}));
    // The time of day stays set because the session is only at 10:00 and the stop is at 11:00.
    EXPECT_EQ(points, (ReplayStopPoints{-1, -1, QString(), 11 * 3600}));
}

TEST(ReplayStopPoints, TheJumpStopsAtTheFirstPointReached)
{
    TSessionInfo session;
    session.CurrentLap = 12;
    session.ElapsedSeconds = 4000;
    // Both the lap and the elapsed time are reached, but with the last argument true the check
    // ends at the lap and leaves 3600 in place for a later call.
    ReplayStopPoints points{12, 3600, QString(), -1};
    EXPECT_EQ(CheckStopPoints(points, session, QStringLiteral("T"), true),
              QStringList{QStringLiteral("Replay paused on Lap 12. T.")});
    EXPECT_EQ(points.StopElapsed, 3600);
}

TEST(ReplayStopPoints, FlagsMatchByFirstLetterOrWholeIgnoringCase)
{
    struct Case
    {
        const char* stop;
        const char* status;
        bool reached;
    };
    // A one-letter stop matches the first letter of the status, so Y stops at yellow. A longer
    // stop needs the whole word, so YELLOW does not stop at Y.
    const Case cases[] = {
        {"Y", "Y", true},       {"Y", "yellow", true}, {"YELLOW", "yellow", true},
        {"YELLOW", "Y", false}, {"GREEN", "G", false}, {"G", "", false},
        {"C", "COLD", true},    {"R", "G", false},     {"GREEN", "GREEN", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.stop) + " at " + c.status);
        TSessionInfo session;
        session.TrackStatus = QString::fromUtf8(c.status);
        ReplayStopPoints points;
        points.StopFlag = QString::fromUtf8(c.stop);
        const QStringList messages = CheckStopPoints(points, session, QStringLiteral("T"), false);
        EXPECT_EQ(messages.size(), c.reached ? 1 : 0);
        EXPECT_EQ(points.StopFlag.isEmpty(), c.reached);
    }
}

TEST(ReplayStopPoints, TimeOfDayCountsInTheSessionsTimeUnits)
{
    TSessionInfo session;
    session.TimeDivisor = 10;
    // The divisor gives the units per millisecond: 468,000,000 / (1000 * 10) = 46,800 s, which is
    // 13:00:00. A stop one second later is not reached, and an equal one is.
    session.TimeOfDayMs = int64_t(13) * 3600 * 1000 * 10; // 13:00:00 in 0.1 ms units
    ReplayStopPoints points;
    points.StopTimeOfDay = 13 * 3600 + 1;
    EXPECT_TRUE(CheckStopPoints(points, session, QStringLiteral("T"), false).isEmpty());
    points.StopTimeOfDay = 13 * 3600;
    EXPECT_EQ(CheckStopPoints(points, session, QStringLiteral("T"), false),
              QStringList{QStringLiteral("Replay paused at 13:00:00. T.")});
}

TEST(ReplayStopPoints, ATimeOfDayIsNotReachedBeforeTheFeedSetItsTimeUnits)
{
    // With a divisor of 0 the time of day cannot be turned into seconds, so the check must cope
    // with that and report nothing.
    TSessionInfo session; // TimeDivisor 0, TimeOfDayMs 0: nothing decoded yet
    ReplayStopPoints points;
    points.StopTimeOfDay = 3600;
    EXPECT_TRUE(CheckStopPoints(points, session, QStringLiteral("T"), false).isEmpty());
}

TEST(ReplayStopPoints, StopTimeTextShowsHoursMinutesSecondsAndMilliseconds)
{
    EXPECT_EQ(StopTimeText(0), QStringLiteral("0:00:00.000"));
    // 3723456 ms is 1 * 3600000 + 2 * 60000 + 3 * 1000 + 456. The hour has no leading zero here,
    // unlike in the offered text.
    EXPECT_EQ(StopTimeText(3723456), QStringLiteral("1:02:03.456"));
}
