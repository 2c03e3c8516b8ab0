/*
 * These tests keep MostLapsLed equal to the highest LapsLed in the field, whether a count rises or
 * falls. SetLapsLed writes a count and updates the mark in one call. Code that writes LapsLed
 * directly must follow with NoteLapsLedChange or RecountMostLapsLed.
 */
#include <gtest/gtest.h>

#include "model/lapsled.h"

namespace {

void AddCars(RaceModel& model, int count)
{
    for (int i = 0; i < count; ++i) {
        TCompetitorInfo car;
        car.Number = QString::number(i + 1);
        model.CompetitorList.append(car);
    }
}

} // namespace

TEST(LapsLed, MostLapsLedFollowsTheFieldUpAndDown)
{
    RaceModel model;
    AddCars(model, 3);
    EXPECT_EQ(model.MostLapsLed, 0);
    SetLapsLed(model, model.CompetitorList[0], 4);
    SetLapsLed(model, model.CompetitorList[1], 6);
    SetLapsLed(model, model.CompetitorList[0], 5);
    EXPECT_EQ(model.MostLapsLed, 6);
    // A correction of the car that led most hands the mark to the next one.
    SetLapsLed(model, model.CompetitorList[1], 2);
    EXPECT_EQ(model.MostLapsLed, 5);
    SetLapsLed(model, model.CompetitorList[0], 0);
    EXPECT_EQ(model.MostLapsLed, 2);
}

TEST(LapsLed, WrittenElsewhereAndRecounted)
{
    RaceModel model;
    AddCars(model, 2);
    TCompetitorInfo& car = model.CompetitorList[1];
    // Read before the overwrite, since NoteLapsLedChange takes the earlier count (0 here) beside
    // the new one in the car.
    const int64_t before = car.LapsLed;
    car.LapsLed = 9;
    NoteLapsLedChange(model, car, before);
    EXPECT_EQ(model.MostLapsLed, 9);

    // Two direct writes leave the mark at 9 until the recount takes the larger of 12 and 3.
    model.CompetitorList[0].LapsLed = 12;
    model.CompetitorList[1].LapsLed = 3;
    RecountMostLapsLed(model);
    EXPECT_EQ(model.MostLapsLed, 12);
}

TEST(LapsLed, ViewedFieldOfAReplayCountsItsOwnCars)
{
    RaceModel model;
    AddCars(model, 1);
    SetLapsLed(model, model.CompetitorList[0], 7);
    TCompetitorInfo replayed;
    replayed.LapsLed = 3;
    model.ReplayState.Competitors.append(replayed);
    PointViews(model);
    EXPECT_EQ(ViewedMostLapsLed(model), 7);
    model.ReplayState.Active = true;
    // Pointed again after Active changes, so the view moves from the model's 7 to the replayed
    // car's 3.
    PointViews(model);
    EXPECT_EQ(ViewedMostLapsLed(model), 3);
}
