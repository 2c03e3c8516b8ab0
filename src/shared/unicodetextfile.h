#pragma once

#include <QString>
#include <QStringList>
#include <stdexcept>

// A file that cannot be opened or read.
class TextFileError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Replaces `lines` with the lines of a UTF-16 text file: little-endian unless it starts with the
// big-endian byte-order mark (a little-endian mark is skipped too), up to the first zero unit, split
// at CR, LF and CR LF. Throws TextFileError when the file cannot be read; `lines` is then unchanged.
void LoadUnicodeTextFile(const QString& fileName, QStringList& lines);

// The lines of a text: each CR, LF or CR LF ends one; a last line without its break counts, a
// break at the very end adds no empty line.
QStringList SplitTextLines(QStringView text);
