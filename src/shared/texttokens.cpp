/*
 * Splits delimited text into tokens, pads text to a fixed width and trims blanks. The NextToken
 * and NextAnsiToken forms share TakeToken, which returns the text before the delimiter and moves
 * the caller's text past it, so repeated calls walk through a line. An empty remainder looks the
 * same whether the line ended with a delimiter or not.
 */
#include "shared/texttokens.h"

#include <string>

namespace {

QString Padding(qsizetype textLength, int width, const QString& fill)
{
    const qsizetype count = width - textLength;
    return count > 0 ? fill.repeated(count) : QString();
}

// One tokeniser for 8-bit and 16-bit text.
template <typename Char>
std::basic_string_view<Char> TakeToken(std::basic_string_view<Char> delimiter, std::basic_string_view<Char>& text)
{
    constexpr Char quote = Char('"');
    std::basic_string<Char> quotedDelimiter;
    std::basic_string_view<Char> lookFor = delimiter;
    // A token that opens with a quote ends at a quote followed by the delimiter, so delimiters
    // inside it are kept: with "," the text "a,b",c (quotes included) gives a,b and leaves c.
    if (!text.empty() && text.front() == quote) {
        text.remove_prefix(1);
        quotedDelimiter.reserve(delimiter.size() + 1);
        quotedDelimiter += quote;
        quotedDelimiter += delimiter;
        lookFor = quotedDelimiter;
    }

    // A one-character delimiter (the feed's separator) is looked for as a character.
    const size_t at = delimiter.empty()     ? std::basic_string_view<Char>::npos
                      : lookFor.size() == 1 ? text.find(lookFor.front())
                                            : text.find(lookFor);
    if (at != std::basic_string_view<Char>::npos) {
        const std::basic_string_view<Char> token = text.substr(0, at);
        text.remove_prefix(at + lookFor.size());
        return token;
    }

    std::basic_string_view<Char> token = text;
    // The last quoted token has no delimiter after it, so its closing quote is still there and is
    // taken off here.
    if (lookFor.size() > 1 && lookFor.front() == quote && !token.empty() && token.back() == quote)
        token.remove_suffix(1);
    text = {};
    return token;
}

std::u16string_view AsU16(QStringView view)
{
    return {reinterpret_cast<const char16_t*>(view.utf16()), static_cast<size_t>(view.size())};
}

QStringView AsQt(std::u16string_view view)
{
    return QStringView(view.data(), static_cast<qsizetype>(view.size()));
}

} // namespace

QString PadLeft(const QString& text, int width, const QString& fill)
{
    if (width <= 0)
        return QString();
    // Text longer than the width loses its right end: "12345" at width 3 gives "123", while "7"
    // filled with "0" gives "007".
    return (Padding(text.size(), width, fill) + text).left(width);
}

QString PadRight(const QString& text, int width, const QString& fill)
{
    if (width <= 0)
        return QString();
    return (text + Padding(text.size(), width, fill)).left(width);
}

// The token is a view of the caller's characters and is valid only as long as their storage is.
QStringView NextToken(QStringView delimiter, QStringView& text)
{
    std::u16string_view rest = AsU16(text);
    const std::u16string_view token = TakeToken(AsU16(delimiter), rest);
    text = AsQt(rest);
    return AsQt(token);
}

QString NextToken(const QString& delimiter, QString& text)
{
    QStringView rest(text);
    // The token is copied out before text is assigned, because until then it points into the old
    // text.
    const QString token = NextToken(QStringView(delimiter), rest).toString();
    text = rest.toString();
    return token;
}

std::string_view NextAnsiToken(std::string_view delimiter, std::string_view& text)
{
    return TakeToken(delimiter, text);
}

QByteArray NextAnsiToken(const QByteArray& delimiter, QByteArray& text)
{
    std::string_view rest(text.constData(), static_cast<size_t>(text.size()));
    const std::string_view token =
        TakeToken(std::string_view(delimiter.constData(), static_cast<size_t>(delimiter.size())), rest);
    const QByteArray result(token.data(), static_cast<qsizetype>(token.size()));
    text = QByteArray(rest.data(), static_cast<qsizetype>(rest.size()));
    return result;
}

QStringView TrimBlanks(QStringView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    // Codes up to 32 cover tabs, line ends and other control characters as well as the space.
    while (begin < end && text[begin].unicode() <= 32)
        ++begin;
    while (end > begin && text[end - 1].unicode() <= 32)
        --end;
    return text.sliced(begin, end - begin);
}
