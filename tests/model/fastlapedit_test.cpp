#include "model/fastlapedit.h"

#include "model/racemodel.h"
#include "support/modelbuilder.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// A race of four cars and six laps; car 0's laps get the times of the test.
struct FastLapRace
{
    FastLapRace()
    {
        ModelBuildParams params;
        params.cars = 4;
        params.laps = 6;
        params.pitStops = 0;
        params.yellowPeriods = 0;
        BuildRaceModel(model, params);
        PointViews(model);
        for (TCompetitorInfo& car : model.CompetitorList)
            car.OverallBestTime = BestOfPracticeAndFast(car);
    }

    // Car 0's lap times (laps 1 to 6), its fast lap set as the feed would.
    void SetLapTimes(const QList<int64_t>& times)
    {
        TCompetitorInfo& car = model.CompetitorList[0];
        for (qsizetype n = 0; n < times.size(); ++n) {
            car.LapTimes[n + 1].LapTime = times.at(n);
            car.LapTimes[n + 1].Status = QStringLiteral("T");
        }
        car.FastLap = 0;
        car.FastTime = 0;
        for (qsizetype n = 0; n < times.size(); ++n)
            if (car.FastTime == 0 || times.at(n) < car.FastTime) {
                car.FastLap = int32_t(n + 1);
                car.FastTime = times.at(n);
            }
        car.BestLap = car.LapTimes.at(car.FastLap);
        car.OverallBestTime = car.FastTime;
    }

    TCompetitorInfo& Car() { return model.CompetitorList[0]; }

    RaceModel model;
};

} // namespace

// Invalidating the fast lap: the earliest of the next-best valid laps takes its place, BestLap
// follows, and the message tells the change; passed-over laps include those the feed invalidated.
TEST(FastLapEdit, InvalidatingTheFastLapTakesTheEarliestNextBestValidLap)
{
    FastLapRace race;
    race.SetLapTimes({91000, 90000, 90500, 90500, 90200, 92000});
    race.Car().LapTimes[5].Status = QStringLiteral("Invalidated"); // 90200, by the feed
    ASSERT_EQ(FastLapToInvalidate(race.model, race.Car()), 2);
    const FastLapInvalidation done = InvalidateFastLap(race.model, 0, 2);
    EXPECT_EQ(done.outcome, FastLapInvalidation::Outcome::FastLapChanged);
    EXPECT_EQ(race.Car().LapTimes.at(2).Status, "INVALIDATED");
    EXPECT_EQ(race.Car().FastLap, 3);
    EXPECT_EQ(race.Car().FastTime, 90500);
    EXPECT_EQ(race.Car().BestLap.LapTime, 90500);
    EXPECT_EQ(race.Car().BestLap.Lap, race.Car().LapTimes.at(3).Lap);
    EXPECT_EQ(race.Car().OverallBestTime, 90500);
    EXPECT_EQ(InvalidationMessage(done, QStringLiteral("7")),
              "Refresh displays for updated Fast Lap for Car #7. Changed from 2 to 3.");
    EXPECT_NE(race.model.Changes.carChanges(0) & CarChangeLaps, 0);
    EXPECT_NE(race.model.Changes.carChanges(2) & CarChangeStanding, 0);
}

// A lap that is no longer the fast lap is invalidated and the fast lap stays.
TEST(FastLapEdit, ALapThatIsNoLongerTheFastLapLeavesTheFastLap)
{
    FastLapRace race;
    race.SetLapTimes({91000, 90000, 90500, 90600, 90700, 92000});
    const FastLapInvalidation done = InvalidateFastLap(race.model, 0, 4);
    EXPECT_EQ(done.outcome, FastLapInvalidation::Outcome::FastLapKept);
    EXPECT_EQ(race.Car().LapTimes.at(4).Status, "INVALIDATED");
    EXPECT_EQ(race.Car().FastLap, 2);
    EXPECT_EQ(race.Car().FastTime, 90000);
    EXPECT_EQ(InvalidationMessage(done, QStringLiteral("7")),
              "Lap #4 Invalidated for Car #7. No change to Fast Lap required.");
}

// The last valid lap invalidated: no fast lap at all (not an hour-long one), no best lap.
TEST(FastLapEdit, InvalidatingTheLastValidLapLeavesNoFastLap)
{
    FastLapRace race;
    race.SetLapTimes({91000, 90000, 90500, 90600, 90700, 92000});
    for (int lap : {1, 3, 4, 5, 6})
        race.Car().LapTimes[lap].Status = QStringLiteral("INVALIDATED");
    const FastLapInvalidation done = InvalidateFastLap(race.model, 0, 2);
    EXPECT_EQ(done.outcome, FastLapInvalidation::Outcome::FastLapChanged);
    EXPECT_EQ(race.Car().FastLap, 0);
    EXPECT_EQ(race.Car().FastTime, 0);
    // No lap record is the best lap (the ranking keeps its "no time" in the record's time).
    EXPECT_EQ(race.Car().BestLap.Lap, 0);
    EXPECT_EQ(race.Car().OverallBestTime, 0);
    EXPECT_EQ(FastLapToInvalidate(race.model, race.Car()), std::nullopt);
}

// Under the tow filter the non-tow fast lap becomes "TOWLAP" and the non-tow best moves on.
TEST(FastLapEdit, UnderTheTowFilterTheNonTowFastLapBecomesATowLap)
{
    FastLapRace race;
    race.SetLapTimes({91000, 90000, 90500, 90600, 90700, 92000});
    race.model.TowFilter = true;
    race.model.TowThreshold = -1000000;  // every lap counts as clean
    InvalidateFastLap(race.model, 0, 6); // a first correction computes the non-tow bests
    const std::optional<int32_t> lap = FastLapToInvalidate(race.model, race.Car());
    ASSERT_TRUE(lap);
    const FastLapInvalidation done = InvalidateFastLap(race.model, 0, *lap);
    EXPECT_EQ(done.outcome, FastLapInvalidation::Outcome::TowLap);
    EXPECT_EQ(race.Car().LapTimes.at(*lap).Status, "TOWLAP");
    EXPECT_NE(race.Car().NonTowFastLap, *lap);
    EXPECT_TRUE(InvalidationMessage(done, QStringLiteral("7")).isEmpty());
}

// In a race the car's overall rank follows its new best; in practice its running position.
TEST(FastLapEdit, TheOrderFollowsTheNewBestInARaceAndInPractice)
{
    for (const char* runType : {"R", "P"}) {
        FastLapRace race;
        race.model.CurrentSession.RunType = QString::fromLatin1(runType);
        PointViews(race.model);
        int64_t slowest = 0;
        for (const TCompetitorInfo& car : race.model.CompetitorList)
            slowest = std::max(slowest, car.FastTime);
        // Car 0 fastest by far on lap 2, every other lap slower than the field.
        race.SetLapTimes({slowest + 5000, 60000, slowest + 6000, slowest + 7000, slowest + 8000, slowest + 9000});
        InvalidateFastLap(race.model, 0, 6); // the order as it stands before
        const bool isRace = QLatin1String(runType) == QLatin1String("R");
        EXPECT_EQ(isRace ? race.Car().OverallRank : race.Car().Position, 1) << runType;
        InvalidateFastLap(race.model, 0, 2);
        EXPECT_EQ(race.Car().FastTime, slowest + 5000) << runType;
        EXPECT_EQ(isRace ? race.Car().OverallRank : race.Car().Position, 4) << runType;
    }
}

// Reset: the operator's invalidated laps get "P" (a pit stop on the lap) or "T" back, the fast lap
// is found again; a lap the feed invalidated keeps its status.
TEST(FastLapEdit, ResetGivesTheInvalidatedLapsBackAndFindsTheFastLap)
{
    FastLapRace race;
    race.SetLapTimes({91000, 90000, 90500, 90600, 89000, 92000});
    TSectionTimes stop;
    stop.Lap = 3;
    race.Car().PitLaneTimes = {stop};
    InvalidateFastLap(race.model, 0, 5);
    InvalidateFastLap(race.model, 0, 2);
    race.Car().LapTimes[3].Status = QStringLiteral("INVALIDATED");
    race.Car().LapTimes[4].Status = QStringLiteral("Invalidated");
    ASSERT_TRUE(ResetInvalidatedLaps(race.model, 0));
    EXPECT_EQ(race.Car().LapTimes.at(5).Status, "T");
    EXPECT_EQ(race.Car().LapTimes.at(2).Status, "T");
    EXPECT_EQ(race.Car().LapTimes.at(3).Status, "P");
    EXPECT_EQ(race.Car().LapTimes.at(4).Status, "Invalidated");
    EXPECT_EQ(race.Car().FastLap, 5);
    EXPECT_EQ(race.Car().FastTime, 89000);
    EXPECT_EQ(race.Car().BestLap.LapTime, 89000);
    EXPECT_FALSE(ResetInvalidatedLaps(race.model, 99));
    EXPECT_EQ(InvalidateFastLap(race.model, 0, 99).outcome, FastLapInvalidation::Outcome::Refused);
}

// The lap-time analysis's invalidation marks the lap "INVALIDATED" whatever the tow filter says;
// the fast lap moves on when it was the lap, and a lap outside the car's list is refused.
TEST(FastLapEdit, InvalidateLapMarksAnyLapInvalidatedUnderTheTowFilterToo)
{
    for (const bool towFilter : {false, true}) {
        SCOPED_TRACE(towFilter);
        FastLapRace race;
        race.SetLapTimes({91000, 90000, 90500, 90600, 90700, 92000});
        race.model.TowFilter = towFilter;
        const FastLapInvalidation done = InvalidateLap(race.model, 0, 2);
        EXPECT_EQ(done.outcome, FastLapInvalidation::Outcome::FastLapChanged);
        EXPECT_EQ(race.Car().LapTimes.at(2).Status, "INVALIDATED");
        EXPECT_EQ(race.Car().FastLap, 3);
        EXPECT_EQ(race.Car().FastTime, 90500);
        EXPECT_EQ(InvalidateLap(race.model, 0, int32_t(race.Car().LapTimes.size())).outcome, FastLapInvalidation::Outcome::Refused);
        EXPECT_EQ(InvalidateLap(race.model, 0, 0).outcome, FastLapInvalidation::Outcome::Refused);
        EXPECT_EQ(InvalidateLap(race.model, 9, 1).outcome, FastLapInvalidation::Outcome::Refused);
    }
}
