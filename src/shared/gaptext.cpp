#include "shared/gaptext.h"

#include "shared/rounding.h"
#include "shared/timetext.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int MaxDigits = 18; // 10^18 still fits 64 bits

int64_t PowerOfTen(int exponent)
{
    int64_t value = 1;
    for (int i = 0; i < exponent; ++i)
        value *= 10;
    return value;
}

int DigitCount(int64_t value)
{
    int count = 1;
    while (value >= 10) {
        value /= 10;
        ++count;
    }
    return count;
}

// Appends a non-negative number, zero-padded on the left to at least `minDigits` digits. The
// digits are written in place, without a text of their own.
void AppendDigits(QString& text, int64_t value, int minDigits)
{
    if (value < 0) {
        const QString digits = QString::number(value);
        for (qsizetype i = digits.size(); i < minDigits; ++i)
            text += QLatin1Char('0');
        text += digits;
        return;
    }
    char16_t digits[20];
    qsizetype count = 0;
    do {
        digits[19 - count] = char16_t(u'0' + value % 10);
        value /= 10;
        ++count;
    } while (value > 0);
    for (qsizetype i = count; i < minDigits; ++i)
        text += QLatin1Char('0');
    text.append(reinterpret_cast<const QChar*>(digits + 20 - count), count);
}

// `precision` significant digits and a power of ten, trailing zeros of the digits dropped.
void AppendExponentText(QString& text, double magnitude, bool negative, int precision, const NumberFormat& format)
{
    int exponent = static_cast<int>(std::floor(std::log10(magnitude)));
    int64_t mantissa = RoundToInt64(magnitude / std::pow(10.0, exponent - precision + 1));
    if (mantissa >= PowerOfTen(precision)) { // rounding carried into one more digit
        mantissa /= 10;
        ++exponent;
    }
    int fractionDigits = precision - 1;
    while (fractionDigits > 0 && mantissa % 10 == 0) {
        mantissa /= 10;
        --fractionDigits;
    }
    if (negative)
        text += QLatin1Char('-');
    const int64_t scale = PowerOfTen(fractionDigits);
    AppendDigits(text, mantissa / scale, 1);
    if (fractionDigits > 0) {
        text += format.decimalSeparator;
        AppendDigits(text, mantissa % scale, fractionDigits);
    }
    text += QLatin1Char('E');
    text += QString::number(exponent);
}

} // namespace

QString FormatFixedPoint(double value, int precision, int decimals, const NumberFormat& format)
{
    QString text;
    text.reserve(MaxDigits + 3 + std::clamp(decimals, 0, 64)); // one block for the whole text
    AppendFixedPoint(text, value, precision, decimals, format);
    return text;
}

void AppendFixedPoint(QString& text, double value, int precision, int decimals, const NumberFormat& format)
{
    if (!std::isfinite(value))
        value = 0;
    precision = std::clamp(precision, 1, MaxDigits);
    const int shownDecimals = std::max(decimals, 0);
    decimals = std::min(shownDecimals, MaxDigits);
    const bool negative = value < 0;
    const double magnitude = std::fabs(value);

    // Whole digits of the number (0 or less for a number below 1).
    const int wholeDigits = magnitude > 0 ? static_cast<int>(std::floor(std::log10(magnitude))) + 1 : 1;
    if (wholeDigits > precision) {
        AppendExponentText(text, magnitude, negative, precision, format);
        return;
    }

    int kept = std::min(decimals, precision - wholeDigits);
    int64_t count = RoundToInt64(magnitude * static_cast<double>(PowerOfTen(kept)));
    // The estimate of the whole digits may be one short near a power of ten, and rounding may
    // carry into one more digit: keep at most `precision` significant digits.
    while (count > 0 && DigitCount(count) > precision && kept > 0) {
        --kept;
        count = RoundToInt64(magnitude * static_cast<double>(PowerOfTen(kept)));
    }
    if (DigitCount(count) - kept > precision) {
        AppendExponentText(text, magnitude, negative, precision, format);
        return;
    }

    const int64_t scale = PowerOfTen(kept);
    if (negative && count > 0)
        text += QLatin1Char('-');
    AppendDigits(text, count / scale, 1);
    if (shownDecimals > 0) {
        text += format.decimalSeparator;
        if (kept > 0)
            AppendDigits(text, count % scale, kept);
        for (int i = kept; i < shownDecimals; ++i)
            text += QLatin1Char('0');
    }
}

QString GapTimeText(int64_t timeUnits, int32_t timeDivisor, int decimals, bool showMinutes, const NumberFormat& format)
{
    const double seconds = static_cast<double>(timeUnits) / 1000.0 / std::max(timeDivisor, 1);
    if (showMinutes)
        return FormatSeconds(seconds, true, decimals, format);
    return FormatFixedPoint(seconds, 7, decimals, format);
}

void AppendGapTimeText(QString& text, int64_t timeUnits, int32_t timeDivisor, int decimals, bool showMinutes,
                       const NumberFormat& format)
{
    const double seconds = static_cast<double>(timeUnits) / 1000.0 / std::max(timeDivisor, 1);
    if (showMinutes)
        text += FormatSeconds(seconds, true, decimals, format);
    else
        AppendFixedPoint(text, seconds, 7, decimals, format);
}
