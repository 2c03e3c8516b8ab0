/*
 * Converts settings field text to numbers and back, refusing unusable text with an empty optional
 * instead of a default. Both readers of seconds go through ReadUnits, so they share one rounding
 * and one range check and differ only in the type they return.
 */
#include "app/setup/core/setupvalues.h"

#include "shared/gaptext.h"
#include "shared/numberformat.h"

#include <cmath>
#include <limits>

namespace {

int32_t Divisor(int32_t divisor)
{
    return divisor > 0 ? divisor : 1;
}

std::optional<double> ReadUnits(const QString& text, int32_t divisor)
{
    const std::optional<double> seconds = ParseDecimalText(text);
    if (!seconds)
        return std::nullopt;
    // Rounding comes before the range check, so the value tested is the value returned: "2.5" with
    // divisor 10 gives 25000. The check must precede the cast in ReadSecondsAsTimeUnits, because
    // casting an out-of-range double to int32_t is undefined.
    const double units = std::round(*seconds * 1000.0 * Divisor(divisor));
    if (!std::isfinite(units) || units > std::numeric_limits<int32_t>::max() ||
        units < std::numeric_limits<int32_t>::min())
        return std::nullopt;
    return units;
}

} // namespace

QString SecondsText(double timeUnits, int32_t divisor, int precision, int decimals)
{
    return FormatFixedPoint(timeUnits / 1000.0 / Divisor(divisor), precision, decimals);
}

std::optional<int32_t> ReadSecondsAsTimeUnits(const QString& text, int32_t divisor)
{
    const std::optional<double> units = ReadUnits(text, divisor);
    if (!units)
        return std::nullopt;
    return static_cast<int32_t>(*units);
}

std::optional<double> ReadSecondsAsWholeTimeUnits(const QString& text, int32_t divisor)
{
    return ReadUnits(text, divisor);
}

std::optional<int> ReadWholeNumber(const QString& text)
{
    return ParseInt32Text(QStringView(text).trimmed());
}

std::optional<int> ReadDigitCount(const QString& text)
{
    const std::optional<int> count = ReadWholeNumber(text);
    if (!count || *count < 0 || *count > 9)
        return std::nullopt;
    return count;
}

std::optional<int> ReadRowsToGroup(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty() || trimmed == QLatin1String("0"))
        return std::nullopt;
    const std::optional<int> rows = ReadWholeNumber(trimmed);
    if (!rows)
        return std::nullopt;
    // A negative number is raised, not refused: "-3" gives 1.
    return std::max(*rows, 1);
}

QString FuelFlowText(double gallonsPerSecond, bool metric)
{
    return FormatFixedPoint(metric ? gallonsPerSecond * LitresPerGallon : gallonsPerSecond, 6, 3);
}

std::optional<double> ReadFuelFlow(const QString& text, bool metric)
{
    const std::optional<double> rate = ParseDecimalText(text);
    if (!rate)
        return std::nullopt;
    return metric ? *rate / LitresPerGallon : *rate;
}

int MapTransparencyPercent(int alphaBlend)
{
    // Integer division drops the fraction, so 254 gives 99, where CarTransparencyPercent rounds
    // the same 254 to 100.
    return alphaBlend * 100 / 255;
}

int CarTransparencyPercent(int alpha)
{
    return static_cast<int>(std::lround(alpha / 255.0 * 100.0));
}

bool HoldsLineBreak(const QString& text)
{
    return text.contains(QLatin1Char('\r')) || text.contains(QLatin1Char('\n'));
}
