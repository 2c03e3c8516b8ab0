/*
 * Turns the bytes of ini values into numbers and texts, and doubles back into bytes. ParseSigned
 * does the work for both integer widths; the two public integer readers only hand it their
 * hexadecimal digit limit and their range. Each number reader answers nullopt unless its whole
 * input is used up, so a caller can fall back on its own default. The functions share no state,
 * and none of them looks at the locale.
 */
#include "shared/inivalues.h"

#include <QStringDecoder>
#include <charconv>
#include <cmath>
#include <limits>

namespace {

// Reads an optionally signed integer into a 64-bit value; hexadecimal digits are taken as a bit
// pattern of the given width.
std::optional<int64_t> ParseSigned(QByteArrayView text, int hexDigits, int64_t min, int64_t max)
{
    if (text.isEmpty())
        return std::nullopt;
    bool negative = false;
    qsizetype pos = 0;
    if (text[0] == '-' || text[0] == '+') {
        negative = text[0] == '-';
        ++pos;
    }
    bool hex = false;
    if (pos < text.size() && text[pos] == '$') {
        hex = true;
        ++pos;
    } else if (pos + 1 < text.size() && text[pos] == '0' && (text[pos + 1] == 'x' || text[pos + 1] == 'X')) {
        hex = true;
        pos += 2;
    }
    const char* first = text.data() + pos;
    const char* last = text.data() + text.size();
    if (first == last)
        return std::nullopt;
    if (hex) {
        // Leading zeros count as digits: "$000000001" has nine and is refused for 32 bits.
        if (last - first > hexDigits)
            return std::nullopt;
        uint64_t bits = 0;
        auto [end, ec] = std::from_chars(first, last, bits, 16);
        if (ec != std::errc() || end != last)
            return std::nullopt;
        if (negative)
            bits = 0 - bits;
        // Going through int32_t extends the sign of a 32-bit pattern: "$80000000" gives
        // -2147483648, and "-$1", negated above to all ones, gives -1.
        return hexDigits <= 8 ? int64_t(int32_t(uint32_t(bits))) : int64_t(bits);
    }
    uint64_t magnitude = 0;
    auto [end, ec] = std::from_chars(first, last, magnitude, 10);
    if (ec != std::errc() || end != last)
        return std::nullopt;
    if (negative) {
        // Negating min + 1 instead of min avoids signed overflow. For int the limit is 2147483647
        // + 1, so "-2147483648" passes and "-2147483649" does not.
        if (magnitude > uint64_t(-(min + 1)) + 1)
            return std::nullopt;
        return magnitude == 0 ? 0 : -int64_t(magnitude - 1) - 1;
    }
    if (magnitude > uint64_t(max))
        return std::nullopt;
    return int64_t(magnitude);
}

} // namespace

std::optional<int> ParseIniInteger(QByteArrayView text)
{
    auto value = ParseSigned(text, 8, std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
    if (!value)
        return std::nullopt;
    return int(*value);
}

std::optional<int64_t> ParseIniInt64(QByteArrayView text)
{
    return ParseSigned(text, 16, std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max());
}

std::optional<double> ParseIniFloat(QByteArrayView text)
{
    QByteArray buffer = text.toByteArray();
    // A comma beside a "." is left in place and stops from_chars, so "1,234.5" is refused.
    if (!buffer.contains('.') && buffer.count(',') == 1)
        buffer.replace(',', '.');
    const char* first = buffer.constData();
    const char* last = first + buffer.size();
    // std::from_chars takes a leading minus but no plus.
    if (first != last && *first == '+')
        ++first;
    if (first == last)
        return std::nullopt;
    double value = 0;
    auto [end, ec] = std::from_chars(first, last, value);
    if (ec != std::errc() || end != last)
        return std::nullopt;
    return value;
}

QByteArray FormatIniFloat(double value)
{
    char buffer[64];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    if (ec != std::errc())
        return QByteArray("0");
    return QByteArray(buffer, end - buffer);
}

QString DecodeIniText(QByteArrayView bytes)
{
    bool ascii = true;
    for (char c : bytes) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            ascii = false;
            break;
        }
    }
    if (ascii)
        return QString::fromLatin1(bytes);
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The conversion to QString runs the decoder, so hasError() has to be asked after it. Being
    // stateless, the decoder also reports a sequence cut off at the end: a lone byte E9 falls back
    // to Latin-1.
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return QString::fromLatin1(bytes);
    return text;
}
