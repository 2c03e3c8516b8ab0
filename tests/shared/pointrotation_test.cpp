#include <gtest/gtest.h>

#include <climits>
#include <numbers>

#include "shared/pointrotation.h"

TEST(PointRotation, TurnsClockwiseAboutTheCentre)
{
    EXPECT_EQ(RotatePointXY(10, 0, std::numbers::pi / 2, 0, 0), QPoint(0, -10));
    EXPECT_EQ(RotatePointXY(10, 0, std::numbers::pi, 0, 0), QPoint(-10, 0));
    EXPECT_EQ(RotatePointXY(15, 5, std::numbers::pi / 2, 5, 5), QPoint(5, -5));
    EXPECT_EQ(RotatePoint(QPoint(3, 4), 0.0, QPoint(100, -100)), QPoint(3, 4));
    // (10, 0) by 30 degrees: 8.66 and -5.0 rounded to the nearest.
    EXPECT_EQ(RotatePointXY(10, 0, std::numbers::pi / 6, 0, 0), QPoint(9, -5));
    // Far-apart points do not overflow the difference.
    EXPECT_EQ(RotatePointXY(INT_MAX, 0, 0.0, INT_MIN, 0), QPoint(INT_MAX, 0));
}
