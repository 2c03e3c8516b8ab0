#include "feed/json/jsontextbuilder.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

JsonTextBuilder::JsonTextBuilder(qsizetype capacity)
{
    FBuffer.resize(capacity > 0 ? capacity : 16);
    FData = reinterpret_cast<char16_t*>(FBuffer.data());
    FCapacity = FBuffer.size();
}

void JsonTextBuilder::Grow(qsizetype extra)
{
    qsizetype capacity = FCapacity * 2;
    if (capacity < FLength + extra)
        capacity = FLength + extra;
    FBuffer.resize(capacity);
    FData = reinterpret_cast<char16_t*>(FBuffer.data());
    FCapacity = capacity;
}

void JsonTextBuilder::AppendAscii(const char* text, qsizetype length)
{
    char16_t* out = Reserve(length);
    for (qsizetype i = 0; i < length; ++i)
        out[i] = static_cast<unsigned char>(text[i]);
    FLength += length;
}

void JsonTextBuilder::Append(QStringView text)
{
    char16_t* out = Reserve(text.size());
    std::memcpy(out, text.utf16(), size_t(text.size()) * sizeof(char16_t));
    FLength += text.size();
}

void JsonTextBuilder::AppendRepeated(char16_t c, qsizetype count)
{
    if (count <= 0)
        return;
    char16_t* out = Reserve(count);
    for (qsizetype i = 0; i < count; ++i)
        out[i] = c;
    FLength += count;
}

void JsonTextBuilder::AppendNumber(double value)
{
    char digits[40];
    // Whole numbers of up to 15 digits are the common case (times, counts): their digits directly.
    if (std::fabs(value) < 1e15 && value == std::trunc(value)) {
        const auto [end, ec] = std::to_chars(digits, digits + sizeof digits, static_cast<int64_t>(value));
        AppendAscii(digits, end - digits);
        return;
    }
    // JSON has no NaN or infinity, and the reader refuses numbers beyond a double: such a value
    // (only code can make one) is written as null, so every written text reads back.
    if (!std::isfinite(value)) {
        AppendAscii("null");
        return;
    }
    // printf's %.15g chooses fixed or scientific form and drops trailing zeros as the general form
    // does; only its exponent is written differently ("1e+21", "1.5e-07" become "1E21", "1.5E-7").
    const auto [end, ec] = std::to_chars(digits, digits + sizeof digits, value, std::chars_format::general, 15);
    const char* e = static_cast<const char*>(std::memchr(digits, 'e', size_t(end - digits)));
    if (!e) {
        AppendAscii(digits, end - digits);
        return;
    }
    AppendAscii(digits, e - digits);
    Append(u'E');
    const char* p = e + 1;
    if (*p == '-')
        Append(u'-');
    if (*p == '-' || *p == '+')
        ++p;
    while (p + 1 < end && *p == '0')
        ++p;
    AppendAscii(p, end - p);
}

void JsonTextBuilder::AppendQuoted(QStringView text)
{
    static constexpr char hex[] = "0123456789ABCDEF";
    // In pieces, each with room for six characters per input character (\u00XX), so a long text
    // does not reserve six times its length at once.
    constexpr qsizetype pieceLength = 4096;
    Append(u'"');
    const char16_t* p = text.utf16();
    const char16_t* const end = p + text.size();
    while (p != end) {
        const char16_t* const pieceEnd = end - p > pieceLength ? p + pieceLength : end;
        // One more for the low half of a surrogate pair that ends past the piece.
        char16_t* out = Reserve((pieceEnd - p) * 6 + 1);
        char16_t* const start = out;
        for (; p < pieceEnd; ++p) {
            const char16_t c = *p;
            if (c >= 32 && c != u'"' && c != u'\\' && !QChar::isSurrogate(c)) {
                *out++ = c;
                continue;
            }
            if (QChar::isHighSurrogate(c) && p + 1 != end && QChar::isLowSurrogate(p[1])) {
                *out++ = c;
                *out++ = *++p;
                continue;
            }
            if (QChar::isSurrogate(c)) {
                // A lone half of a pair has no UTF-8 form: escaped, it reads back as it was.
                *out++ = u'\\';
                *out++ = u'u';
                for (int shift = 12; shift >= 0; shift -= 4)
                    *out++ = char16_t(hex[(c >> shift) & 15]);
                continue;
            }
            *out++ = u'\\';
            switch (c) {
            case u'"':
                *out++ = u'"';
                break;
            case u'\\':
                *out++ = u'\\';
                break;
            case 8:
                *out++ = u'b';
                break;
            case 9:
                *out++ = u't';
                break;
            case 10:
                *out++ = u'n';
                break;
            case 12:
                *out++ = u'f';
                break;
            case 13:
                *out++ = u'r';
                break;
            default:
                *out++ = u'u';
                *out++ = u'0';
                *out++ = u'0';
                *out++ = char16_t(hex[c >> 4]);
                *out++ = char16_t(hex[c & 15]);
                break;
            }
        }
        FLength += out - start;
    }
    Append(u'"');
}
