#pragma once

// Texts of gaps and differences between cars (difference to the leader, gap to the car ahead,
// class differences).

#include "shared/numberformat.h"

#include <QString>

#include <cstdint>

// A number as a fixed-point text: rounded to at most `precision` significant digits and at most
// `decimals` fraction digits (to the nearest, an exact half to the even one), then written with
// exactly `decimals` fraction digits ("12345.680" for 12345.6789 with 7 and 3). A number with more
// than `precision` whole digits is written in exponent form with `precision` significant digits
// ("1.234568E10"). A result that rounds to zero carries no sign.
QString FormatFixedPoint(double value, int precision, int decimals, const NumberFormat& format = ProgramNumberFormat());

// The same text appended to `text`.
void AppendFixedPoint(QString& text, double value, int precision, int decimals,
                      const NumberFormat& format = ProgramNumberFormat());

// A gap of `timeUnits` (milliseconds times `timeDivisor`) as a time text with `decimals` fraction
// digits: with `showMinutes` the short clock form of FormatSeconds ("1:15.500"), otherwise seconds
// in fixed point with at most 7 significant digits ("75.500"). A divisor below 1 counts as 1.
QString GapTimeText(int64_t timeUnits, int32_t timeDivisor, int decimals, bool showMinutes,
                    const NumberFormat& format = ProgramNumberFormat());

// The same text appended to `text`, for a text made of several parts without a text for each.
void AppendGapTimeText(QString& text, int64_t timeUnits, int32_t timeDivisor, int decimals, bool showMinutes,
                       const NumberFormat& format = ProgramNumberFormat());
