#include "shared/timetext.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

#include "shared/rounding.h"
#include "shared/texttokens.h"

#include <QVarLengthArray>

namespace {

constexpr int64_t SecondsPerYear = 31'536'000; // 365 days
constexpr int MaxExactDecimals = 18;           // 10^18 still fits 64 bits

// A short text built on the stack and made a QString once. A time text is written character by
// character, so the room for it is made beforehand (the writer knows its longest text) and a
// character is written without a check of the room.
class TextBuffer
{
public:
    explicit TextBuffer(qsizetype room) : chars_(room), at_(chars_.data()) {}

    void Append(char16_t c)
    {
        Q_ASSERT(at_ < chars_.data() + chars_.size());
        *at_++ = c;
    }
    void Append(QChar c) { Append(c.unicode()); }
    qsizetype size() const { return at_ - chars_.constData(); }
    QString Text() const { return QString(reinterpret_cast<const QChar*>(chars_.constData()), size()); }
    // Makes `text` read the buffer: left alone when it already does, else written over in place
    // (its storage reused when it holds it alone).
    void AssignTo(QString& text) const
    {
        const qsizetype n = size();
        const char16_t* chars = chars_.constData();
        if (text.size() == n && std::equal(chars, chars + n, reinterpret_cast<const char16_t*>(text.constData())))
            return;
        text.resize(n);
        std::copy(chars, chars + n, reinterpret_cast<char16_t*>(text.data()));
    }

private:
    QVarLengthArray<char16_t, 64> chars_;
    char16_t* at_;
};

// Room for the longest number AppendNumber writes: 19 digits of a 64-bit number.
constexpr qsizetype NumberRoom = 19;

// Appends a non-negative number, zero-padded on the left to at least `minDigits` digits (at most
// 19 digits in all).
void AppendNumber(TextBuffer& text, int64_t value, int minDigits = 1)
{
    if (value < 100 && minDigits <= 2) {
        // The fields of a clock: one or two digits.
        if (value >= 10 || minDigits == 2)
            text.Append(static_cast<char16_t>(u'0' + value / 10));
        text.Append(static_cast<char16_t>(u'0' + value % 10));
        return;
    }
    char16_t digits[24];
    int count = 0;
    do {
        digits[count++] = static_cast<char16_t>(u'0' + value % 10);
        value /= 10;
    } while (value > 0);
    for (int i = count; i < minDigits; ++i)
        text.Append(u'0');
    while (count > 0)
        text.Append(digits[--count]);
}

// h:mm:ss, m:ss or s with no leading zero fields.
void AppendShortClock(TextBuffer& text, int64_t h, int64_t m, int64_t s)
{
    if (h > 0) {
        AppendNumber(text, h);
        text.Append(u':');
        AppendNumber(text, m, 2);
        text.Append(u':');
        AppendNumber(text, s, 2);
    } else if (m > 0) {
        AppendNumber(text, m);
        text.Append(u':');
        AppendNumber(text, s, 2);
    } else {
        AppendNumber(text, s);
    }
}

void AppendFullClock(TextBuffer& text, int64_t h, int64_t m, int64_t s)
{
    AppendNumber(text, h, 2);
    text.Append(u':');
    AppendNumber(text, m, 2);
    text.Append(u':');
    AppendNumber(text, s, 2);
}

// 10 to the power of 0 to MaxExactDecimals.
int64_t PowerOfTen(int exponent)
{
    static constexpr auto powers = [] {
        std::array<int64_t, MaxExactDecimals + 1> p{};
        p[0] = 1;
        for (size_t i = 1; i < p.size(); ++i)
            p[i] = p[i - 1] * 10;
        return p;
    }();
    return powers[size_t(exponent)];
}

// Whole numbers in time texts are plain digits (signs have been taken off before).
std::optional<int64_t> ReadWhole(QStringView text)
{
    if (text.isEmpty() || text.front() == QLatin1Char('+') || text.front() == QLatin1Char('-'))
        return std::nullopt;
    const std::optional<int> value = ParseInt32Text(text);
    if (!value)
        return std::nullopt;
    return *value;
}

// Upper case for the unit letters only: a locale's case rules must not turn a letter into "S" or
// "H" ("ß" becomes "SS" in full Unicode upper-casing).
void ToAsciiUpper(QString& text)
{
    for (QChar& c : text) {
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            c = QChar(c.unicode() - ('a' - 'A'));
    }
}

// The "[h:]m:" head of a clock text: the minutes before the first ":", and when a second ":"
// follows, the hours before the first and the minutes before the second. Leaves the seconds in
// `rest`; false when a part is not a whole number.
bool ReadClockHoursAndMinutes(QStringView& rest, int64_t& hours, int64_t& minutes)
{
    if (!rest.contains(QLatin1Char(':')))
        return true;
    const std::optional<int64_t> first = ReadWhole(NextToken(u":", rest));
    if (!first)
        return false;
    minutes = *first;
    if (rest.contains(QLatin1Char(':'))) {
        const std::optional<int64_t> second = ReadWhole(NextToken(u":", rest));
        if (!second)
            return false;
        hours = minutes;
        minutes = *second;
    }
    return true;
}

std::optional<double> ReadMinutesAndSeconds(QStringView rest, int64_t hours, const NumberFormat& format)
{
    const QStringView minutesText = TrimBlanks(NextToken(u"M", rest));
    if (minutesText.contains(QLatin1Char('.'))) {
        const std::optional<double> minutes = ParseDecimalText(minutesText, format);
        if (!minutes)
            return std::nullopt;
        return (static_cast<double>(hours) * 60 + *minutes) * 60;
    }
    const std::optional<int64_t> minutes = ReadWhole(minutesText);
    if (!minutes)
        return std::nullopt;
    const double wholeSeconds = static_cast<double>((hours * 60 + *minutes) * 60);
    if (rest.contains(QLatin1Char('S'))) {
        const std::optional<double> seconds = ParseDecimalText(TrimBlanks(NextToken(u"S", rest)), format);
        if (!seconds)
            return std::nullopt;
        return wholeSeconds + *seconds;
    }
    // A seconds part without its unit letter that cannot be read is dropped.
    const std::optional<double> seconds = ParseDecimalText(TrimBlanks(rest), format);
    return seconds ? wholeSeconds + *seconds : wholeSeconds;
}

} // namespace

namespace {

// Room for the longest text AppendSeconds writes: a sign, up to 365 days, "hh:mm:ss", the
// separator and the decimals.
qsizetype SecondsRoom(int decimals)
{
    return 1 + 3 + 1 + 8 + 1 + std::max(decimals, 0);
}

void AppendSeconds(TextBuffer& text, double seconds, bool shortForm, int decimals, const NumberFormat& format)
{
    const bool negative = seconds < 0; // before rounding: -0.0004 is "-0.000"
    const int exactDecimals = std::clamp(decimals, 0, MaxExactDecimals);
    const int64_t scale = PowerOfTen(exactDecimals);
    const int64_t count = RoundToInt64(std::fabs(seconds) * static_cast<double>(scale));
    int64_t whole = count / scale;
    const int64_t fraction = count % scale;
    if (whole > SecondsPerYear || (whole == SecondsPerYear && fraction > 0))
        whole %= SecondsPerYear;

    const int64_t s = whole % 60;
    const int64_t m = whole / 60 % 60;
    int64_t h = whole / 3600;

    if (negative)
        text.Append(u'-');
    // Up to 24:59:59 the hours stay hours; from 25 hours on whole days lead.
    const bool withDays = h >= 25;
    if (withDays) {
        AppendNumber(text, h / 24);
        text.Append(u'd');
        h %= 24;
    }
    if (!shortForm || withDays)
        AppendFullClock(text, h, m, s);
    else
        AppendShortClock(text, h, m, s);
    if (decimals > 0) {
        text.Append(format.decimalSeparator);
        AppendNumber(text, fraction, exactDecimals);
        for (int i = exactDecimals; i < decimals; ++i)
            text.Append(u'0');
    }
}

} // namespace

QString FormatSeconds(double seconds, bool shortForm, int decimals, const NumberFormat& format)
{
    TextBuffer text(SecondsRoom(decimals));
    AppendSeconds(text, seconds, shortForm, decimals, format);
    return text.Text();
}

void WriteSecondsText(QString& text, QLatin1StringView prefix, double seconds, bool shortForm, int decimals,
                      const NumberFormat& format)
{
    TextBuffer buffer(prefix.size() + SecondsRoom(decimals));
    for (const char c : prefix)
        buffer.Append(char16_t(uchar(c)));
    AppendSeconds(buffer, seconds, shortForm, decimals, format);
    buffer.AssignTo(text);
}

std::optional<double> ReadTimeText(const QString& text, const NumberFormat& format)
{
    if (text == QLatin1String("N/A") || text.contains(QLatin1Char('<')))
        return 0.0;
    if (text.isEmpty())
        return std::nullopt;
    const bool negative = text.contains(QLatin1Char('-'));
    QString cleaned = text;
    cleaned.remove(QLatin1Char('-'));
    cleaned.remove(QLatin1Char(' '));
    ToAsciiUpper(cleaned);
    cleaned.replace(QLatin1Char('\''), QLatin1Char(':'));
    if (cleaned.isEmpty() || cleaned == QLatin1String("."))
        return std::nullopt;

    // The unit forms look for "." as the mark of a fraction whatever the separator; their sign is
    // dropped (only clock texts are negated).
    QStringView rest(cleaned);
    if (rest.contains(QLatin1Char('H'))) {
        const QStringView hoursText = TrimBlanks(NextToken(u"H", rest));
        if (hoursText.contains(QLatin1Char('.'))) {
            const std::optional<double> hours = ParseDecimalText(hoursText, format);
            if (!hours)
                return std::nullopt;
            return *hours * 3600;
        }
        const std::optional<int64_t> hours = ReadWhole(hoursText);
        if (!hours)
            return std::nullopt;
        if (!rest.contains(QLatin1Char('M')))
            return static_cast<double>(*hours * 3600);
        return ReadMinutesAndSeconds(rest, *hours, format);
    }
    if (rest.contains(QLatin1Char('M')))
        return ReadMinutesAndSeconds(rest, 0, format);

    // Clock form: [[h:]m:]s with the seconds as a decimal number.
    int64_t hours = 0;
    int64_t minutes = 0;
    if (!ReadClockHoursAndMinutes(rest, hours, minutes))
        return std::nullopt;
    const std::optional<double> seconds = ParseDecimalText(TrimBlanks(rest), format);
    if (!seconds)
        return std::nullopt;
    const double result = static_cast<double>((hours * 60 + minutes) * 60) + *seconds;
    return negative ? -result : result;
}

double ParseTimeText(const QString& text, const NumberFormat& format)
{
    return ReadTimeText(text, format).value_or(0.0);
}

std::optional<int32_t> ReadTimeTextMs(const QString& text, const NumberFormat& format)
{
    const bool negative = text.contains(QLatin1Char('-'));
    QString cleaned = text;
    cleaned.remove(QLatin1Char('-'));
    cleaned.remove(QLatin1Char(' '));
    cleaned.replace(QLatin1Char('\''), QLatin1Char(':'));
    if (cleaned.isEmpty() || cleaned == QLatin1String("."))
        return std::nullopt;

    QStringView rest(cleaned);
    int64_t hours = 0;
    int64_t minutes = 0;
    if (!ReadClockHoursAndMinutes(rest, hours, minutes))
        return std::nullopt;

    const QString separator(format.decimalSeparator);
    QString secondsText = rest.toString();
    if (!secondsText.contains(separator))
        secondsText += separator + QLatin1String("000");
    QStringView fractionText(secondsText);
    const std::optional<int64_t> seconds = ReadWhole(NextToken(QStringView(separator), fractionText));
    if (!seconds || fractionText.contains(separator))
        return std::nullopt;
    // The first three fraction digits, filled up with zeros: "5" is 500 ms, "4567" is 456 ms.
    const std::optional<int64_t> milliseconds = ReadWhole(PadRight(fractionText.toString(), 3, QStringLiteral("000")));
    if (!milliseconds)
        return std::nullopt;

    const int64_t total = ((hours * 60 + minutes) * 60 + *seconds) * 1000 + *milliseconds;
    if (total > INT32_MAX)
        return std::nullopt; // beyond the 596 hours that a 32-bit count holds
    return static_cast<int32_t>(negative ? -total : total);
}

int32_t TimeTextToMs(const QString& text, const NumberFormat& format)
{
    return ReadTimeTextMs(text, format).value_or(0);
}

QString NormalizeTimeText(const QString& text, const NumberFormat& format)
{
    const double value = ParseTimeText(text, format);
    const double magnitude = std::fabs(value);
    // The milliseconds are rounded on their own and do not carry into the seconds.
    const int64_t milliseconds = RoundToInt64(magnitude * 1000) % 1000;
    const int64_t whole = TruncToInt64(magnitude);

    TextBuffer result(1 + NumberRoom + 6 + 1 + 3);
    if (value < 0)
        result.Append(u'-');
    AppendShortClock(result, whole / 3600, whole / 60 % 60, whole % 60);
    result.Append(format.decimalSeparator);
    AppendNumber(result, milliseconds, 3);
    return result.Text();
}

double UnixSecondsToDateTime(int32_t seconds)
{
    return seconds / 86400.0 + 25569.0;
}

double UnixFloatToDateTime(double seconds)
{
    return seconds / 86400.0 + 25569.0;
}

QString FormatClockTime(double dateTime)
{
    constexpr int64_t msPerDay = 86400000;
    const int64_t ms = RoundToInt64(std::fabs(dateTime) * double(msPerDay)) % msPerDay;
    const int64_t seconds = ms / 1000;
    TextBuffer text(8);
    AppendNumber(text, seconds / 3600);
    text.Append(u':');
    AppendNumber(text, seconds / 60 % 60, 2);
    text.Append(u':');
    AppendNumber(text, seconds % 60, 2);
    return text.Text();
}

QString ElapsedSecondsText(const QElapsedTimer& timer)
{
    return SecondsText(std::chrono::nanoseconds(timer.nsecsElapsed()));
}

QString SecondsText(std::chrono::nanoseconds duration)
{
    return QString::number(double(duration.count()) / 1e9, 'f', 3);
}
