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
    // Room for some thousand texts: a race's car numbers, line and section names and statuses
    // seldom take the same slot in turns.
    thread_local std::array<QString, size_t(1) << 11> recent;
    QString& text = recent[FeedFieldSlot(field, 11)];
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
