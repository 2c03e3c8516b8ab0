/*
 * Checks that GetDriverCategory picks the driver whose FullName matches exactly, case included,
 * returns that driver's Category, gives an empty string for an unknown or empty name, and leaves
 * the car unchanged.
 */
#include <gtest/gtest.h>

#include "model/drivercategory.h"

TEST(DriverCategory, NamedDriverGivesItsCategoryAndAnUnknownOneNothing)
{
    TCompetitorInfo car;
    TTeamDriver first;
    first.FullName = "Ana Lima";
    first.Category = "Gold";
    TTeamDriver second;
    second.FullName = "Ben Ode";
    second.Category = "Silver";
    car.Drivers = {first, second};
    const TCompetitorInfo before = car;

    EXPECT_EQ(GetDriverCategory("Ben Ode", car), "Silver");
    EXPECT_EQ(GetDriverCategory("ben ode", car), ""); // names match exactly
    EXPECT_EQ(GetDriverCategory("", car), "");
    EXPECT_EQ(car, before); // the look-up adds no driver to the car
}
