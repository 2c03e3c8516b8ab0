#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

#include <cstdint>

// CSV input of the import commands.

// The largest file any CSV import reads.
inline constexpr int64_t MaxCsvImportBytes = int64_t(64) << 20;

// The lines of a CSV file to import, or why it cannot be imported.
struct CsvImportText
{
    QStringList Lines; // each line without its break
    QString Error;     // empty when the lines could be read
};

// Reads a UTF-8 text file (a byte-order mark skipped) for an import: a missing, unreadable or
// empty file, or one above `maxBytes` (an import whose list is kept in a smaller file names its
// cap), gives an error naming the file and no lines.
CsvImportText ReadCsvImportFile(const QString& fileName, int64_t maxBytes = MaxCsvImportBytes);

// The fields of one line, separated by ",": a field in double quotes may hold commas and doubled
// quotes (as CsvField writes them); other fields are taken as they stand.
QStringList SplitCsvLine(QStringView line);
