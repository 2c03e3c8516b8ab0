#pragma once

#include <QElapsedTimer>
#include <QString>
#include <chrono>
#include <cstdint>
#include <optional>

#include "shared/numberformat.h"

// Race times as clock texts and back. Every routine writes and reads fractions with the decimal
// separator of the given number format (the program's one by default).

// Seconds as a clock text with `decimals` fraction digits, rounded to the nearest (an exact half to
// the even count). The full form is hh:mm:ss; the short form drops leading zero fields (1:05.432,
// 12.000, 0). From 25 hours on the text starts with whole days ("1d01:00:00"), times of more than
// 365 days lose whole years, and a negative value (sign taken before rounding) gets a "-".
QString FormatSeconds(double seconds, bool shortForm, int decimals, const NumberFormat& format = ProgramNumberFormat());

// The same text after `prefix`, written into `text`: a text that already reads so is left as it
// is (no copy is made), another one is written over in place.
void WriteSecondsText(QString& text, QLatin1StringView prefix, double seconds, bool shortForm, int decimals,
                      const NumberFormat& format = ProgramNumberFormat());

// A typed or stored time text as seconds: clock texts ("1:23.456", "1'23.456", "1:02:03.5") and texts
// with the unit letters H, M and S ("1h30m15.5s", "2.5H", "45M"). 0 when the text cannot be read.
double ParseTimeText(const QString& text, const NumberFormat& format = ProgramNumberFormat());

// The same, telling a text that cannot be read (empty text included) from a time of 0: nullopt
// for such a text; "N/A" and texts holding "<" read as 0.
std::optional<double> ReadTimeText(const QString& text, const NumberFormat& format = ProgramNumberFormat());

// A clock text as whole milliseconds (fraction digits after the third dropped, not rounded); 0 when
// the text cannot be read or its time does not fit 32 bits.
int32_t TimeTextToMs(const QString& text, const NumberFormat& format = ProgramNumberFormat());

// The same, telling a text that cannot be read (or does not fit) from a time of 0: nullopt.
std::optional<int32_t> ReadTimeTextMs(const QString& text, const NumberFormat& format = ProgramNumberFormat());

// A time text written anew with exactly three decimals ("83.456" -> "1:23.456", "45M" ->
// "45:00.000"); hours are not folded into days.
QString NormalizeTimeText(const QString& text, const NumberFormat& format = ProgramNumberFormat());

// Unix times (seconds since 1970-01-01 00:00) as date-time values (days since 1899-12-30), with no
// time-zone shift.
double UnixSecondsToDateTime(int32_t seconds);
double UnixFloatToDateTime(double seconds);

// The time of day of a date-time value as "h:mm:ss" (hours without a leading zero, 0 to 23): the
// value is taken to the nearest millisecond and the seconds are cut, not rounded.
QString FormatClockTime(double dateTime);

// Seconds since the timer started, with three decimals and a "." ("2.345"), for the timings the
// announcements give.
QString ElapsedSecondsText(const QElapsedTimer& timer);
// A duration in the same form.
QString SecondsText(std::chrono::nanoseconds duration);
