/*
 * Loads a CSV file for an import and cuts its lines into fields. ReadCsvImportFile reads the whole
 * file under a size cap and returns its lines; SplitCsvLine then takes one line at a time. The
 * failures checked for come back as text in Error with Lines left empty, so a caller tests Error
 * first.
 */
#include "shared/csvreader.h"

#include "shared/unicodetextfile.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace {

// A cap as the messages give it: whole MiB, else KiB.
QString CsvCapText(int64_t bytes)
{
    // 3 << 20 gives "3 MiB" and 1536 << 10 gives "1536 KiB"; a remainder below 1 KiB is cut off.
    return bytes % (int64_t(1) << 20) == 0 ? QStringLiteral("%1 MiB").arg(bytes >> 20)
                                           : QStringLiteral("%1 KiB").arg(bytes >> 10);
}

} // namespace

CsvImportText ReadCsvImportFile(const QString& fileName, int64_t maxBytes)
{
    CsvImportText result;
    const QString name = QFileInfo(fileName).fileName();
    QFile file(fileName);
    if (!file.exists()) {
        result.Error = QStringLiteral("The file %1 does not exist.").arg(name);
        return result;
    }
    if (file.size() > maxBytes) {
        result.Error = QStringLiteral("The file %1 is larger than %2 and is not read.").arg(name, CsvCapText(maxBytes));
        return result;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        result.Error = QStringLiteral("The file %1 cannot be read: %2").arg(name, file.errorString());
        return result;
    }
    // One byte more than the file tells a file that grew since its size was taken; the buffer is
    // sized to the file, not to the cap.
    QByteArray bytes = file.read(std::min<qint64>(file.size(), maxBytes) + 1);
    if (file.error() != QFileDevice::NoError) {
        result.Error = QStringLiteral("The file %1 cannot be read: %2").arg(name, file.errorString());
        return result;
    }
    // Only a file that grew after the size test above gets here: the read asks for at most
    // maxBytes + 1 bytes.
    if (bytes.size() > maxBytes) {
        result.Error = QStringLiteral("The file %1 is larger than %2 and is not read.").arg(name, CsvCapText(maxBytes));
        return result;
    }
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    result.Lines = SplitTextLines(QString::fromUtf8(bytes));
    // Blank lines go from the end only; those between records stay, and a file of nothing but
    // blank lines counts as empty.
    while (!result.Lines.isEmpty() && result.Lines.constLast().trimmed().isEmpty())
        result.Lines.removeLast();
    if (result.Lines.isEmpty())
        result.Error = QStringLiteral("The file %1 is empty.").arg(name);
    return result;
}

// A quote opens a quoted field only as its first character, so a"b keeps its quote, while
// "a,""b""",c gives the fields a,"b" and c.
QStringList SplitCsvLine(QStringView line)
{
    QStringList fields;
    QString field;
    bool quoted = false;
    bool atStart = true;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        if (quoted) {
            if (c == QLatin1Char('"')) {
                if (i + 1 < line.size() && line[i + 1] == QLatin1Char('"')) {
                    field += c;
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                field += c;
            }
        } else if (c == QLatin1Char(',')) {
            fields << field;
            field.clear();
            atStart = true;
            // Skips the reset of atStart below, so that a quote right after the comma can open a
            // field.
            continue;
        } else if (c == QLatin1Char('"') && atStart) {
            quoted = true;
        } else {
            field += c;
        }
        atStart = false;
    }
    // The last field has no comma after it: "a," gives two fields, and an empty line gives one
    // empty field.
    fields << field;
    return fields;
}
