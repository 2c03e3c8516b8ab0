/*
 * Tests how JSON strings are read as date-times and how date-times are written as strings. A value
 * counts days from 1899-12-30 with the time of day as its fraction, and the offset in minutes is
 * kept beside it without shifting the value. The first test goes through texts that must be
 * accepted, the second through texts that must be refused, and the third writes values and reads
 * one back.
 */
#include <QDate>
#include <cmath>
#include <gtest/gtest.h>

#include "feed/json/json.h"

namespace {

// The date-time value of a date and time of day.
double DateTime(int year, int month, int day, int hour, int minute, int second, int ms)
{
    // The difference of Julian days gives the whole days, so 2023-05-01 is 45047, and noon adds
    // 0.5. This holds only from 1899-12-30 on: before it the time must be subtracted, which is why
    // the 1899-12-29 case below is given as the plain number -1.25.
    const double days = double(QDate(year, month, day).toJulianDay() - QDate(1899, 12, 30).toJulianDay());
    return days + (((hour * 60 + minute) * 60 + second) * 1000 + ms) / 86400000.0;
}

} // namespace

TEST(JsonDateTimeTest, RecognisesDateTimeTexts)
{
    struct Case
    {
        const char16_t* text;
        double value;
        // In signed minutes: -05:00 gives -300 and +23:59 gives 23 * 60 + 59 = 1439.
        int offset;
    };
    const Case cases[] = {
        {u"2023-05-01T14:05:00Z", DateTime(2023, 5, 1, 14, 5, 0, 0), 0},
        {u"2023-05-01t14:05:00z", DateTime(2023, 5, 1, 14, 5, 0, 0), 0},
        {u"2023-05-01 14:05:00+02:00", DateTime(2023, 5, 1, 14, 5, 0, 0), 120},
        {u"2023-05-01T14:05:00.250-05:00", DateTime(2023, 5, 1, 14, 5, 0, 250), -300},
        {u"2023-05-01T14:05:00.5Z", DateTime(2023, 5, 1, 14, 5, 0, 500), 0},
        {u"2023-05-01T14:05:00.123456789+23:59", DateTime(2023, 5, 1, 14, 5, 0, 123), 1439},
        {u"2024-02-29T23:59:59.999Z", DateTime(2024, 2, 29, 23, 59, 59, 999), 0},
        {u"1899-12-29T06:00:00Z", -1.25, 0},
    };
    for (const Case& c : cases) {
        const TJsonString text{QString::fromUtf16(c.text)};
        // ASSERT ends the test here, since AsDateTime throws on a text that is no date-time.
        ASSERT_TRUE(text.IsDateTime()) << text.Value().toStdString();
        EXPECT_DOUBLE_EQ(text.AsDateTime(), c.value) << text.Value().toStdString();
        EXPECT_EQ(text.AsDateTimeOffset(), c.offset) << text.Value().toStdString();
        EXPECT_DOUBLE_EQ(text.DateTime(), c.value);
        EXPECT_EQ(text.DateTimeOffset(), c.offset);
    }
}

TEST(JsonDateTimeTest, RefusesOtherTexts)
{
    const char16_t* texts[] = {
        u"2023-05-01T14:05:00",         // 19 characters
        u"2023-05-01T24:00:00Z",        // hour 24
        u"2023-13-01T14:05:00Z",        // month 13
        u"2023-02-29T14:05:00Z",        // no such day
        u"2023-05-01T14:60:00Z",        // minute 60
        u"2023-05-01T14:05:60Z",        // second 60
        u"2023-05-01T14:05:00.Z",       // a point without digits
        u"2023-05-01T14:05:00.+01:00",  // the same before an offset
        u"2023-05-01T14:05:00ZZ",       // more than one final Z
        u"2023-05-01T14:05:00+24:00",   // offset hours up to 23
        u"2023-05-01T14:05:00+01:60",   // offset minutes up to 59
        u"2023-05-01T14:05:00+0100",    // offset without its colon
        u"2023-05-01T14:05:00+01:00Z",  // offset and Z
        u"2023-05-01X14:05:00Z",        // separator
        u"2023/05/01T14:05:00Z",        // date separators
        u"0000-05-01T14:05:00Z",        // year 0
        u"2023-05-01T14:05:00 +01:00",  // blank before the offset
        u"not a date at all, but long", //
    };
    for (const char16_t* t : texts) {
        const TJsonString text{QString::fromUtf16(t)};
        EXPECT_FALSE(text.IsDateTime()) << text.Value().toStdString();
        // The two ways to read differ on failure: DateTime and DateTimeOffset fall back to 0,
        // which is also the value of 1899-12-30, while AsDateTime throws.
        EXPECT_EQ(text.DateTime(), 0.0);
        EXPECT_EQ(text.DateTimeOffset(), 0);
        EXPECT_THROW(text.AsDateTime(), EJsonError);
    }
}

TEST(JsonDateTimeTest, WritesDateTimeWithOffset)
{
    TJsonObject object;
    // Each call replaces the member t. Milliseconds are written only when they are not 0, and
    // offset 0 becomes +00:00, not Z.
    object.SetDateTime(QStringLiteral("t"), DateTime(2023, 5, 1, 14, 5, 0, 250), -300);
    EXPECT_EQ(object.GetStringItem(u"t")->Value(), QStringLiteral("2023-05-01T14:05:00.250-05:00"));
    object.SetDateTime(QStringLiteral("t"), DateTime(2023, 5, 1, 14, 5, 0, 0), 0);
    EXPECT_EQ(object.GetStringItem(u"t")->Value(), QStringLiteral("2023-05-01T14:05:00+00:00"));
    object.SetDateTime(QStringLiteral("t"), DateTime(2023, 5, 1, 23, 59, 59, 999), 5 * 60 + 30);
    EXPECT_EQ(object.GetStringItem(u"t")->Value(), QStringLiteral("2023-05-01T23:59:59.999+05:30"));
    // Offset hours are taken modulo 24.
    object.SetDateTime(QStringLiteral("t"), DateTime(2023, 5, 1, 0, 0, 0, 0), -(25 * 60 + 1));
    EXPECT_EQ(object.GetStringItem(u"t")->Value(), QStringLiteral("2023-05-01T00:00:00-01:01"));
    // Day -1 with a time of 0.25 is 06:00 on 1899-12-29: the fraction counts forward from midnight
    // even when the value is negative.
    object.SetDateTime(QStringLiteral("t"), -1.25, 0);
    EXPECT_EQ(object.GetStringItem(u"t")->Value(), QStringLiteral("1899-12-29T06:00:00+00:00"));

    // What is written is read back.
    const double value = DateTime(2031, 12, 31, 7, 8, 9, 10);
    object.SetDateTime(QStringLiteral("t"), value, 90);
    EXPECT_DOUBLE_EQ(object.GetStringItem(u"t")->AsDateTime(), value);
    EXPECT_EQ(object.GetStringItem(u"t")->AsDateTimeOffset(), 90);

    // NaN has no date, and 1e12 days is far past the last four-digit year.
    EXPECT_THROW(object.SetDateTime(QStringLiteral("t"), std::nan(""), 0), EJsonError);
    EXPECT_THROW(object.SetDateTime(QStringLiteral("t"), 1e12, 0), EJsonError);
}
