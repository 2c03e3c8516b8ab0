/*
 * Reads whole and decimal numbers from texts and writes doubles as plain decimal text, with the
 * separator given by a NumberFormat. The two decimal readers feed one template, ParseDecimalUnits,
 * which checks the form itself and leaves only the conversion to std::from_chars. Failure is
 * reported as nullopt, never as a partial value. The one shared object is the program's format,
 * which is made on first use and constant afterwards.
 */
#include "shared/numberformat.h"

#include <QLocale>
#include <charconv>
#include <limits>
#include <string>

namespace {

// QChar::isDigit() would also accept the digits of other scripts, for which subtracting '0' in
// ParseIntegerText gives no value from 0 to 9.
bool IsAsciiDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

NumberFormat SystemNumberFormat()
{
    const QString point = QLocale::system().decimalPoint();
    NumberFormat format;
    if (!point.isEmpty())
        format.decimalSeparator = point.front();
    return format;
}

} // namespace

const NumberFormat& ProgramNumberFormat()
{
    // The static is initialised once even when threads race for the first call; a later change of
    // the system locale is not picked up.
    static const NumberFormat format = SystemNumberFormat();
    return format;
}

std::optional<int64_t> ParseIntegerText(QStringView text)
{
    qsizetype i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-'))) {
        negative = text[i] == QLatin1Char('-');
        ++i;
    }
    if (i == text.size())
        return std::nullopt;
    // Accumulate toward the negative side, which holds one more value than the positive side.
    int64_t value = 0;
    constexpr int64_t lowest = std::numeric_limits<int64_t>::min();
    for (; i < text.size(); ++i) {
        if (!IsAsciiDigit(text[i]))
            return std::nullopt;
        const int digit = text[i].unicode() - '0';
        // Tests the next step before taking it, as the overflow itself would be undefined. The
        // division rounds toward zero: with value at -922337203685477580, digit 8 gives the same
        // bound and passes, reaching the lowest number, while digit 9 gives a bound ending in 579
        // and is refused.
        if (value < (lowest + digit) / 10)
            return std::nullopt;
        value = value * 10 - digit;
    }
    if (negative)
        return value;
    // The lowest number has no positive counterpart, so "9223372036854775808" is refused while the
    // same digits after a minus are accepted.
    if (value == lowest)
        return std::nullopt;
    return -value;
}

std::optional<int> ParseInt32Text(QStringView text)
{
    const std::optional<int64_t> value = ParseIntegerText(text);
    if (!value || *value < std::numeric_limits<int>::min() || *value > std::numeric_limits<int>::max())
        return std::nullopt;
    return static_cast<int>(*value);
}

namespace {

// The rule of ParseDecimalText over any text of 16-bit or 8-bit units (`unit(i)` reads unit i).
// `bytes`: the units are these bytes; with a "." separator the checked form is read in place.
template <typename Unit>
std::optional<double> ParseDecimalUnits(qsizetype size, char16_t separator, const Unit& unit,
                                        const char* bytes = nullptr)
{
    const auto digit = [](char16_t c) { return c >= u'0' && c <= u'9'; };
    qsizetype begin = 0;
    qsizetype end = size;
    while (begin < end && unit(begin) == u' ')
        ++begin;
    while (end > begin && unit(end - 1) == u' ')
        --end;

    // Check the form and copy it in the "C" form that std::from_chars reads (no locale involved);
    // bytes that are already in that form are not copied.
    const bool inPlace = bytes != nullptr && separator == u'.';
    std::string plain;
    if (!inPlace)
        plain.reserve(static_cast<size_t>(end - begin));
    const auto put = [&plain, inPlace](char c) {
        if (!inPlace)
            plain += c;
    };
    qsizetype i = begin;
    // from_chars refuses a leading plus, so the in-place read starts behind it; a minus stays part
    // of the text.
    qsizetype first = begin; // where from_chars starts reading in place
    if (i < end && (unit(i) == u'+' || unit(i) == u'-')) {
        if (unit(i) == u'-')
            put('-');
        else
            first = i + 1;
        ++i;
    }
    int digits = 0;
    bool separatorSeen = false;
    for (; i < end; ++i) {
        const char16_t c = unit(i);
        if (digit(c)) {
            put(static_cast<char>(c));
            ++digits;
        } else if (c == separator && !separatorSeen) {
            // The copy gets "." whichever separator was read: with a comma format "1,5" is copied
            // as "1.5". A "." in the text then ends the loop and fails the check at the end.
            put('.');
            separatorSeen = true;
        } else {
            break;
        }
    }
    // This refuses a lone separator, and also "inf" and "nan", which from_chars would accept. ".5"
    // and "5." have a digit and go on.
    if (digits == 0)
        return std::nullopt;
    if (i < end && (unit(i) == u'E' || unit(i) == u'e')) {
        put('e');
        ++i;
        if (i < end && (unit(i) == u'+' || unit(i) == u'-')) {
            put(static_cast<char>(unit(i)));
            ++i;
        }
        int exponentDigits = 0;
        for (; i < end && digit(unit(i)); ++i) {
            put(static_cast<char>(unit(i)));
            ++exponentDigits;
        }
        if (exponentDigits == 0)
            return std::nullopt;
    }
    if (i != end)
        return std::nullopt;

    const char* const from = inPlace ? bytes + first : plain.data();
    const char* const to = inPlace ? bytes + end : plain.data() + plain.size();
    double value = 0;
    // The form is already checked, so what can still fail here is the range, as with "1e999".
    const auto [last, error] = std::from_chars(from, to, value);
    if (error != std::errc() || last != to)
        return std::nullopt;
    return value;
}

} // namespace

std::optional<double> ParseDecimalText(QStringView text, const NumberFormat& format)
{
    return ParseDecimalUnits(text.size(), format.decimalSeparator.unicode(),
                             [text](qsizetype i) { return text[i].unicode(); });
}

// Passing text.data() lets the template read in place when the separator is "."; any other
// separator makes it copy.
std::optional<double> ParseDecimalBytes(std::string_view text, const NumberFormat& format)
{
    return ParseDecimalUnits(
        static_cast<qsizetype>(text.size()), format.decimalSeparator.unicode(),
        [text](qsizetype i) { return static_cast<char16_t>(static_cast<unsigned char>(text[size_t(i)])); },
        text.data());
}

QString StripDecimals(const QString& text, const NumberFormat& format)
{
    const qsizetype separator = text.indexOf(format.decimalSeparator);
    // Covers both -1, no separator found, and 0, nothing in front of it.
    if (separator <= 0)
        return text;
    return text.left(separator);
}

QString PlainDecimalText(double value, const NumberFormat& format)
{
    QString text = QString::number(value, 'f', 6);
    // QString::number() writes "." in any locale, so zeros are trimmed first and the separator is
    // put in last. 100 becomes "100.000000", then "100.", then "100": the point stops the loop
    // before it reaches the zeros of the whole part. Infinity has no point and is left alone.
    if (text.contains(QLatin1Char('.'))) {
        while (text.endsWith(QLatin1Char('0')))
            text.chop(1);
        if (text.endsWith(QLatin1Char('.')))
            text.chop(1);
    }
    text.replace(QLatin1Char('.'), format.decimalSeparator);
    return text;
}
