/*
 * Checks reading and writing of numbers as text under an explicit separator, point or comma. A
 * table drives the decimal reader through both formats, while the other tests give single examples
 * for whole numbers, cutting off decimals and plain output. Unreadable text is expected as an
 * empty optional, not as zero or an exception.
 */
#include <gtest/gtest.h>

#include "shared/numberformat.h"

namespace {

// When readable is false, value is not compared and its 0 is only a filler.
struct DecimalCase
{
    const char* text;
    bool readable;
    double value;
};

// Written with "." as separator; the same texts with "," are read with the comma format.
const DecimalCase decimalCases[] = {
    {"83.456", true, 83.456}, {" 12 ", true, 12},  {"1.", true, 1},        {".5", true, 0.5}, {"-2.25", true, -2.25},
    {"+3", true, 3},          {"1E3", true, 1000}, {"2.5e-1", true, 0.25}, {"", false, 0},    {".", false, 0},
    {"1.2.3", false, 0},      {"1 2", false, 0},   {"abc", false, 0},      {"1E", false, 0},  {"inf", false, 0},
    {"1e999", false, 0},      {"12a", false, 0},   {"--1", false, 0},
};

} // namespace

TEST(NumberFormat, ReadsDecimalNumbersWithTheGivenSeparatorOnly)
{
    for (const DecimalCase& c : decimalCases) {
        const QString point = QString::fromLatin1(c.text);
        QString comma = point;
        comma.replace(QLatin1Char('.'), QLatin1Char(','));
        // Each text runs twice: "83.456" with the point format, then "83,456" with the comma
        // format. Texts without a separator, such as "1E3", must read the same in both.
        for (const auto& [text, format] : {std::pair{point, NumberFormat::Point()}, {comma, NumberFormat::Comma()}}) {
            SCOPED_TRACE(text.toStdString());
            const std::optional<double> value = ParseDecimalText(text, format);
            // ASSERT leaves the test on a mismatch, so the optional is not dereferenced below when
            // it is empty.
            ASSERT_EQ(value.has_value(), c.readable);
            if (c.readable) {
                EXPECT_DOUBLE_EQ(*value, c.value);
            }
        }
    }
    // The other format's separator makes the text unreadable; it is neither skipped nor taken as
    // digit grouping.
    EXPECT_FALSE(ParseDecimalText(u"1,5", NumberFormat::Point()));
    EXPECT_FALSE(ParseDecimalText(u"1.5", NumberFormat::Comma()));
}

TEST(NumberFormat, ReadsWholeNumbersWithinTheirRange)
{
    EXPECT_EQ(ParseIntegerText(u"42"), 42);
    EXPECT_EQ(ParseIntegerText(u"-7"), -7);
    EXPECT_EQ(ParseIntegerText(u"+7"), 7);
    // The magnitude 9223372036854775808 fits 64 bits only with the minus sign, so the next line
    // refuses the same digits without it.
    EXPECT_EQ(ParseIntegerText(u"-9223372036854775808"), INT64_MIN);
    EXPECT_FALSE(ParseIntegerText(u"9223372036854775808"));
    EXPECT_FALSE(ParseIntegerText(u""));
    EXPECT_FALSE(ParseIntegerText(u"-"));
    // Unlike the decimal reader, which accepts " 12 ", the whole-number reader refuses surrounding
    // blanks.
    EXPECT_FALSE(ParseIntegerText(u" 1"));
    EXPECT_FALSE(ParseIntegerText(u"1.0"));
    EXPECT_EQ(ParseInt32Text(u"2147483647"), 2147483647);
    // One above the largest 32-bit value gives an empty result instead of wrapping to a negative
    // number.
    EXPECT_FALSE(ParseInt32Text(u"2147483648"));
}

TEST(NumberFormat, StripsDecimalsOnlyWhenDigitsPrecedeTheSeparator)
{
    EXPECT_EQ(StripDecimals(QStringLiteral("12.345"), NumberFormat::Point()), QStringLiteral("12"));
    EXPECT_EQ(StripDecimals(QStringLiteral("12"), NumberFormat::Point()), QStringLiteral("12"));
    EXPECT_EQ(StripDecimals(QStringLiteral(".5"), NumberFormat::Point()), QStringLiteral(".5"));
    EXPECT_EQ(StripDecimals(QStringLiteral("12,345"), NumberFormat::Comma()), QStringLiteral("12"));
    // Under the comma format the point is no separator, so nothing is cut off. Likewise ".5" above
    // stays whole, since cutting it would leave no digits.
    EXPECT_EQ(StripDecimals(QStringLiteral("12.345"), NumberFormat::Comma()), QStringLiteral("12.345"));
}

TEST(NumberFormat, ProgramFormatHasASeparator)
{
    EXPECT_FALSE(ProgramNumberFormat().decimalSeparator.isNull());
}

TEST(NumberFormat, PlainDecimalTextHasNoExponentAndNoTrailingZeros)
{
    EXPECT_EQ(PlainDecimalText(1.0, NumberFormat::Point()), QStringLiteral("1"));
    EXPECT_EQ(PlainDecimalText(2.5, NumberFormat::Comma()), QStringLiteral("2,5"));
    EXPECT_EQ(PlainDecimalText(0.125, NumberFormat::Point()), QStringLiteral("0.125"));
    // General floating-point formatting could turn this into "1e+07"; the text must show all the
    // digits.
    EXPECT_EQ(PlainDecimalText(1e7, NumberFormat::Point()), QStringLiteral("10000000"));
    EXPECT_EQ(PlainDecimalText(-3.0, NumberFormat::Point()), QStringLiteral("-3"));
}
