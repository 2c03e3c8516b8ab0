/*
 * Checks how a typed answer or a click edits a comma-separated list of car numbers, by comparing
 * the returned text with the expected list.
 */
#include <gtest/gtest.h>

#include "app/core/teamcars.h"

TEST(TeamCarList, FindCarAnswersEditTheList)
{
    struct Case
    {
        const char* list;
        const char* answer;
        const char* expected;
    };
    // Several cars in one answer go to the front in typed order: "9 12,5" on "5,7,9" gives 9, 12,
    // 5, then the untouched 7.
    const Case cases[] = {
        {"5,7,9", "7", "7,5,9"}, // moves to the front
        {"5,7,9", "x9", "5,7"},  // removes
        {"5,7,9", "X", ""},      // clears
        {"5,7,9", "x", ""},      // clears
        {"5,7,9", "12", "12,5,7,9"}, {"5,7,9", "9 12,5", "9,12,5,7"}, {"5,7,9", "", "5,7,9"}, {"", "3", "3"},
        {"5,7,5", "x5", "7"}, // every occurrence
    };
    for (const Case& c : cases)
        EXPECT_EQ(FindCarTeamList(QString::fromLatin1(c.list), QString::fromLatin1(c.answer)),
                  QString::fromLatin1(c.expected))
            << c.list << " / " << c.answer;
}

TEST(TeamCarList, ShiftClickTogglesTheCarAltAddsItAtTheEnd)
{
    EXPECT_EQ(ToggleTeamCar("5,7", "12", true), "5,7,12");
    EXPECT_EQ(ToggleTeamCar("5,7", "12", false), "12,5,7");
    // The flag matters only for a car not yet listed; a listed car is removed with either value.
    EXPECT_EQ(ToggleTeamCar("5,7,9", "7", false), "5,9");
    EXPECT_EQ(ToggleTeamCar("5,7,9", "7", true), "5,9");
    EXPECT_EQ(ToggleTeamCar("", "4", false), "4");
    EXPECT_EQ(ToggleTeamCar("4", "4", false), "");
}
