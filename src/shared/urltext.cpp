/*
 * Splits URLs at their last delimiter, decodes the parts and tests names for use as file names.
 * The extracting functions cut the raw URL first and pass the piece to UrlDecode, which gathers
 * neighbouring escapes as bytes and has them turned into characters together. Since decoding can
 * bring out a "/", SafeDownloadName has to be applied to the decoded name, not to the URL.
 */
#include "shared/urltext.h"

#include <QByteArray>

#include "shared/asciitext.h"
#include "shared/texttokens.h"

namespace {

bool IsContinuation(uint8_t byte, uint8_t low = 0x80, uint8_t high = 0xBF)
{
    return byte >= low && byte <= high;
}

// Length of the valid UTF-8 sequence at `bytes[at]`, or 0 when none starts there.
int Utf8SequenceLength(const QByteArray& bytes, qsizetype at)
{
    const auto byte = [&](qsizetype i) -> uint8_t {
        // Past the end reads as 0, which is no continuation byte, so a sequence cut short gets
        // length 0.
        return at + i < bytes.size() ? static_cast<uint8_t>(bytes[at + i]) : 0;
    };
    const uint8_t lead = byte(0);
    if (lead < 0x80)
        return 1;
    // C0 and C1 are left out because they could only start overlong forms of ASCII characters.
    if (lead >= 0xC2 && lead <= 0xDF)
        return IsContinuation(byte(1)) ? 2 : 0;
    if (lead >= 0xE0 && lead <= 0xEF) {
        // No overlong forms (E0 80..9F) and no surrogates (ED A0..BF).
        const uint8_t low = lead == 0xE0 ? 0xA0 : 0x80;
        const uint8_t high = lead == 0xED ? 0x9F : 0xBF;
        return IsContinuation(byte(1), low, high) && IsContinuation(byte(2)) ? 3 : 0;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        // No overlong forms (F0 80..8F) and nothing beyond U+10FFFF (F4 90..).
        const uint8_t low = lead == 0xF0 ? 0x90 : 0x80;
        const uint8_t high = lead == 0xF4 ? 0x8F : 0xBF;
        return IsContinuation(byte(1), low, high) && IsContinuation(byte(2)) && IsContinuation(byte(3)) ? 4 : 0;
    }
    return 0;
}

void AppendEscapedBytes(QString& text, const QByteArray& bytes)
{
    qsizetype i = 0;
    while (i < bytes.size()) {
        const int length = Utf8SequenceLength(bytes, i);
        // Lengths 0 and 1 both take a single byte, so the loop always advances: a lone E9 becomes
        // U+00E9, while C3 A9 is taken below as one character.
        if (length <= 1) {
            // ASCII, or a byte that starts no valid sequence: the character of that code.
            text += QChar(static_cast<char16_t>(static_cast<uint8_t>(bytes[i])));
            ++i;
            continue;
        }
        text += QString::fromUtf8(bytes.constData() + i, length);
        i += length;
    }
}

qsizetype LastDelimiter(const QString& url, const QString& delimiters)
{
    for (qsizetype i = url.size() - 1; i >= 0; --i) {
        if (delimiters.contains(url[i]))
            return i;
    }
    return -1;
}

} // namespace

QString UrlDecode(const QString& text)
{
    QString result;
    result.reserve(text.size());
    QByteArray escaped; // the current run of consecutive escapes
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char('%')) {
            // An escape cut off by the end of the text gets -1 for the missing digit and throws
            // like a wrong one.
            const int high = i + 1 < text.size() ? HexDigitValue(text[i + 1].unicode()) : -1;
            const int low = i + 2 < text.size() ? HexDigitValue(text[i + 2].unicode()) : -1;
            if (high < 0 || low < 0)
                throw UrlDecodeError("\"%" + text.mid(i + 1, 2).toStdString() + "\" is not a valid escape in \"" +
                                     text.toStdString() + "\"");
            escaped += static_cast<char>(high * 16 + low);
            i += 2;
            continue;
        }
        // A plain character ends the run, so the bytes are written out before it to keep the
        // order; "%C3%A9" gives one character, "%C3x%A9" three.
        if (!escaped.isEmpty()) {
            AppendEscapedBytes(result, escaped);
            escaped.clear();
        }
        // Only a literal "+" becomes a blank; "%2B" goes through the escaped bytes and stays a
        // plus.
        result += c == QLatin1Char('+') ? QLatin1Char(' ') : c;
    }
    // Writes out a run that reaches the end of the text, which no plain character has flushed.
    AppendEscapedBytes(result, escaped);
    return result;
}

QString ExtractUrlPath(const QString& url, const QString& delimiters)
{
    const qsizetype last = LastDelimiter(url, delimiters);
    return last < 0 ? QString() : UrlDecode(url.left(last + 1));
}

QString ExtractUrlFileName(const QString& url, const QString& delimiters)
{
    // With no delimiter the index is -1, so the cut starts at 0 and takes the whole URL. With "/"
    // as delimiter, "a/b%2Fc" gives "b/c" here and "a/" as its path.
    return UrlDecode(url.mid(LastDelimiter(url, delimiters) + 1));
}

std::optional<QString> SafeDownloadName(const QString& name)
{
    // Trimming serves the test only: a name with blanks around it passes and is returned with
    // them.
    if (TrimBlanks(name).isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return std::nullopt;
    for (const QChar c : name) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.category() == QChar::Other_Control)
            return std::nullopt;
    }
    // Counted in bytes, not characters: 128 letters of two bytes each make 256 and are refused.
    if (name.toUtf8().size() > 255)
        return std::nullopt;
    return name;
}
