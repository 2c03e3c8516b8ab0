#pragma once

// The texts of the settings dialog's number fields: program values shown in the fields and the
// fields' texts read back. Times are kept in time units (milliseconds times the session's time
// divisor) and shown in seconds. A text that cannot be read gives no value; the field keeps the
// setting and shows the text in red.

#include <QString>

#include <cstdint>
#include <optional>

// Litres in a US gallon: fuel figures are kept in gallons and shown in litres when metric.
inline constexpr double LitresPerGallon = 3.7854118;

// A time in time units as seconds, fixed point with at most `precision` significant digits and
// `decimals` fraction digits ("2.5" for 25000 with divisor 10, 3 and 1). A divisor below 1 counts
// as 1.
QString SecondsText(double timeUnits, int32_t divisor, int precision, int decimals);

// Seconds as typed, in time units: seconds x 1000 x divisor, rounded; none when the text is no
// number or the result does not fit 32 bits.
std::optional<int32_t> ReadSecondsAsTimeUnits(const QString& text, int32_t divisor);
// The same kept as a whole number in a floating-point setting (the highlight time).
std::optional<double> ReadSecondsAsWholeTimeUnits(const QString& text, int32_t divisor);

// A whole number as typed (blanks around it allowed); none otherwise.
std::optional<int> ReadWholeNumber(const QString& text);

// A count of decimals: a whole number from 0 to 9; none otherwise (a larger or negative count
// would reach every time formatter).
std::optional<int> ReadDigitCount(const QString& text);

// "Rows to Group": none (leave the setting) for an empty text, "0" or a text that is no whole
// number; else the number, at least 1.
std::optional<int> ReadRowsToGroup(const QString& text);

// A fuel flow rate (gallons per second) as the field shows it: litres per second when metric,
// fixed point 6/3.
QString FuelFlowText(double gallonsPerSecond, bool metric);
// The field's text back in gallons per second; none when it is no number.
std::optional<double> ReadFuelFlow(const QString& text, bool metric);

// A window's alpha-blend value (0-255) as the percentage the map tab shows: value x 100 div 255.
int MapTransparencyPercent(int alphaBlend);
// A car alpha (0-255) as a percentage rounded to the nearest whole number.
int CarTransparencyPercent(int alpha);

// True for a text that a settings file cannot keep on one line (a CR or LF in it).
bool HoldsLineBreak(const QString& text);
