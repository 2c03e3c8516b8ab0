#pragma once

// Reading a report file for the CSV importer: it is only read and shown, never applied.

#include <QString>

// The largest file the importer reads.
inline constexpr qint64 kLargestImportFile = 64LL * 1024 * 1024;

struct ImportFileText
{
    bool Ok = false;
    QString Text;
    QString Error; // names the file and the reason
};

// The text of a file: UTF-16 when it starts with the byte-order mark FF FE (little-endian) or
// FE FF (big-endian), otherwise UTF-8 with the mark EF BB BF skipped and invalid bytes shown as
// replacement characters. A file that cannot be read, or one above kLargestImportFile, gives an
// error instead.
ImportFileText ReadImportFile(const QString& fileName);
