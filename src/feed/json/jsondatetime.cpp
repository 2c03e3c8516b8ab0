/*
 * Converts between JSON date-time texts and a day count with a separate offset in minutes. Reading
 * checks the fixed positions first, then walks the optional fraction and the zone with a moving
 * position, and builds the value only once all parts are valid. Writing rounds to whole
 * milliseconds and splits that integer into date and time. Neither direction applies the offset to
 * the time; it is only carried along.
 */
#include "feed/json/jsondatetime.h"

#include <QDate>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "feed/json/jsonerror.h"

namespace {

constexpr int64_t kMsPerDay = 86400000;

// Julian day of 30 December 1899, day 0 of date-time values.
constexpr int64_t kEpochJulianDay = 2415019;

// Day 1 of year 1 and the last day of year 9999 as date-time values.
constexpr double kMinDateTime = -693593.0;
// Exclusive bound: 31 December 9999 is day 2958465, so times during that day still pass.
constexpr double kMaxDateTime = 2958466.0;

// Accepts ASCII digits only, because the callers subtract u'0' to get the digit's value.
bool IsDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// The number of `count` digits at `pos`, or -1 when one of them is not a digit.
int ReadDigits(QStringView text, qsizetype pos, int count)
{
    int value = 0;
    for (int i = 0; i < count; ++i) {
        const QChar c = text[pos + i];
        if (!IsDigit(c))
            return -1;
        value = value * 10 + (c.unicode() - u'0');
    }
    return value;
}

} // namespace

std::optional<JsonDateTimeValue> ReadJsonDateTime(QStringView text)
{
    const qsizetype length = text.size();
    // The shortest valid form has 20 characters, which also keeps the fixed indexes up to 19 in
    // range.
    if (length < 20)
        return std::nullopt;
    const int year = ReadDigits(text, 0, 4);
    const int month = ReadDigits(text, 5, 2);
    const int day = ReadDigits(text, 8, 2);
    const int hour = ReadDigits(text, 11, 2);
    const int minute = ReadDigits(text, 14, 2);
    const int second = ReadDigits(text, 17, 2);
    if (year < 0 || month < 0 || day < 0 || hour < 0 || minute < 0 || second < 0)
        return std::nullopt;
    const QChar separator = text[10];
    if (text[4] != u'-' || text[7] != u'-' || text[13] != u':' || text[16] != u':' ||
        (separator != u' ' && separator != u'T' && separator != u't'))
        return std::nullopt;

    qsizetype pos = 19;
    int milliseconds = 0;
    if (text[pos] == u'.') {
        ++pos;
        if (pos >= length || !IsDigit(text[pos]))
            return std::nullopt;
        // The weights run 100, 10, 1, then 0: ".25" gives 250, and ".2509" also gives 250, as
        // further digits are dropped without rounding.
        int scale = 100;
        for (; pos < length && IsDigit(text[pos]); ++pos) {
            milliseconds += (text[pos].unicode() - u'0') * scale;
            scale /= 10;
        }
    }

    int offset = 0;
    // The length is tested before text[pos] is read, because the fraction may have used up the
    // text.
    const qsizetype rest = length - pos;
    if (rest == 1 && (text[pos] == u'Z' || text[pos] == u'z')) {
        offset = 0;
    } else if (rest == 6 && (text[pos] == u'+' || text[pos] == u'-') && text[pos + 3] == u':') {
        const int offsetHours = ReadDigits(text, pos + 1, 2);
        const int offsetMinutes = ReadDigits(text, pos + 4, 2);
        if (offsetHours < 0 || offsetHours > 23 || offsetMinutes < 0 || offsetMinutes > 59)
            return std::nullopt;
        offset = offsetHours * 60 + offsetMinutes;
        if (text[pos] == u'-')
            offset = -offset;
    } else {
        return std::nullopt;
    }

    if (!QDate::isValid(year, month, day) || hour > 23 || minute > 59 || second > 59)
        return std::nullopt;
    // 29 December 1899 gives -1, so 06:00 on that day becomes -1.25, not -0.75.
    const int64_t days = QDate(year, month, day).toJulianDay() - kEpochJulianDay;
    const double fraction = double(((hour * 60 + minute) * 60 + second) * 1000 + milliseconds) / double(kMsPerDay);
    // Before day 0 the fraction counts back from the date, as date-time values do.
    const double value = days >= 0 ? double(days) + fraction : double(days) - fraction;
    return JsonDateTimeValue{value, offset};
}

QString FormatJsonDateTime(double dateTime, int offset)
{
    // Written as a negated range test so that NaN, which fails both comparisons, is refused too.
    if (!(dateTime >= kMinDateTime && dateTime < kMaxDateTime))
        throw EJsonError(QStringLiteral("Invalid date/time value"));
    // Rounding before the split lets a carry reach every field: a time that rounds up to 24:00
    // becomes 00:00 of the next day.
    const int64_t total = std::llround(dateTime * double(kMsPerDay));
    // Division truncates toward zero and the time comes from the absolute value: -1.25 gives day
    // -1 and 21600000 ms, which is 06:00.
    const int64_t days = total / kMsPerDay;
    int64_t ms = std::llabs(total) % kMsPerDay;
    const QDate date = QDate::fromJulianDay(kEpochJulianDay + days);
    const int millisecond = int(ms % 1000);
    ms /= 1000;
    const int second = int(ms % 60);
    ms /= 60;
    const int minute = int(ms % 60);
    const int hour = int(ms / 60);
    const int64_t absOffset = std::llabs(int64_t(offset));
    // The sign is written separately, so -330 gives 5 and 30, written "-05:30"; 1500 wraps to
    // "+01:00".
    const int offsetHours = int(absOffset / 60 % 24);
    const int offsetMinutes = int(absOffset % 60);

    char text[64];
    char fraction[8] = "";
    if (millisecond != 0)
        std::snprintf(fraction, sizeof fraction, ".%.3d", millisecond);
    const int length =
        std::snprintf(text, sizeof text, "%.4d-%.2d-%.2dT%.2d:%.2d:%.2d%s%s%.2d:%.2d", date.year(), date.month(),
                      date.day(), hour, minute, second, fraction, offset >= 0 ? "+" : "-", offsetHours, offsetMinutes);
    return QString::fromLatin1(text, length);
}
