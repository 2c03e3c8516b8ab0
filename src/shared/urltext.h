#pragma once

#include <QString>
#include <optional>
#include <stdexcept>

// Decoding and splitting of URLs (the program updater and the entry-list download).

// A "%" not followed by two hexadecimal digits.
class UrlDecodeError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Decodes "%XX" escapes and "+" (a blank). A run of escapes that forms valid UTF-8 gives its
// characters; any other escaped byte gives the character of that code (0 to 255). Throws
// UrlDecodeError for a "%" without two hexadecimal digits, also at the end of the text.
QString UrlDecode(const QString& text);

// The URL up to and including its last character that is one of `delimiters`, decoded; "" when none
// occurs. Split before decoding, so an escaped delimiter never splits.
QString ExtractUrlPath(const QString& url, const QString& delimiters);

// The URL after that character, decoded; the whole URL decoded when no delimiter occurs. The result
// may hold "/", ".." or control characters that came escaped: check it with SafeDownloadName before
// naming a file with it.
QString ExtractUrlFileName(const QString& url, const QString& delimiters);

// The name unchanged when it is safe as the name of a file inside a download folder; nullopt for an
// empty or blank name, ".", "..", a name holding "/" or "\" or a control character, and a name
// longer than 255 bytes in UTF-8.
std::optional<QString> SafeDownloadName(const QString& name);
