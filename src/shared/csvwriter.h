#pragma once

#include <QSaveFile>
#include <QString>
#include <QStringList>

// CSV output of grids and datasets.

// One field as RFC 4180 writes it: unchanged unless it holds a comma, a double quote, CR or LF;
// such a field is put in double quotes with every double quote inside doubled. So a line of plain
// fields is written byte for byte as it is, and a comma in a cell no longer shifts the columns.
QString CsvField(const QString& text);

// The fields joined by commas; with `trailingComma` every field is followed by a comma.
QString CsvLine(const QStringList& fields, bool trailingComma = false);

// Writes a CSV file as UTF-8, every line ended by CR LF. The file replaces an existing one of that
// name only when Commit() succeeds, so a failed export leaves the old file as it was.
class CsvFileWriter
{
public:
    explicit CsvFileWriter(const QString& fileName);

    // False when the file cannot be created.
    bool Open();
    // False once a write failed; later lines are not written.
    bool WriteLine(const QStringList& fields, bool trailingComma = false);
    bool Commit();

    // Why Open, WriteLine or Commit failed, with the file name.
    QString ErrorString() const;

private:
    bool Fail();

    QSaveFile file_;
    bool failed_ = false;
};
