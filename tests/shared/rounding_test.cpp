/*
 * Checks conversion of doubles to whole numbers by rounding halves to the even neighbour and by
 * cutting toward zero. A table gives the basic cases, and further tests cover large values, values
 * beyond the integer range and NaN. The last test uses RoundHalfEven as the yardstick for the two
 * integer forms.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <limits>

#include "shared/rounding.h"

namespace {

struct RoundCase
{
    double value;
    int64_t nearest;
    int64_t truncated;
};

// Halves show the rule: 1.5 and 2.5 both give 2, while 3.5 gives 4. Truncation takes -2.6 to -2,
// not to -3.
const RoundCase roundCases[] = {
    {0.0, 0, 0},  {0.4, 0, 0},    {0.5, 0, 0},    {1.5, 2, 1},    {2.5, 2, 2},    {3.5, 4, 3},       {2.6, 3, 2},
    {-0.5, 0, 0}, {-1.5, -2, -1}, {-2.5, -2, -2}, {-2.6, -3, -2}, {-2.4, -2, -2}, {112.5, 112, 112},
};

} // namespace

TEST(Rounding, GoesToNearestWithHalvesToEvenAndTruncatesTowardZero)
{
    for (const RoundCase& c : roundCases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(RoundToInt64(c.value), c.nearest);
        EXPECT_EQ(TruncToInt64(c.value), c.truncated);
        // For -0.5 the result may be negative zero, which compares equal to 0.
        EXPECT_EQ(RoundHalfEven(c.value), static_cast<double>(c.nearest));
        EXPECT_EQ(RoundToInt(c.value), static_cast<int>(c.nearest));
        EXPECT_EQ(TruncToInt(c.value), static_cast<int>(c.truncated));
    }
}

TEST(Rounding, KeepsLargeWholeCountsIn64Bits)
{
    // Halfway between ...000 and ...001, so the even ...000 wins; the next line goes up to ...002.
    // Doubles of this size still hold the half exactly.
    EXPECT_EQ(RoundToInt64(1e15 + 0.5), 1'000'000'000'000'000);
    EXPECT_EQ(RoundToInt64(1e15 + 1.5), 1'000'000'000'000'002);
    EXPECT_EQ(TruncToInt64(-1e15 - 0.5), -1'000'000'000'000'000);
}

TEST(Rounding, SaturatesOutOfRangeValuesAndMapsNanToZero)
{
    EXPECT_EQ(RoundToInt(3e9), std::numeric_limits<int>::max());
    EXPECT_EQ(RoundToInt(-3e9), std::numeric_limits<int>::min());
    // Rounds down to the largest int itself, so this value is just inside the range, unlike 3e9.
    EXPECT_EQ(RoundToInt(2147483647.4), std::numeric_limits<int>::max());
    EXPECT_EQ(RoundToInt64(1e19), std::numeric_limits<int64_t>::max());
    EXPECT_EQ(RoundToInt64(-std::numeric_limits<double>::infinity()), std::numeric_limits<int64_t>::min());
    EXPECT_EQ(TruncToInt64(std::nan("")), 0);
    EXPECT_EQ(RoundToInt(std::nan("")), 0);
}

TEST(Rounding, IntegerFormsAgreeWithTheHalfEvenRuleAtTheEdgesOfTheirRange)
{
    // Around zero, at the largest int and at 2^52, where the integer forms change their way.
    const double edges[] = {0.0, 2147483646.0, 4503599627370494.0};
    for (const double edge : edges) {
        // Steps of 0.25 are exact in binary, so the loop counts reliably and hits the halves. Near
        // 2^52 doubles lie 0.5 or 1 apart, so some sums round to a neighbour.
        for (double step = -3.0; step <= 3.0; step += 0.25) {
            for (const double value : {edge + step, -(edge + step)}) {
                SCOPED_TRACE(value);
                const double nearest = RoundHalfEven(value);
                EXPECT_EQ(RoundToInt64(value), static_cast<int64_t>(nearest));
                // Converting a double outside the int range is undefined in C++, so such values
                // are checked in the 64-bit form only.
                if (std::fabs(nearest) <= std::numeric_limits<int>::max()) {
                    EXPECT_EQ(RoundToInt(value), static_cast<int>(nearest));
                }
            }
        }
    }
    EXPECT_EQ(RoundToInt(2147483646.5), 2147483646);
    // Halfway between -2147483647 and -2147483648, the even one is the smallest int. It is written
    // as a difference because 2147483648 does not fit an int literal.
    EXPECT_EQ(RoundToInt(-2147483647.5), -2147483647 - 1);
}
