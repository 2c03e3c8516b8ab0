/*
 * Formats fields as comma-separated lines and writes them through a QSaveFile, which leaves the
 * target untouched until it is committed. A writer goes through Open, WriteLine for each row, then
 * Commit; the first failure sets a flag that makes later writes and the commit return false.
 */
#include "shared/csvwriter.h"

QString CsvField(const QString& text)
{
    const bool needsQuotes = text.contains(QLatin1Char(',')) || text.contains(QLatin1Char('"')) ||
                             text.contains(QLatin1Char('\r')) || text.contains(QLatin1Char('\n'));
    if (!needsQuotes)
        return text;
    QString quoted = text;
    // Inner quotes are doubled before the outer pair is added, so the outer pair stays single: a"b
    // becomes "a""b".
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QString CsvLine(const QStringList& fields, bool trailingComma)
{
    QString line;
    for (qsizetype i = 0; i < fields.size(); ++i) {
        if (i > 0 && !trailingComma)
            line += QLatin1Char(',');
        line += CsvField(fields[i]);
        if (trailingComma)
            line += QLatin1Char(',');
    }
    return line;
}

CsvFileWriter::CsvFileWriter(const QString& fileName) : file_(fileName) {}

bool CsvFileWriter::Open()
{
    failed_ = false;
    if (!file_.open(QIODevice::WriteOnly))
        return Fail();
    return true;
}

bool CsvFileWriter::WriteLine(const QStringList& fields, bool trailingComma)
{
    if (failed_ || !file_.isOpen())
        return false;
    const QByteArray bytes = CsvLine(fields, trailingComma).toUtf8() + "\r\n";
    if (file_.write(bytes) != bytes.size())
        return Fail();
    return true;
}

bool CsvFileWriter::Commit()
{
    if (failed_ || !file_.isOpen()) {
        // After a failed write the lines written so far are given up, so a partial export never
        // replaces the old file.
        file_.cancelWriting();
        return false;
    }
    if (!file_.commit())
        return Fail();
    return true;
}

QString CsvFileWriter::ErrorString() const
{
    return QStringLiteral("Cannot write %1: %2").arg(file_.fileName(), file_.errorString());
}

bool CsvFileWriter::Fail()
{
    failed_ = true;
    return false;
}
