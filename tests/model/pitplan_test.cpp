/*
 * Checks the refuelling plan that PlanCarPitLaps writes into a car's PlannedPitLaps. Tank times
 * economy over track length gives the laps on a tank, and the stops are counted back from the
 * final lap in steps of that size. The session or the car itself supplies the final lap, and
 * unusable figures leave the earlier plan in place. PlanAllPitLaps does the same for the cars of
 * the model's list.
 */
#include "model/pitplan.h"
#include "model/racemodel.h"

#include <gtest/gtest.h>

namespace {

struct PlanCase
{
    const char* what;
    double tank;    // gallons
    double economy; // miles per gallon
    double track;   // miles
    int totalLaps;
    int paceLaps;
    QList<int32_t> planned;
};

TEST(PitPlan, PlansRefuellingLapsBackFromTheFinish)
{
    // 20 gallons at 4 miles per gallon cover 80 miles, 40 laps of 2 miles: back from lap 100 that
    // gives 60 and 20. The fractional tank covers 24.05 laps, cut to 24: 200 - 24 = 176, and so on
    // down to 8.
    const PlanCase cases[] = {
        {"stops at 20 and 60", 20, 4, 2, 100, 2, {20, 60}},
        {"an exact number of tanks needs no last stop", 20, 4, 2, 118, 2, {38, 78}},
        {"a stop before lap 1 is left out", 20, 4, 2, 30, 20, {}},
        {"one tank is enough", 20, 4, 2, 38, 2, {}},
        {"a tank of half a lap gives no plan", 1, 1, 2, 100, 2, {}},
        {"fractional tank", 18.5, 3.25, 2.5, 200, 2, {8, 32, 56, 80, 104, 128, 152, 176}},
    };
    for (const PlanCase& c : cases) {
        RaceModel model;
        model.CurrentSession.TrackLength = c.track;
        model.CurrentSession.TotalLaps = c.totalLaps;
        model.CurrentSession.PaceLaps = c.paceLaps;
        TCompetitorInfo car;
        car.FuelCapacity = c.tank;
        car.GreenEconomy = c.economy;
        // A stale plan has to be replaced, also where the new one is empty.
        car.PlannedPitLaps = {999};
        PlanCarPitLaps(model, car);
        EXPECT_EQ(car.PlannedPitLaps, c.planned) << c.what;
    }
}

TEST(PitPlan, FinalLapComesFromTheCarTheTotalOrTheProjection)
{
    RaceModel model;
    model.CurrentSession.TrackLength = 2;
    model.CurrentSession.CurrentLap = 50;
    // The current lap is itself one of the projected laps: 50 + 51 - 1 = 100.
    model.CurrentSession.ProjectedLaps = 51; // final lap 100
    TCompetitorInfo car;
    car.FuelCapacity = 20;
    car.GreenEconomy = 4;
    car.Laps = 30;
    car.LapsToGo = 50;
    PlanCarPitLaps(model, car);
    EXPECT_EQ(car.PlannedPitLaps, QList<int32_t>({20, 60}));

    // 30 laps done plus 50 to go. One tank back from 80 is lap 40; the next step reaches 0, which
    // is no lap to stop on.
    model.UseIndividualMaxLaps = true; // final lap 80
    PlanCarPitLaps(model, car);
    EXPECT_EQ(car.PlannedPitLaps, QList<int32_t>({40}));
}

TEST(PitPlan, CarWithoutFuelDataOrTrackLengthKeepsItsPlan)
{
    const struct
    {
        double tank, economy, track;
    } cases[] = {{0, 4, 2}, {20, 0, 2}, {20, 4, 0}, {-1, 4, 2}};
    for (const auto& c : cases) {
        RaceModel model;
        model.CurrentSession.TrackLength = c.track;
        model.CurrentSession.TotalLaps = 100;
        TCompetitorInfo car;
        car.FuelCapacity = c.tank;
        car.GreenEconomy = c.economy;
        car.PlannedPitLaps = {12, 34};
        PlanCarPitLaps(model, car);
        EXPECT_EQ(car.PlannedPitLaps, QList<int32_t>({12, 34}));
    }
}

TEST(PitPlan, DamagedLapCountsMakeABoundedPlan)
{
    RaceModel model;
    model.CurrentSession.TrackLength = 2;
    model.UseIndividualMaxLaps = true;
    TCompetitorInfo car;
    car.FuelCapacity = 1;
    car.GreenEconomy = 2; // one lap on a tank
    // The sum with LapsToGo does not fit in 32 bits, and at one lap on a tank an unbounded plan
    // would run to billions of stops.
    car.Laps = 2147483647;
    car.LapsToGo = 2147483647;
    PlanCarPitLaps(model, car);
    EXPECT_LE(car.PlannedPitLaps.size(), 65535);
    for (const int32_t lap : car.PlannedPitLaps)
        EXPECT_GE(lap, 1);
}

TEST(PitPlan, AllCarsArePlannedInListOrder)
{
    RaceModel model;
    model.CurrentSession.TrackLength = 2;
    model.CurrentSession.TotalLaps = 100;
    TCompetitorInfo fuelled;
    fuelled.FuelCapacity = 20;
    fuelled.GreenEconomy = 4;
    TCompetitorInfo dry;
    model.CompetitorList = {fuelled, dry};
    PlanAllPitLaps(model);
    EXPECT_EQ(model.CompetitorList.at(0).PlannedPitLaps, QList<int32_t>({20, 60}));
    EXPECT_TRUE(model.CompetitorList.at(1).PlannedPitLaps.isEmpty());
}

} // namespace
