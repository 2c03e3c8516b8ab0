#include "reports/pitfuel/core/racefuelplanner.h"
#include "support/racefuelinputs.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

RaceFuelInputs LapRace()
{
    RaceFuelInputs in;
    in.TrackLength = 2.5;
    in.Capacity = 18.5;
    in.GreenEconomy = 3.25;
    in.YellowEconomy = 7;
    in.TotalLaps = 100;
    in.PaceLaps = 2;
    return in;
}

TEST(RaceFuelPlanner, ALapRaceNeedsTheTanksOfItsLapsAndPaceLaps)
{
    const std::optional<RaceFuelPlan> plan = PlanRaceFuel(LapRace());
    ASSERT_TRUE(plan);
    EXPECT_EQ(plan->Case, RaceFuelCase::Laps);
    EXPECT_EQ(plan->RaceLaps, 100);
    EXPECT_NEAR(plan->Stops, (100 / 3.25 + 2 / 7.0) * 2.5 / 18.5 - 1, 1e-12);
    RaceFuelInputs none = LapRace();
    none.TotalLaps = 0;
    EXPECT_FALSE(PlanRaceFuel(none));
}

// With 10 of the 100 laps yellow, the 90 green laps burn at the green economy and the yellow laps
// and the 2 pace laps at the yellow one:
// (90 / 3.25 + 12 / 7) x 2.5 / 18.5 - 1 = 2.97386…, three stops. Pace laps at the green economy
// (3.018…), no pace laps (2.935…) or one green lap more (3.015…) would each give another figure.
TEST(RaceFuelPlanner, StopsWithYellowBurnTheYellowAndPaceLapsAtTheYellowEconomy)
{
    RaceFuelInputs in = LapRace();
    in.YellowLaps = 10;
    const std::optional<RaceFuelPlan> plan = PlanRaceFuel(in);
    ASSERT_TRUE(plan);
    EXPECT_EQ(plan->LapsWithYellow, 100);
    EXPECT_NEAR(plan->StopsWithYellow, 2.973863974, 1e-8);
    EXPECT_EQ(std::ceil(plan->StopsWithYellow), 3);
    // Without the pace laps the same race needs less fuel.
    in.PaceLaps = 0;
    EXPECT_NEAR(PlanRaceFuel(in)->StopsWithYellow, 2.935253935, 1e-8);
}

// A race one tank lasts needs no stop, with and without yellow laps, and takes no pit time.
TEST(RaceFuelPlanner, ARaceOneTankLastsNeedsNoStop)
{
    RaceFuelInputs laps = LapRace();
    laps.TotalLaps = 5;
    laps.YellowLaps = 2;
    laps.GreenLap = 90 * 1000.0;
    laps.YellowLap = 120 * 1000.0;
    laps.PitTime = 30 * 1000.0;
    RaceFuelInputs timed = laps;
    timed.TotalLaps = 0;
    timed.Duration = 10 * 60 * 1000.0;
    for (const RaceFuelInputs& in : {laps, timed}) {
        const std::optional<RaceFuelPlan> plan = PlanRaceFuel(in);
        ASSERT_TRUE(plan);
        EXPECT_EQ(plan->Stops, 0.0);
        EXPECT_EQ(plan->StopsWithYellow, 0.0);
        EXPECT_GE(plan->GreenTime, double(plan->RaceLaps) * in.GreenLap);
    }
}

TEST(RaceFuelPlanner, ABothLimitedRaceStopsAtItsLapCount)
{
    RaceFuelInputs in = LapRace();
    in.TotalLaps = 50;
    in.Duration = 2 * 3600 * 1000.0;
    in.GreenLap = 90 * 1000.0;
    in.PitTime = 30 * 1000.0;
    const std::optional<RaceFuelPlan> plan = PlanRaceFuel(in);
    ASSERT_TRUE(plan);
    EXPECT_EQ(plan->Case, RaceFuelCase::Both);
    EXPECT_EQ(plan->RaceLaps, 50);
    EXPECT_LE(plan->LapsWithYellow, 50);
}

TEST(RaceFuelPlanner, ATimedSearchThatNeverAgreesEndsUnsettled)
{
    // Pace laps burnt at a far better yellow economy keep the two stop counts apart for good.
    RaceFuelInputs in;
    in.TrackLength = 2.5;
    in.Capacity = 10;
    in.GreenEconomy = 2;
    in.YellowEconomy = 20;
    in.PaceLaps = 20;
    in.Duration = 3600 * 1000.0;
    in.GreenLap = 60 * 1000.0;
    in.PitTime = 20 * 1000.0;
    const std::optional<RaceFuelPlan> plan = PlanRaceFuel(in);
    ASSERT_TRUE(plan);
    EXPECT_EQ(plan->Case, RaceFuelCase::Timed);
    EXPECT_FALSE(plan->Settled);
    EXPECT_GT(plan->RaceLaps, 0);
}

TEST(RaceFuelPlanner, RandomInputsAllEndWithinTheRoundLimit)
{
    const std::vector<RaceFuelInputs> inputs = RandomRaceFuelInputs(10000);
    for (size_t i = 0; i < inputs.size(); ++i) {
        const RaceFuelInputs& in = inputs[i];
        const std::optional<RaceFuelPlan> plan = PlanRaceFuel(in);
        if (in.TotalLaps == 0 && in.Duration < 1) {
            EXPECT_FALSE(plan);
            continue;
        }
        ASSERT_TRUE(plan) << i;
        EXPECT_TRUE(std::isfinite(plan->Stops)) << i;
        EXPECT_TRUE(std::isfinite(plan->YellowTime)) << i;
    }
}

} // namespace
