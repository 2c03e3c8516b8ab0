/*
 * Checks the texts that results cells show for times and speeds, and the lap speed and one-hour
 * arithmetic beside them. Times are whole numbers of units, where one second is 1000 times the
 * session's TimeDivisor, so a value and its session must be built with the same divisor. The model
 * supplies the display options, the session the divisor, digits and track length.
 */
#include <gtest/gtest.h>

#include "grids/core/resultstext.h"
#include "model/lapspeed.h"

namespace {

TSessionInfo Session(int32_t divisor = 1, int32_t digits = 3)
{
    TSessionInfo session;
    session.TimeDivisor = divisor;
    session.TimeDigits = digits;
    return session;
}

int64_t Units(double seconds, int32_t divisor = 1)
{
    // The cast cuts toward zero, so half a unit is added away from zero first. At divisor 10,
    // 83.4567 s becomes 834567 even if the product falls just below it, and -0.25 s becomes -2500.
    return static_cast<int64_t>(seconds * 1000.0 * divisor + (seconds < 0 ? -0.5 : 0.5));
}

struct TimeCase
{
    double seconds;
    const char* minutes; // "m:ss.nnn" checked
    const char* plain;   // unchecked
};

} // namespace

TEST(ResultsText, TimeTextInClockFormOrPlainSeconds)
{
    RaceModel model;
    model.ResultsDigits = 3;
    // Four session digits against three results digits: the smaller count wins, so 834567 units
    // round up to 83.457.
    const TSessionInfo session = Session(10, 4);
    const TimeCase cases[] = {
        {83.4567, "1:23.457", "83.457"},     {9.5, "9.500", "9.500"},         {-0.25, "-0.250", "-0.250"},
        {3725.1, "1:02:05.100", "3725.100"}, {-75.5, "-1:15.500", "-75.500"}, {12345.6789, "3:25:45.679", "12345.679"},
    };
    for (const TimeCase& c : cases) {
        const int64_t value = Units(c.seconds, 10);
        model.ShowMinutes = true;
        EXPECT_EQ(ResultsTimeText(model, value, session), QString::fromUtf8(c.minutes)) << c.seconds;
        model.ShowMinutes = false;
        EXPECT_EQ(ResultsTimeText(model, value, session), QString::fromUtf8(c.plain)) << c.seconds;
    }
}

TEST(ResultsText, TimeDecimalsAreTheSmallerOfSessionAndResultsDigits)
{
    RaceModel model;
    const int64_t value = Units(83.4567, 10);
    model.ResultsDigits = 4;
    EXPECT_EQ(ResultsTimeText(model, value, Session(10, 3)), "83.457");
    EXPECT_EQ(ResultsTimeText(model, value, Session(10, 4)), "83.4567");
    model.ResultsDigits = 1;
    EXPECT_EQ(ResultsTimeText(model, value, Session(10, 4)), "83.5");
    EXPECT_EQ(ResultsTimeDecimals(model, Session(10, 4)), 1);
    // A negative digit count gives no decimals at all.
    model.ResultsDigits = -2;
    EXPECT_EQ(ResultsTimeDecimals(model, Session(10, 4)), 0);
}

TEST(ResultsText, ClockTextIgnoresTheMinutesOption)
{
    RaceModel model;
    model.ResultsDigits = 3;
    model.ShowMinutes = false;
    EXPECT_EQ(ResultsClockText(model, Units(3725.1), Session()), "1:02:05.100");
    // The last argument replaces the model's three decimals: 45.6 rounds up to 46, 75.4 down to
    // 1:15.
    EXPECT_EQ(ResultsClockText(model, Units(45.6), Session(), 0), "46");
    EXPECT_EQ(ResultsClockText(model, Units(75.4), Session(), 0), "1:15");
}

TEST(ResultsText, SpeedOfLapsInMilesOrKilometresPerHour)
{
    RaceModel model;
    model.ResultsDigits = 3;
    TSessionInfo session = Session(10);
    session.TrackLength = 2.5;
    // 2.5 miles in 50 s is 2.5 * 3600 / 50 = 180 miles per hour.
    EXPECT_DOUBLE_EQ(LapSpeed(session, Units(50, 10)), 180.0);
    EXPECT_EQ(ResultsLapSpeedText(model, Units(50, 10), 1, session), "180.000");
    EXPECT_EQ(ResultsSpeedText(model, 180.0, session), "180.000");
    // The third argument counts laps: two laps in 100 s are as fast as one in 50 s.
    EXPECT_DOUBLE_EQ(LapSpeed(session, Units(100, 10), 2), 180.0);

    session.Metric = true;
    // 180 * 1.609344 = 289.68192, shown with three decimals. LapSpeedMph stays at 180 whatever
    // Metric says.
    EXPECT_EQ(ResultsLapSpeedText(model, Units(50, 10), 1, session), "289.682");
    EXPECT_EQ(ResultsSpeedText(model, 180.0, session), "289.682");
    EXPECT_DOUBLE_EQ(LapSpeedMph(session, Units(50, 10)), 180.0);

    model.ResultsDigits = 1;
    EXPECT_EQ(ResultsSpeedText(model, 180.0, session), "289.7");
    model.ResultsDigits = 6;
    // Six results digits still show three decimals, as many as the session's TimeDigits.
    EXPECT_EQ(ResultsSpeedText(model, 180.0, session), "289.682");
}

TEST(ResultsText, NoSpeedWithoutTrackLengthOrTime)
{
    TSessionInfo session = Session();
    // The track length still has its default here, so even a good time gives 0.
    EXPECT_EQ(LapSpeed(session, 50000), 0);
    session.TrackLength = 2.5;
    EXPECT_EQ(LapSpeed(session, 0), 0);
    EXPECT_EQ(LapSpeed(session, -5), 0);
    EXPECT_EQ(LapSpeed(session, 50000, 0), 0);
}

TEST(ResultsText, OneHourFollowsTheLiveTimeDivisor)
{
    RaceModel model;
    model.CurrentSession.TimeDivisor = 10;
    EXPECT_EQ(ResultsOneHour(model), 36000000);
    EXPECT_TRUE(IsTimeBelowOneHour(model, 35999999));
    EXPECT_FALSE(IsTimeBelowOneHour(model, 36000000));
    // Zero is refused although it is less than an hour.
    EXPECT_FALSE(IsTimeBelowOneHour(model, 0));
    // A divisor of 0 counts as 1, which leaves 3600 * 1000 units.
    model.CurrentSession.TimeDivisor = 0;
    EXPECT_EQ(ResultsOneHour(model), 3600000);
}
