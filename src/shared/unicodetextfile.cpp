/*
 * Turns the bytes of a UTF-16 file into lines. LoadUnicodeTextFile reads the whole file, builds
 * the text unit by unit in the byte order its mark gives, and hands it to SplitTextLines, which
 * also works alone on any text.
 */
#include "shared/unicodetextfile.h"

#include <QFile>

QStringList SplitTextLines(QStringView text)
{
    QStringList lines;
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n) {
        const qsizetype start = i;
        while (i < n && text[i] != QLatin1Char('\r') && text[i] != QLatin1Char('\n'))
            ++i;
        lines.append(text.sliced(start, i - start).toString());
        // CR is tested before LF, so CR LF is one break while LF CR is two: "a", CR, LF, LF, "b"
        // gives "a", "" and "b".
        if (i < n && text[i] == QLatin1Char('\r'))
            ++i;
        if (i < n && text[i] == QLatin1Char('\n'))
            ++i;
    }
    return lines;
}

void LoadUnicodeTextFile(const QString& fileName, QStringList& lines)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw TextFileError("Cannot open " + fileName.toStdString() + ": " + file.errorString().toStdString());
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw TextFileError("Cannot read " + fileName.toStdString() + ": " + file.errorString().toStdString());

    // Whole 16-bit units only: an odd last byte is the low byte of a unit whose high byte is zero.
    const qsizetype unitCount = (bytes.size() + 1) / 2;
    // Reading past the end gives 0, which covers files too short for a mark and an odd size: 5
    // bytes make 3 units, the last one's second byte being 0.
    const auto byteAt = [&](qsizetype i) -> uint8_t { return i < bytes.size() ? static_cast<uint8_t>(bytes[i]) : 0; };
    bool bigEndian = false;
    qsizetype unit = 0;
    if (byteAt(0) == 0xFF && byteAt(1) == 0xFE) {
        unit = 1;
    } else if (byteAt(0) == 0xFE && byteAt(1) == 0xFF) {
        bigEndian = true;
        unit = 1;
    }

    QString text;
    text.reserve(unitCount - unit);
    for (; unit < unitCount; ++unit) {
        const uint8_t first = byteAt(2 * unit);
        const uint8_t second = byteAt(2 * unit + 1);
        const char16_t code =
            bigEndian ? static_cast<char16_t>(first << 8 | second) : static_cast<char16_t>(second << 8 | first);
        if (code == 0)
            break;
        text += QChar(code);
    }
    // Assigned only after all reading is done, so a throw above leaves the caller's lines as they
    // were.
    lines = SplitTextLines(text);
}
