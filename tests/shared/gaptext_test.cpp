#include <gtest/gtest.h>

#include "shared/gaptext.h"

struct FixedPointCase
{
    double value;
    int decimals;
    const char* text;
};

TEST(GapText, FixedPointKeepsSevenSignificantDigits)
{
    const FixedPointCase cases[] = {
        {75.5, 3, "75.500"},
        {0, 3, "0.000"},
        {1.5, 0, "2"},                // a half to the even neighbour
        {2.5, 0, "2"},                //
        {12345.6789, 3, "12345.680"}, // seven significant digits, then padded
        {1234567.891, 3, "1234568.000"},
        {0.00012345678, 10, "0.0001234568"},
        {-40.25, 2, "-40.25"},
        {-0.0004, 3, "0.000"}, // rounds to zero: no sign
        {9999999.7, 1, "1E7"}, // carries into an eighth whole digit
        {123456789.0, 3, "1.234568E8"},
        {100.0001, 4, "100.0001"}, // zeros inside the fraction
        {1000000.2, 3, "1000000.000"},
        {0.05, 1, "0.0"},
    };
    for (const FixedPointCase& c : cases) {
        EXPECT_EQ(FormatFixedPoint(c.value, 7, c.decimals, NumberFormat::Point()), QString::fromLatin1(c.text))
            << c.value << " with " << c.decimals;
        // Appended behind what a text holds, the same characters follow it.
        QString appended = QStringLiteral("<");
        AppendFixedPoint(appended, c.value, 7, c.decimals, NumberFormat::Point());
        EXPECT_EQ(appended, QLatin1Char('<') + QString::fromLatin1(c.text)) << c.value << " with " << c.decimals;
    }
    EXPECT_EQ(FormatFixedPoint(3.25, 7, 2, NumberFormat::Comma()), "3,25");
}

TEST(GapText, GapReadsInMinutesOnlyWithShowMinutes)
{
    EXPECT_EQ(GapTimeText(75500, 1, 3, true, NumberFormat::Point()), "1:15.500");
    EXPECT_EQ(GapTimeText(75500, 1, 3, false, NumberFormat::Point()), "75.500");
    EXPECT_EQ(GapTimeText(755000, 10, 2, false, NumberFormat::Point()), "75.50"); // tenths of milliseconds
    EXPECT_EQ(GapTimeText(-2500, 1, 1, false, NumberFormat::Point()), "-2.5");
    EXPECT_EQ(GapTimeText(1234, 0, 3, false, NumberFormat::Point()), "1.234"); // no divisor counts as 1

    for (const bool showMinutes : {true, false}) {
        QString appended = QStringLiteral("+");
        AppendGapTimeText(appended, 75500, 1, 3, showMinutes, NumberFormat::Comma());
        EXPECT_EQ(appended, QLatin1Char('+') + GapTimeText(75500, 1, 3, showMinutes, NumberFormat::Comma()));
    }
}
