/*
 * Checks what a replay does after a feed line: look at the stop points, refresh, show progress,
 * restart the pace clock or wait. A table feeds in speed, time since the last pace, line kind and
 * buffer size as plain numbers, so nothing here depends on a real clock. A second test covers how
 * a heartbeat line is recognised, the condition that the table sets by hand.
 */
#include <gtest/gtest.h>

#include "feed/replay/replaypacing.h"

TEST(ReplayPacing, FollowsTheSpeedTable)
{
    struct Case
    {
        double speed;
        double seconds; // since the last pace
        bool heartbeatLine;
        size_t buffer;
        // A wait step is 10 ms. The seconds gone are taken from one second and the rest is divided
        // by the speed, then cut to whole steps: 0.045 s at speed 10 gives 0.955 / 10 = 95.5 ms,
        // so 9 steps.
        ReplayPaceStep expected;
        const char* what;
    };
    // Rows sit on and beside the limits, because the side an exact 50, 40 or 20 falls on decides
    // which rule applies.
    const Case cases[] = {
        // speed, seconds, $H, buffer, {checkStops, refresh, showProgress, restartPaceClock, waitSteps}
        {99, 4.9, false, 0, {false, false, false, false, 0}, "99 before 5 s: next line at once"},
        {99, 5.0, true, 40000, {false, false, false, false, 0}, "99 at exactly 5 s still at once"},
        {99, 5.1, false, 0, {true, false, true, true, 0}, "99 after 5 s: progress and stops, no refresh"},
        {50, 4.0, true, 0, {false, false, false, false, 0}, "50 exactly is in the 5-second row"},
        {50, 5.5, false, 0, {true, true, false, true, 0}, "50 after 5 s refreshes"},
        {75, 6.0, false, 0, {true, true, false, true, 0}, "75 after 5 s refreshes"},
        {40, 0.9, false, 0, {false, false, false, false, 0}, "40 exactly is in the 1-second row"},
        {40, 1.2, false, 0, {true, true, false, true, 0}, "40 after 1 s refreshes"},
        {49.9, 1.2, true, 0, {true, true, false, true, 0}, "below 50 still the 1-second row"},
        {39.9, 0.0, true, 0, {true, true, false, false, 0}, "below 40: refresh after every line"},
        {20.5, 0.0, false, 0, {true, true, false, false, 0}, "just above 20: refresh after every line"},
        {20, 0.0, true, 0, {true, false, false, false, 0}, "20 exactly: a heartbeat does not pace"},
        {20, 0.0, false, 32001, {true, false, false, true, 5}, "20 exactly: a full buffer paces"},
        {20, 0.0, false, 32000, {true, false, false, false, 0}, "a buffer of 32000 bytes does not pace"},
        {10, 0.0, true, 0, {true, false, false, true, 10}, "10: a heartbeat waits 100 ms"},
        {10, 0.045, true, 0, {true, false, false, true, 9}, "10: 45 ms gone, 95.5 ms left cut to 9 steps"},
        {1, 0.25, true, 0, {true, false, false, true, 75}, "1: 750 ms left"},
        {1, 1.5, true, 0, {true, false, false, true, 0}, "1: late, no wait but a new pace time"},
        {1, 0.0, false, 0, {true, false, false, false, 0}, "1: other lines do not pace"},
        {0.5, 0.0, true, 0, {true, false, false, true, 200}, "half speed: 2 s per heartbeat"},
        {0, 0.0, true, 0, {true, false, false, true, 100}, "speed 0 plays as 1"},
        {-2, 0.5, true, 0, {true, false, false, true, 50}, "a negative speed plays as 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ReplayPaceStep step = DecideReplayPace(c.speed, c.seconds, c.heartbeatLine, c.buffer);
        // Fields are compared one by one, so a failure names the field and the rest are still
        // checked.
        EXPECT_EQ(step.checkStops, c.expected.checkStops);
        EXPECT_EQ(step.refresh, c.expected.refresh);
        EXPECT_EQ(step.showProgress, c.expected.showProgress);
        EXPECT_EQ(step.restartPaceClock, c.expected.restartPaceClock);
        EXPECT_EQ(step.waitSteps, c.expected.waitSteps);
    }
}

TEST(ReplayPacing, AHeartbeatAnywhereInTheLinePaces)
{
    // The literal is split after \xA6 because a hex escape takes in every hex digit that follows,
    // so "\xA61" would be read as one character.
    EXPECT_TRUE(IsHeartbeatLine("$H\xA6"
                                "1\xA6"
                                "R1"));
    EXPECT_TRUE(IsHeartbeatLine("junk $H\xA6"
                                "1"));
    EXPECT_FALSE(IsHeartbeatLine("$C\xA6"
                                 "1"));
    EXPECT_FALSE(IsHeartbeatLine(""));
}
