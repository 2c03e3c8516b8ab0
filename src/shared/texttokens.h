#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>
#include <string_view>

// Padding and tokenising of texts.

// The first `width` characters of the fill repeated (width - length of text) times followed by the
// text. A longer text is cut to its leftmost `width` characters; a width of 0 or less gives "".
QString PadLeft(const QString& text, int width, const QString& fill);

// The first `width` characters of the text followed by the fill repeated as often.
QString PadRight(const QString& text, int width, const QString& fill);

// Cuts the first token off `text`: the part before the first delimiter, the rest stays in `text`;
// without a delimiter the whole text and `text` becomes empty. A text that starts with a double
// quote is read as a quoted token: the quote is dropped and the token ends at a quote followed by
// the delimiter (or at the end, where a closing quote is dropped), so a quoted token may hold the
// delimiter. An empty delimiter never occurs. Never reads outside the text.
QString NextToken(const QString& delimiter, QString& text);
QStringView NextToken(QStringView delimiter, QStringView& text);

// The same on 8-bit text (one byte a character); the view form allocates nothing and returns a
// view into the text.
QByteArray NextAnsiToken(const QByteArray& delimiter, QByteArray& text);
std::string_view NextAnsiToken(std::string_view delimiter, std::string_view& text);

// The text without the blanks and control characters (code 32 and below) at both ends.
QStringView TrimBlanks(QStringView text);
