/*
 * Sets up small races 1,000 s in and checks which quiet cars UpdateCarVisibility turns to
 * "(Active)" and which it leaves alone. Car times are in milliseconds while the session clock is
 * in seconds, so a car's silence is 1,000,000 minus its last time. The silence allowed depends on
 * lap times, on the number of timing lines and on whether the car is still in the pit. Each test
 * fills a fresh model through the helpers, adjusts it where needed, runs the update and reads
 * statuses and stints back.
 */
#include <gtest/gtest.h>

#include "model/carvisibility.h"
#include "ordertestcars.h"

namespace {

// A car that completed `laps` laps, the last at `elapsed`, with a running stint from 0.
TCompetitorInfo RunningCar(const QString& number, int32_t laps, int64_t elapsed, int64_t lastLap)
{
    TCompetitorInfo car = RaceCar(number, laps, elapsed, lastLap);
    TStint stint;
    stint.StartTime = 0;
    stint.StartLap = 0;
    car.Stints = {stint};
    return car;
}

// A race 1,000 s in, with a track of `lines` timing lines and the option on.
void RaceAt1000s(RaceModel& model, const ArrayOfCompetitors& cars, int lines = 6)
{
    SetRaceSession(model);
    model.CurrentSession.ElapsedSeconds = 1000.0;
    model.TrackModel.TimeLines.resize(lines);
    model.HideInactive = true;
    model.CompetitorList = cars;
}

QStringList Statuses(const RaceModel& model)
{
    return FieldOf(model.CompetitorList, &TCompetitorInfo::Status);
}

} // namespace

TEST(CarVisibility, CarWithoutACrossingForThreeLapTimesBecomesInactiveAndItsStintEnds)
{
    RaceModel model;
    RaceAt1000s(model, {RunningCar("stopped", 5, 700000, 90000), RunningCar("running", 5, 800000, 90000),
                        RunningCar("slowfast", 5, 700000, 200000), RunningCar("inpit", 5, 100000, 90000)});
    model.CompetitorList[2].FastTime = 90000; // three fast laps since its last lap
    model.CompetitorList[3].Status = "In Pit";
    // "stopped" has been silent for 300 s, over its limit of 3 x 90 = 270 s; "running" only for
    // 200 s. "slowfast" would be allowed 3 x 200 = 600 s by its last lap, so its fast lap must set
    // the limit. "inpit" is silent for 900 s but is not "Active".
    UpdateCarVisibility(model);

    EXPECT_EQ(Statuses(model), (QStringList{"(Active)", "Active", "(Active)", "In Pit"}));
    ASSERT_FALSE(model.CompetitorList[0].Stints.isEmpty());
    ASSERT_FALSE(model.CompetitorList[1].Stints.isEmpty());
    ASSERT_FALSE(model.CompetitorList[3].Stints.isEmpty());
    const TStint& ended = model.CompetitorList[0].Stints.last();
    // The stint ends at the last crossing, not at the session clock, and on the lap after the 5
    // completed ones.
    EXPECT_EQ(ended.EndTime, 700000);
    EXPECT_EQ(ended.EndLap, 6);
    EXPECT_EQ(model.CompetitorList[1].Stints.last().EndTime, 0);
    EXPECT_EQ(model.CompetitorList[3].Stints.last().EndTime, 0);
}

TEST(CarVisibility, OnATrackOfTwoLinesOneAndAHalfLapsIsEnough)
{
    for (const int lines : {2, 3}) {
        RaceModel model;
        // 150 s of silence is over 1.5 x 90 = 135 s but under 3 x 90 = 270 s.
        RaceAt1000s(model, {RunningCar("1", 5, 850000, 90000)}, lines);
        UpdateCarVisibility(model);
        EXPECT_EQ(model.CompetitorList[0].Status, lines == 2 ? "(Active)" : "Active") << lines;
    }
}

TEST(CarVisibility, CarStillInThePitBecomesInactiveAfterALapOfTheLeader)
{
    RaceModel model;
    RaceAt1000s(model, {RunningCar("leader", 10, 990000, 90000), RunningCar("quiet", 5, 600000, 95000),
                        RunningCar("moving", 5, 600000, 95000)});
    model.CompetitorList[1].LastPitLap = 5;
    model.CompetitorList[1].Telemetry.LineElapsed = 905000; // 95 s without a line
    model.CompetitorList[1].Stints.last().EndTime = 600000; // its stint ended at the pit
    model.CompetitorList[2].LastPitLap = 5;
    // 85 s since a line is under the leader's 90 s lap. LastPitLap equal to Laps selects this
    // rule: counted from its last lap, the car would be 400 s silent, over 3 x 95 = 285 s.
    model.CompetitorList[2].Telemetry.LineElapsed = 915000;
    model.MainOrder = OrderOf({0, 1, 2});
    UpdateCarVisibility(model);
    EXPECT_EQ(Statuses(model), (QStringList{"Active", "(Active)", "Active"}));
    ASSERT_FALSE(model.CompetitorList[1].Stints.isEmpty());
    EXPECT_EQ(model.CompetitorList[1].Stints.last().EndTime, 600000);
}

TEST(CarVisibility, WithTheOptionOffNoStatusChanges)
{
    RaceModel model;
    RaceAt1000s(model, {RunningCar("stopped", 5, 100000, 90000)});
    model.HideInactive = false;
    UpdateCarVisibility(model);
    EXPECT_EQ(Statuses(model), (QStringList{"Active"}));
    ASSERT_FALSE(model.CompetitorList[0].Stints.isEmpty());
    EXPECT_EQ(model.CompetitorList[0].Stints.last().EndTime, 0);
}
