/*
 * Builds names from free text by replacing characters in a copy, so the caller's text stays as it
 * is. The three functions share no state; they differ in the characters they accept and in what
 * stands in for the others.
 */
#include "shared/filenames.h"

#include "shared/texttokens.h"

namespace {

bool IsAsciiLetter(char16_t c)
{
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}

} // namespace

QString DashedFileName(const QString& text)
{
    QString result = text;
    // Taking the characters by non-const reference detaches `result` from `text` before the first
    // replacement.
    for (QChar& c : result) {
        switch (c.unicode()) {
        case u'/':
            c = QLatin1Char('_');
            break;
        case u'\\':
        case u':':
        case u'*':
        case u'?':
        case u'<':
        case u'>':
        case u'|':
        case u' ':
        case u'"':
            c = QLatin1Char('-');
            break;
        default:
            break;
        }
    }
    return result;
}

QString SafeFileName(const QString& text)
{
    QString result = TrimBlanks(text).toString();
    for (QChar& c : result) {
        const char16_t u = c.unicode();
        // Blanks inside the text stay: "A/B: 1" becomes "A_B_ 1", where DashedFileName gives
        // "A_B--1".
        if (u < 32 || u == u'*' || u == u'/' || u == u':' || u == u'<' || u == u'>' || u == u'?' || u == u'\\' ||
            u == u'|' || u == u'"')
            c = QLatin1Char('_');
    }
    return result;
}

QString MakeValidIdent(const QString& text)
{
    QString result;
    result.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        // A digit is kept only after something was written: "24h" becomes "_4h". An empty text
        // stays empty.
        const bool valid = IsAsciiLetter(c) || c == u'_' || (!result.isEmpty() && c >= u'0' && c <= u'9');
        result += valid ? QChar(c) : QLatin1Char('_');
        // A character outside the basic plane is one character: one "_" for its surrogate pair.
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
    }
    return result;
}
