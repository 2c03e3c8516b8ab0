/*
 * The walk returns its own run count as the value, so a repeated number means CachedLapResult
 * answered from memory and a higher one means it walked again.
 */
#include <gtest/gtest.h>

#include "model/lapresultcache.h"
#include "model/lapscans.h"
#include "model/racemodel.h"

TEST(LapResultCache, WalksAgainOnlyWhenTheCarsLapsChange)
{
    RaceModel model;
    TCompetitorInfo car;
    car.Number = QStringLiteral("7");
    car.LapTimes.resize(3);
    model.CompetitorList.append(car);
    // A reference, not a copy, because only the record inside the list is remembered.
    const TCompetitorInfo& listed = model.CompetitorList.at(0);
    int walks = 0;
    const auto walk = [&] {
        ++walks;
        return LapWalkValue{walks, 0, 0, 0};
    };
    EXPECT_EQ(CachedLapResult(model, listed, LapWalkKey{1}, walk).Value, 1);
    EXPECT_EQ(CachedLapResult(model, listed, LapWalkKey{1}, walk).Value, 1);
    EXPECT_EQ(CachedLapResult(model, listed, LapWalkKey{2}, walk).Value, 2); // another key walks for itself

    model.CompetitorList[0].Laps = 1; // a completed lap
    EXPECT_EQ(CachedLapResult(model, listed, LapWalkKey{1}, walk).Value, 3);
    // The car is unchanged since the third walk, so only the forgetting explains the fourth.
    ForgetLapScans(model);
    EXPECT_EQ(CachedLapResult(model, listed, LapWalkKey{1}, walk).Value, 4);

    const TCompetitorInfo copy = listed; // not a record of the list: never remembered
    EXPECT_EQ(CachedLapResult(model, copy, LapWalkKey{1}, walk).Value, 5);
    EXPECT_EQ(CachedLapResult(model, copy, LapWalkKey{1}, walk).Value, 6);
}
