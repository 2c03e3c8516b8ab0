/*
 * Turns a file into one string: the raw bytes settle the encoding and serve the UTF-8 case, while
 * a UTF-16 mark sends the file name to LoadUnicodeTextFile, whose lines are joined with line
 * feeds.
 */
#include "export/importfile.h"

#include "shared/unicodetextfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

ImportFileText ReadImportFile(const QString& fileName)
{
    ImportFileText result;
    const auto fail = [&](const QString& reason) {
        result.Error = QStringLiteral("Could not read ") + QDir::toNativeSeparators(fileName) + QStringLiteral(": ") + reason;
        return result;
    };
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return fail(file.errorString());
    // Tested before readAll, so an oversized file is never pulled into memory; a file of exactly
    // 64 MiB still passes.
    if (file.size() > kLargestImportFile)
        return fail(QStringLiteral("the file is larger than 64 MiB."));
    const QByteArray bytes = file.readAll();
    // readAll has no failure result of its own, only a short or empty array, so error() has to be
    // asked.
    if (file.error() != QFileDevice::NoError)
        return fail(file.errorString());
    const bool utf16 = bytes.size() >= 2 && ((uchar(bytes[0]) == 0xFF && uchar(bytes[1]) == 0xFE) ||
                                             (uchar(bytes[0]) == 0xFE && uchar(bytes[1]) == 0xFF));
    if (utf16) {
        QStringList lines;
        try {
            LoadUnicodeTextFile(fileName, lines);
        } catch (const TextFileError& error) {
            return fail(QString::fromUtf8(error.what()));
        }
        result.Text = lines.join(QLatin1Char('\n'));
    } else {
        QStringDecoder decoder(QStringDecoder::Utf8);
        result.Text = decoder.decode(bytes); // skips a leading EF BB BF
    }
    result.Ok = true;
    return result;
}
