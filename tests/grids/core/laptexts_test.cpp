/*
 * Checks the lap time texts: fast lap, difference to it, optimal and rolling lap, crossing times
 * and tow gaps. Each function gets the model, a car and a session. The tests change one input at a
 * time, with most weight on values that must give a blank or "N/A".
 */
#include <gtest/gtest.h>

#include "grids/core/laptexts.h"
#include "gridtimeunits.h"

namespace {

class LapTextsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        model.CurrentSession.TimeDivisor = 1;
        model.CurrentSession.TimeDigits = 3;
        model.ResultsDigits = 3;
        // The session handed to the functions is a copy, so what a test changes in it does not
        // reach model.CurrentSession.
        session = model.CurrentSession;
        session.TrackLength = 2.5;
    }

    RaceModel model;
    TSessionInfo session;
};

} // namespace

TEST_F(LapTextsTest, NoBestLapOfAnHourOrMore)
{
    TCompetitorInfo car;
    // Exactly one hour is already too long. The difference to the fast lap goes blank with it,
    // while the optimal lap does not depend on it.
    car.FastTime = 3600 * S;
    car.LastLapTime = 91234;
    car.BestSections.LapTime = 89500;
    EXPECT_EQ(FastTimeText(model, car, session), "");
    EXPECT_EQ(LastMinusFastText(model, car, session), "");
    EXPECT_EQ(OptimalLapText(model, car, session), "89.500");

    car.FastTime = 90 * S;
    EXPECT_EQ(FastTimeText(model, car, session), "90.000");
    EXPECT_EQ(LastMinusFastText(model, car, session), "1.234");
    model.ShowMinutes = true;
    // ShowMinutes changes the lap time to clock form but leaves the difference, 91.234 - 90, in
    // plain seconds.
    EXPECT_EQ(LastMinusFastText(model, car, session), "1.234");
    EXPECT_EQ(FastTimeText(model, car, session), "1:30.000");

    car.LastLapTime = 0;
    EXPECT_EQ(LastMinusFastText(model, car, session), "");
    car.FastTime = 0;
    EXPECT_EQ(FastTimeText(model, car, session), "");
    car.BestSections.LapTime = 0;
    EXPECT_EQ(OptimalLapText(model, car, session), "");
}

TEST_F(LapTextsTest, BestRollingLapAsTimeOrSpeed)
{
    TCompetitorInfo car;
    car.BestRollingLap.LapTime = 50 * S;
    EXPECT_EQ(BestRollingLapText(model, car, session, false), "50.000");
    EXPECT_EQ(BestRollingLapText(model, car, session, true), "180.000");
    session.Metric = true;
    // The 180 miles per hour become 180 * 1.609344 = 289.682 km/h.
    EXPECT_EQ(BestRollingLapText(model, car, session, true), "289.682");
    car.BestRollingLap.LapTime = 0;
    EXPECT_EQ(BestRollingLapText(model, car, session, true), "");
}

TEST_F(LapTextsTest, TimeOfDayAndElapsedTimeInClockForm)
{
    TCompetitorInfo car;
    car.ElapsedTime = 3600500;
    session.StartTimeOfDay = 13 * 3600 * S;
    session.TimeOfDayOffset = 0;
    EXPECT_EQ(CrossingTimeOfDayText(model, car, session), "14:00:00.500");

    car.ElapsedTime = 3725100;
    model.ShowMinutes = false;
    // 3725.1 s are 1 h, 2 min and 5.1 s. The clock form stays although ShowMinutes is off.
    EXPECT_EQ(CrossingElapsedText(model, car, session), "1:02:05.100");

    car.ElapsedTime = -1;
    EXPECT_EQ(CrossingElapsedText(model, car, session), "");
    EXPECT_EQ(CrossingTimeOfDayText(model, car, session), "");
}

TEST_F(LapTextsTest, TowMeasureOfTheFastAndLastLap)
{
    TCompetitorInfo car;
    car.LapTimes.resize(4);
    car.FastLap = 2;
    car.LapTimes[2].MinimumGap = 800;
    car.LapTimes[2].MinimumGapCar = QStringLiteral("7");
    car.Laps = 3;
    car.LapTimes[3].MinimumGap = 75500;
    car.LapTimes[3].MinimumGapCar = QStringLiteral("12");
    model.ShowMinutes = true;
    EXPECT_EQ(FastLapTowText(model, car, session, true), "0.800 [7]");
    EXPECT_EQ(FastLapTowText(model, car, session, false), "0.800");
    EXPECT_EQ(LastLapTowText(model, car, session, true), "75.500 [12]"); // never in clock form

    car.Laps = 4; // the last lap's record is not there yet
    EXPECT_EQ(LastLapTowText(model, car, session, true), "N/A");
    // The records end at index 3, so a fast lap numbered 9 has none either.
    car.FastLap = 9;
    EXPECT_EQ(FastLapTowText(model, car, session, false), "N/A");
}
