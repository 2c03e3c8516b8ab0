#include "feed/sharedfeedtext.h"

#include "feed/feedfields.h"

#include <array>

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
