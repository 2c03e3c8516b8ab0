/*
 * Turns texts into the "_xHHHH_" form and back. The writing side works on UTF-8 bytes and the
 * reading side on UTF-16 units, so both share one sequence test, which gets at its text through a
 * small accessor function. Both walk the text once from front to back and step over what they have
 * just handled.
 */
#include "export/sheet/xlsxtext.h"

namespace {

bool IsHexDigitAscii(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

// Whether `text` holds "_xHHHH_" at `at`.
template <class Text, class Char>
bool EscapeSequenceAt(const Text& text, qsizetype at, Char (*toChar)(const Text&, qsizetype))
{
    // The length test comes first, so the accessors never read past the end; a sequence is seven
    // characters long.
    if (at + 7 > static_cast<qsizetype>(text.size()) || toChar(text, at) != '_' || toChar(text, at + 1) != 'x' ||
        toChar(text, at + 6) != '_')
        return false;
    for (qsizetype i = at + 2; i < at + 6; ++i)
        if (!IsHexDigitAscii(toChar(text, i)))
            return false;
    return true;
}

char ByteAt(const std::string_view& text, qsizetype i)
{
    return text[static_cast<size_t>(i)];
}

char AsciiAt(const QString& text, qsizetype i)
{
    const char16_t u = text.at(i).unicode();
    // A bare cast would turn U+015F into 0x5F, an underscore; NUL matches nothing the sequence
    // test looks for.
    return u < 0x80 ? static_cast<char>(u) : '\0';
}

void AppendEscape(std::string& out, unsigned code)
{
    static const char hex[] = "0123456789ABCDEF";
    out += "_x";
    for (int shift = 12; shift >= 0; shift -= 4)
        out += hex[code >> shift & 0xF];
    out += '_';
}

} // namespace

void XlsxEscapeTextInto(std::string& out, std::string_view utf8, bool controls)
{
    // Most texts hold no byte that can start an escape: copied as they are.
    const auto plain = [controls](unsigned char c) { return c != '_' && c != 0xEF && c >= (controls ? 0x20 : 0x01); };
    size_t i = 0;
    while (i < utf8.size() && plain(static_cast<unsigned char>(utf8[i])))
        ++i;
    out.assign(utf8.substr(0, i));
    if (i == utf8.size())
        return;
    for (; i < utf8.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(utf8[i]);
        // Only the "_" is escaped: "_x0041_" becomes "_x005F_x0041_". The closing "_" gets its own
        // turn in the loop, as it may open another sequence.
        if (c == '_' && EscapeSequenceAt<std::string_view, char>(utf8, static_cast<qsizetype>(i), ByteAt)) {
            AppendEscape(out, '_');
        } else if (c == 0 || (controls && c < 0x20 && c != '\t' && c != '\n')) {
            AppendEscape(out, c);
        } else if (c == 0xEF && i + 2 < utf8.size() && static_cast<unsigned char>(utf8[i + 1]) == 0xBF &&
                   (static_cast<unsigned char>(utf8[i + 2]) == 0xBE ||
                    static_cast<unsigned char>(utf8[i + 2]) == 0xBF)) {
            AppendEscape(out, static_cast<unsigned char>(utf8[i + 2]) == 0xBE ? 0xFFFE : 0xFFFF);
            // The character took three bytes (EF BF BE or EF BF BF); the loop's own step skips the
            // third.
            i += 2;
        } else {
            out += static_cast<char>(c);
        }
    }
}

QString XlsxUnescapeText(const QString& text)
{
    if (!text.contains(QLatin1String("_x")))
        return text;
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (EscapeSequenceAt<QString, char>(text, i, AsciiAt)) {
            out += QChar(static_cast<char16_t>(text.mid(i + 2, 4).toUInt(nullptr, 16)));
            // With the loop's step this passes all seven characters, so a decoded "_" is not read
            // again: "_x005F_x0041_" gives "_x0041_", not "A".
            i += 6;
        } else {
            out += text.at(i);
        }
    }
    return out;
}
