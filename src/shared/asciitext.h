#pragma once

// Comparisons of a text with a short ASCII literal ("Active", "IN PIT", "GTA"), written out in
// place: the orderings ask them of every car at every timing line, and the library call of
// QString's comparison costs more than the few characters compared.

#include <QString>

#include <cstddef>

// Whether `text` is exactly `ascii` (as text == QLatin1String(ascii)).
template <std::size_t N> inline bool IsAsciiText(const QString& text, const char (&ascii)[N])
{
    constexpr qsizetype n = N - 1;
    if (text.size() != n)
        return false;
    const QChar* c = text.constData();
    for (qsizetype i = 0; i < n; ++i)
        if (c[i].unicode() != char16_t(static_cast<unsigned char>(ascii[i])))
            return false;
    return true;
}

// Whether the two texts hold the same characters (as a == b), written out in place: the short names
// of lines, sections and cars compared at every crossing cost less so than through the library
// call.
inline bool IsSameText(const QString& a, const QString& b)
{
    const qsizetype n = a.size();
    if (b.size() != n)
        return false;
    const QChar* x = a.constData();
    const QChar* y = b.constData();
    if (x == y)
        return true;
    for (qsizetype i = 0; i < n; ++i)
        if (x[i] != y[i])
            return false;
    return true;
}

// Whether `text` equals `ascii` ignoring case (as text.compare(QLatin1String(ascii),
// Qt::CaseInsensitive) == 0). ASCII letters are folded here; a text with other characters is
// left to QString, which folds by the Unicode tables.
template <std::size_t N> inline bool IsAsciiTextIgnoringCase(const QString& text, const char (&ascii)[N])
{
    constexpr qsizetype n = N - 1;
    if (text.size() != n)
        return false;
    const QChar* c = text.constData();
    const auto lower = [](char16_t x) { return x >= u'A' && x <= u'Z' ? char16_t(x + (u'a' - u'A')) : x; };
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t x = c[i].unicode();
        if (x >= 0x80)
            return text.compare(QLatin1String(ascii, n), Qt::CaseInsensitive) == 0;
        if (lower(x) != lower(char16_t(static_cast<unsigned char>(ascii[i]))))
            return false;
    }
    return true;
}

// Whether `text`, trimmed of white space at both ends, equals `ascii` ignoring case (as
// text.trimmed().compare(QLatin1String(ascii), Qt::CaseInsensitive) == 0), without a trimmed copy.
template <std::size_t N> inline bool IsTrimmedAsciiTextIgnoringCase(const QString& text, const char (&ascii)[N])
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text.at(begin).isSpace())
        ++begin;
    while (end > begin && text.at(end - 1).isSpace())
        --end;
    if (begin == 0 && end == text.size())
        return IsAsciiTextIgnoringCase(text, ascii);
    return IsAsciiTextIgnoringCase(QString(text.constData() + begin, end - begin), ascii);
}

// The value of a hexadecimal digit (0-9, A-F, a-f), or -1 for any other character.
inline int HexDigitValue(char16_t c)
{
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    return -1;
}
