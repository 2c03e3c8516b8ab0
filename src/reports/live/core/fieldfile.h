#pragma once

// A field file (".fields"): the title row of a live window's grid, which is its column set. One
// title per line in column order, every line (the last too) ended by CR LF, in the Windows code
// page without byte-order mark. A file that starts with a UTF-8 or UTF-16 byte-order mark is read
// in that encoding, and the row read from it is written back in the same encoding.
//
// The timing windows keep one file per session-code prefix in the data folder (SessionFieldFile);
// the running order and the pit-lane monitor keep one each.

#include <QDate>
#include <QString>
#include <QStringList>

class FieldFile
{
public:
    enum class Encoding { Windows1252, Utf8, Utf16LittleEndian, Utf16BigEndian };

    // The most titles each window takes from a file; lines beyond are dropped.
    static constexpr int TimingWindowColumns = 50;
    static constexpr int RunningOrderColumns = 22;
    static constexpr int PitLaneMonitorColumns = 13;

    QStringList Titles;
    Encoding FileEncoding = Encoding::Windows1252;

    // Replaces the titles with the file's lines, at most `maxTitles`; an empty line is a title of
    // one blank. False, with the reason, when the file cannot be read or holds no text (a binary
    // or damaged file): the titles and the encoding are then unchanged.
    bool Read(const QString& fileName, int maxTitles, QString* error = nullptr);
    // Writes every title, one line each, in the file's encoding. A title the Windows code page
    // cannot hold makes a file of that code page a UTF-8 file, so no title is lost. The file is
    // replaced whole or not at all; false, with the reason, when it cannot be written.
    bool Write(const QString& fileName, QString* error = nullptr) const;
};

// The session field file of the timing windows: `dataFolder` + the longest leading part of the
// session code for which such a file exists + ".fields", else `dataFolder` + ".fields". The code
// is made safe as a file name first, and a name that would leave the folder is never tried.
QString SessionFieldFile(const QString& dataFolder, const QString& sessionCode);

// The title row of a window that keeps one field file `stem` + ".fields" in `dataFolder` (the
// running order, the pit-lane monitor).
enum class TitleRowSource { Defaults, File, Unreadable };

// The row a window's title build starts from: with `reset` or without the file `defaults`;
// otherwise the file's row (at most `maxTitles`). A file that cannot be read is moved aside as
// `stem` + "_" + `today` ("yyyy-mm-dd") + ".fields" (or, when that name is taken, the first free
// name with "_2", "_3", ... added) and `titles` stays as it was.
TitleRowSource ReadTitleRowFile(const QString& dataFolder, const QString& stem, int maxTitles,
                                const QStringList& defaults, bool reset, QStringList& titles, const QDate& today);
// Writes the title row; false when it cannot (the windows ignore that).
bool WriteTitleRowFile(const QString& dataFolder, const QString& stem, const QStringList& titles);
