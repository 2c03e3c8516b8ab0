/*
 * Replaces control characters in a string by visible escapes, counting them first so that text
 * without any is returned unchanged.
 */
#include "shared/controltext.h"

namespace {

bool IsControl(char16_t c)
{
    return c < 0x20 || (c >= 0x7F && c <= 0x9F);
}

} // namespace

QString EscapeControlCharacters(const QString& text)
{
    qsizetype controls = 0;
    for (const QChar c : text)
        controls += IsControl(c.unicode()) ? 1 : 0;
    if (controls == 0)
        return text;
    QString escaped;
    // An escape puts four characters in place of one, hence three more for each control; U+001B
    // becomes \x1B.
    escaped.reserve(text.size() + 3 * controls);
    static constexpr char Hex[] = "0123456789ABCDEF";
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (!IsControl(u)) {
            escaped += c;
            continue;
        }
        escaped += QLatin1String("\\x");
        escaped += QLatin1Char(Hex[u >> 4]);
        escaped += QLatin1Char(Hex[u & 0xF]);
    }
    return escaped;
}
