#include "feed/sharedfeedtext.h"

#include "feed/feedfields.h"
#include "model/internedtext.h"

#include <array>
#include <cstdint>

QString FeedTextLike(std::string_view field, const QString& known)
{
    if (!field.empty() && known == QLatin1StringView(field.data(), static_cast<qsizetype>(field.size())))
        return known;
    return FeedText(field);
}

QString FeedShortText(std::string_view field)
{
    if (field.size() != 1 || field[0] <= ' ' || field[0] > '~')
        return FeedText(field);
    // Made once; copies share them.
    static const std::array<QString, 128> letters = [] {
        std::array<QString, 128> texts;
        for (char16_t c = u'!'; c <= u'~'; ++c)
            texts[c] = QString(QChar(c));
        return texts;
    }();
    return letters[static_cast<unsigned char>(field[0])];
}

QString FeedRecentText(std::string_view field)
{
    // Short fields only, by a hash of their bytes; an empty field keeps FeedText's null or empty.
    constexpr size_t Longest = 16;
    const size_t n = field.size();
    if (n == 0 || n > Longest)
        return FeedText(field);
    uint64_t h = n * 0x9E3779B97F4A7C15ull;
    for (const char c : field)
        h = (h ^ static_cast<unsigned char>(c)) * 0x100000001B3ull;
    // Room for some thousand texts: a race's car numbers, line and section names and statuses
    // seldom take the same slot in turns.
    thread_local std::array<QString, 2048> recent;
    QString& text = recent[(h * 0xD6E8FEB86659FD93ull) >> 53];
    if (text.size() == qsizetype(n)) {
        const QChar* chars = text.constData();
        size_t k = 0;
        while (k < n && chars[k].unicode() == static_cast<unsigned char>(field[k]))
            ++k;
        if (k == n)
            return text;
    }
    text = InternedText::KeptOrGiven(FeedText(field));
    return text;
}
