#pragma once

#include <QChar>
#include <QString>
#include <QStringView>
#include <cstdint>
#include <optional>
#include <string_view>

// How decimal numbers are written and read in texts. The program's format comes from the user's
// locale; a routine that needs a fixed separator passes its own value instead of changing the
// program's one, so formatting on another thread never sees a borrowed separator.
struct NumberFormat
{
    QChar decimalSeparator = QLatin1Char('.');

    static NumberFormat Point() { return NumberFormat{QLatin1Char('.')}; }
    static NumberFormat Comma() { return NumberFormat{QLatin1Char(',')}; }
};

// The program's number format: the decimal separator of the system locale, taken once.
const NumberFormat& ProgramNumberFormat();

// A whole decimal number: an optional sign and ASCII digits, nothing else; nullopt when the text
// is not such a number or does not fit 64 bits.
std::optional<int64_t> ParseIntegerText(QStringView text);

// The same within the 32-bit range.
std::optional<int> ParseInt32Text(QStringView text);

// A decimal number written with the format's separator: blanks around it, an optional sign, digits
// with at most one separator (at least one digit), an optional exponent ("E" or "e", optional
// sign, digits). No thousands separators. nullopt when the text is not such a number or its value
// is out of the range of a double.
std::optional<double> ParseDecimalText(QStringView text, const NumberFormat& format = ProgramNumberFormat());

// The same over 8-bit text (file bytes read as Latin-1).
std::optional<double> ParseDecimalBytes(std::string_view text, const NumberFormat& format = NumberFormat::Point());

// The part of a number text before its first decimal separator, or the whole text when that part
// is empty (no separator, or the separator comes first): "12.345" gives "12", ".5" gives ".5".
QString StripDecimals(const QString& text, const NumberFormat& format = ProgramNumberFormat());

// A number as a plain decimal text: no exponent, at most six decimals, no trailing zeros, the
// format's separator ("2.5", "1", "0.125").
QString PlainDecimalText(double value, const NumberFormat& format = ProgramNumberFormat());
