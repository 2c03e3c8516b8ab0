/*
 * Checks the conversions between seconds and time texts, and from Unix times and day counts. The
 * tables hold inputs with their expected results, and WithSeparator rewrites both texts and
 * results, so one row serves both number formats. Reading is checked in two kinds: the Parse and
 * ToMs functions give 0 for an unreadable text, the Read functions an empty optional.
 */
#include <gtest/gtest.h>

#include "shared/timetext.h"

#include <cmath>
#include <limits>

// Every table is written with "." as decimal separator and runs a second time with ",": texts and
// results then carry "," in its place.

namespace {

QString WithSeparator(const char* text, const NumberFormat& format)
{
    QString result = QString::fromUtf8(text);
    result.replace(QLatin1Char('.'), format.decimalSeparator);
    return result;
}

const NumberFormat separators[] = {NumberFormat::Point(), NumberFormat::Comma()};

struct FormatCase
{
    double seconds;
    // Leaves out leading zero hours and minutes: 0 seconds give "0.000" short and "00:00:00.000"
    // long.
    bool shortForm;
    int decimals;
    const char* expected;
};

// Days appear from 25 hours on: 89999 is still "24:59:59", 90000 is "1d01:00:00". 31536000
// seconds, 365 days, are written in full, while larger values lose whole years: 31536001 gives "1"
// and two years give "0". Ties go to the even digit (2.5 to "2", 3.5 to "4"), and rounding carries
// upwards, so 59.9996 becomes "1:00.000".
const FormatCase formatCases[] = {
    {0, true, 3, "0.000"},
    {0, false, 3, "00:00:00.000"},
    {0, true, 0, "0"},
    {5, false, 0, "00:00:05"},
    {65.4321, true, 3, "1:05.432"},
    {65.4321, false, 3, "00:01:05.432"},
    {65.4321, true, 1, "1:05.4"},
    {59.9996, true, 3, "1:00.000"},
    {3599.9999, true, 3, "1:00:00.000"},
    {3725.5, true, 1, "1:02:05.5"},
    {3725.5, false, 2, "01:02:05.50"},
    {86400, true, 3, "24:00:00.000"},
    {86400, false, 0, "24:00:00"},
    {89999, true, 0, "24:59:59"},
    {90000, true, 0, "1d01:00:00"},
    {90061.5, true, 3, "1d01:01:01.500"},
    {172800, false, 0, "2d00:00:00"},
    {-83.456, true, 3, "-1:23.456"},
    {-0.0004, true, 3, "-0.000"},
    {2.5, true, 0, "2"},
    {3.5, true, 0, "4"},
    {1.125, true, 2, "1.12"},
    {31536000, true, 0, "365d00:00:00"},
    {31536000 + 1, true, 0, "1"},
    {31536000 + 0.5, true, 1, "0.5"},
    {2 * 31536000.0, true, 0, "0"},
    {31536000 + 90061.25, true, 2, "1d01:01:01.25"},
    {12, true, 4, "12.0000"},
    {9.5, true, 3, "9.500"},
    {83.4567, true, 3, "1:23.457"},
    {1.5, true, 20, "1.50000000000000000000"},
    // The longest text of a few decimals, and decimals beyond the room kept on the stack.
    {-31536000, false, 3, "-365d00:00:00.000"},
    {0.5, true, 70, "0.5000000000000000000000000000000000000000000000000000000000000000000000"},
};

struct ParseCase
{
    const char* text;
    double seconds;
    // Expected from TimeTextToMs, which reads clock forms only, cuts digits past the third decimal
    // ("1:23.4567" gives 83456) and gives 0 once the count leaves 32 bits: 596:31:23.647 is
    // 2147483647, the largest value that fits.
    int32_t milliseconds;
    bool unitFraction; // a fraction in the H or M form: marked by "." whatever the separator
};

// Blanks are ignored, and a text that cannot be read counts as 0. In the unit forms a minus sign
// is dropped, "-2H" being 7200, and seconds count only after minutes: "1H30S" stays at 3600 while
// "1h30m15.5s" is 3600 + 1800 + 15.5 = 5415.5.
const ParseCase parseCases[] = {
    {"1:23.456", 83.456, 83456, false},
    {"1'23.456", 83.456, 83456, false},
    {"1:02:03.5", 3723.5, 3723500, false},
    {"83.456", 83.456, 83456, false},
    {"83", 83, 83000, false},
    {"-1:23.456", -83.456, -83456, false},
    {" 1 : 23 . 4 ", 83.4, 83400, false},
    {"1:23.4567", 83.4567, 83456, false},
    {"1:23.", 83, 83000, false},
    {"N/A", 0, 0, false},
    {"<1:00", 0, 0, false},
    {".", 0, 0, false},
    {"", 0, 0, false},
    {"abc", 0, 0, false},
    {"1:2:3:4", 0, 0, false},
    {"1.2.3", 0, 0, false},
    {"1:x:3", 0, 0, false},
    {"2H", 7200, 0, false},
    {"2.5H", 9000, 0, true},
    {"1H30M", 5400, 0, false},
    {"1h30m15.5s", 5415.5, 0, false},
    {"1H30.5M", 5430, 0, true},
    {"1H30S", 3600, 0, false},
    {"45M", 2700, 0, false},
    {"45M30S", 2730, 0, false},
    {"45M30", 2730, 0, false},
    {"1.5M", 90, 0, true},
    {"45MX", 2700, 0, false},
    {"45M X S", 0, 0, false},
    {"90S", 0, 0, false},
    {"2 h 30 m", 9000, 0, false},
    {"-2H", 7200, 0, false},
    {"XH", 0, 0, false},
    // Hours and minutes whose seconds pass 2^31: summed in 64 bits.
    {"600000:00:00", 2'160'000'000.0, 0, false},
    {"2000000000H30M", 7'200'000'001'800.0, 0, false},
    {"596:31:23.647", 2'147'483.647, 2'147'483'647, false},
    {"-596:31:23.647", -2'147'483.647, -2'147'483'647, false},
    {"596:31:23.648", 2'147'483.648, 0, false},
};

struct NormalizeCase
{
    const char* text;
    const char* expected;
};

// Hours are not turned into days here: "25:00:00" keeps its form, although FormatSeconds writes
// the same 90000 seconds as "1d01:00:00".
const NormalizeCase normalizeCases[] = {
    {"83.456", "1:23.456"},     {"3725", "1:02:05.000"},
    {"59", "59.000"},           {"0", "0.000"},
    {"45M", "45:00.000"},       {"25:00:00", "25:00:00.000"},
    {"1:23.4567", "1:23.457"},  {"59.9996", "59.000"}, // the rounded milliseconds do not carry into the seconds
    {"-1:23.456", "-1:23.456"},
};

} // namespace

TEST(TimeText, FormatsSecondsAsClockTexts)
{
    for (const NumberFormat& format : separators) {
        for (const FormatCase& c : formatCases) {
            SCOPED_TRACE(testing::Message() << c.seconds << " short=" << c.shortForm << " decimals=" << c.decimals
                                            << " separator=" << format.decimalSeparator.toLatin1());
            EXPECT_EQ(FormatSeconds(c.seconds, c.shortForm, c.decimals, format), WithSeparator(c.expected, format));
        }
    }
}

// The expected text comes from FormatSeconds, so this test holds the two functions together, while
// the table check of FormatSeconds vouches for the texts themselves.
TEST(TimeText, WritesSecondsAfterAPrefixIntoAText)
{
    for (const NumberFormat& format : separators) {
        for (const FormatCase& c : formatCases) {
            SCOPED_TRACE(testing::Message() << c.seconds << " short=" << c.shortForm << " decimals=" << c.decimals);
            const QString expected = FormatSeconds(c.seconds, c.shortForm, c.decimals, format);
            QString empty;
            WriteSecondsText(empty, QLatin1StringView(), c.seconds, c.shortForm, c.decimals, format);
            EXPECT_EQ(empty, expected);
            // Starts longer than the result, so characters left over from the old text would show.
            QString longer = QStringLiteral("a text longer than any time text");
            WriteSecondsText(longer, QLatin1StringView("**"), c.seconds, c.shortForm, c.decimals, format);
            EXPECT_EQ(longer, QStringLiteral("**") + expected);
        }
    }
}

TEST(TimeText, WritingSecondsLeavesCopiesAndAnEqualTextAlone)
{
    const NumberFormat format = NumberFormat::Point();
    const QString original = QStringLiteral("*0.300");
    // Both strings share the same characters until one is written, so the write has to detach copy
    // first.
    QString copy = original;
    WriteSecondsText(copy, QLatin1StringView("+"), 0.15, true, 3, format);
    EXPECT_EQ(copy, QStringLiteral("+0.150"));
    EXPECT_EQ(original, QStringLiteral("*0.300"));

    QString text = QString::fromLatin1("*0.300");
    // A second owner of the same data: a write to text would detach it and end the sharing.
    const QString shared = text;
    WriteSecondsText(text, QLatin1StringView("*"), 0.3, true, 3, format);
    EXPECT_TRUE(text.isSharedWith(shared)); // already so: not written again
    EXPECT_EQ(text, QStringLiteral("*0.300"));
}

TEST(TimeText, ReadsClockAndUnitTexts)
{
    for (const NumberFormat& format : separators) {
        const bool comma = format.decimalSeparator == QLatin1Char(',');
        for (const ParseCase& c : parseCases) {
            const QString text = WithSeparator(c.text, format);
            SCOPED_TRACE(text.toStdString());
            // With "," the row "2.5H" is read as "2,5H"; the number before H or M takes no comma,
            // so 0 is expected instead of 9000.
            const double expected = comma && c.unitFraction ? 0.0 : c.seconds;
            EXPECT_DOUBLE_EQ(ParseTimeText(text, format), expected);
            EXPECT_EQ(TimeTextToMs(text, format), c.milliseconds);
        }
    }
}

TEST(TimeText, UnitFormsTakeOnlyAPointAsMarkOfAFraction)
{
    // With "," as separator a point still marks the fraction, so the number cannot be read.
    EXPECT_EQ(ParseTimeText(QStringLiteral("2.5H"), NumberFormat::Comma()), 0.0);
    EXPECT_EQ(ParseTimeText(QStringLiteral("1.5M"), NumberFormat::Comma()), 0.0);
    // The seconds after M do follow the separator: 60 + 30.5.
    EXPECT_DOUBLE_EQ(ParseTimeText(QStringLiteral("1M30,5"), NumberFormat::Comma()), 90.5);
}

// A foreign separator makes the whole text unreadable; it does not end the number early, which
// would give 83.
TEST(TimeText, ReadsOnlyTheGivenSeparatorInClockTexts)
{
    EXPECT_EQ(ParseTimeText(QStringLiteral("1:23.456"), NumberFormat::Comma()), 0.0);
    EXPECT_EQ(TimeTextToMs(QStringLiteral("1:23.456"), NumberFormat::Comma()), 0);
    EXPECT_EQ(ParseTimeText(QStringLiteral("1:23,456"), NumberFormat::Point()), 0.0);
    EXPECT_EQ(TimeTextToMs(QStringLiteral("1:23,456"), NumberFormat::Point()), 0);
}

TEST(TimeText, TellsUnreadableTextsFromZero)
{
    const NumberFormat point = NumberFormat::Point();
    // An empty optional never equals 0.0, so these comparisons also prove that a value is there:
    // "N/A" and a text starting with "<" are times of zero, not unreadable ones.
    EXPECT_EQ(ReadTimeText(QStringLiteral("N/A"), point), 0.0);
    EXPECT_EQ(ReadTimeText(QStringLiteral("<1"), point), 0.0);
    EXPECT_EQ(ReadTimeText(QStringLiteral("0.000"), point), 0.0);
    EXPECT_DOUBLE_EQ(*ReadTimeText(QStringLiteral("-1:05.5"), point), -65.5);
    // Read with ",", because "1.5M" would be 90 seconds with a point.
    for (const char* unreadable : {"", ".", "1 LAP", "2 Laps", "1:x:05", "xH", "1.5M", "1M2xS"}) {
        SCOPED_TRACE(unreadable);
        const QString text = QString::fromLatin1(unreadable);
        EXPECT_FALSE(ReadTimeText(text, NumberFormat::Comma()).has_value());
        EXPECT_EQ(ParseTimeText(text, NumberFormat::Comma()), 0.0);
    }
}

TEST(TimeText, TellsUnreadableClockTextsFromZeroMilliseconds)
{
    const NumberFormat point = NumberFormat::Point();
    EXPECT_EQ(ReadTimeTextMs(QStringLiteral("0:00:00"), point), std::optional<int32_t>(0));
    EXPECT_EQ(ReadTimeTextMs(QStringLiteral("1:00:00.5"), point), std::optional<int32_t>(3600500));
    // 600 hours are 2160000000 ms, more than the 2147483647 an int32_t holds, so there is no
    // value.
    for (const char* unreadable : {"", ".", "soon", "1:x:05", "600:00:00"}) {
        SCOPED_TRACE(unreadable);
        EXPECT_FALSE(ReadTimeTextMs(QString::fromLatin1(unreadable), point).has_value());
    }
}

TEST(TimeText, NormalizesToThreeDecimals)
{
    for (const NumberFormat& format : separators) {
        for (const NormalizeCase& c : normalizeCases) {
            const QString text = WithSeparator(c.text, format);
            SCOPED_TRACE(text.toStdString());
            EXPECT_EQ(NormalizeTimeText(text, format), WithSeparator(c.expected, format));
        }
    }
}

TEST(TimeText, ConvertsUnixTimesWithoutZoneShift)
{
    // The result counts days with the time of day as fraction, and Unix time 0 falls on day 25569:
    // 86400 + 43200 seconds are one and a half days, hence 25570.5.
    EXPECT_DOUBLE_EQ(UnixSecondsToDateTime(0), 25569.0);
    EXPECT_DOUBLE_EQ(UnixSecondsToDateTime(86400 + 43200), 25570.5);
    EXPECT_DOUBLE_EQ(UnixSecondsToDateTime(-86400), 25568.0);
    EXPECT_DOUBLE_EQ(UnixSecondsToDateTime(INT32_MAX), INT32_MAX / 86400.0 + 25569.0);
    EXPECT_DOUBLE_EQ(UnixFloatToDateTime(21600.5), 25569.25 + 0.5 / 86400.0);
}

TEST(TimeText, FormatsTheTimeOfDayOfADateTime)
{
    constexpr double second = 1.0 / 86400.0;
    // The value is rounded to milliseconds first and then cut to seconds: 59.9994 becomes 59.999
    // and shows 59, 59.9996 becomes 60.000 and shows as the next minute.
    const struct
    {
        double dateTime;
        const char* expected;
    } cases[] = {
        {0.0, "0:00:00"},
        {45000.5, "12:00:00"},
        {45000.75 + 5 * second, "18:00:05"},
        {45000 + 9 * 3600 * second + 59 * 60 * second + 59.9994 * second, "9:59:59"}, // seconds cut
        {45000 + 59.9996 * second, "0:01:00"},                                        // to the nearest ms
        {-0.25, "6:00:00"},                                                           // sign dropped
        {0.9999999999, "0:00:00"},                                                    // the next midnight
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatClockTime(c.dateTime), QLatin1String(c.expected)) << c.dateTime;
}

TEST(TimeText, FormatsValuesBeyondItsRangeWithoutFault)
{
    // Out of the 64-bit range the count saturates; NaN counts as no time.
    EXPECT_EQ(FormatSeconds(std::nan(""), true, 3, NumberFormat::Point()), QStringLiteral("0.000"));
    // The digits of a saturated count are left open; the test asks only for some text.
    EXPECT_FALSE(FormatSeconds(1e300, true, 3, NumberFormat::Point()).isEmpty());
    EXPECT_TRUE(FormatSeconds(-std::numeric_limits<double>::infinity(), false, 0, NumberFormat::Point())
                    .startsWith(QLatin1Char('-')));
    // A negative number of decimals counts as none.
    EXPECT_EQ(FormatSeconds(5, true, -2, NumberFormat::Point()), QStringLiteral("5"));
}
