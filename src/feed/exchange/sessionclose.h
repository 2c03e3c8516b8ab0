#pragma once

// The session close (CloseSession): called by the input loop when the track goes "COLD" or "C" and
// by File > New > "Logfile" (with the run time added to the run name). It finishes the session's
// files:
//  1. with `addRunTime`, the run name gains "(" + the session's time of day as
//     "yyyy-MM-dd_Hmmss" + ")", so the log's final name and the next log's name carry it;
//  2. the line "*** Close Session - ..." goes into the raw feed log;
//  3. the session file is saved under its automatic name, then the default lap (not when the
//     session file failed);
//  4. under "AutoSave CSV" the results CSV is written.
// Live only (the input thread exists and its socket is connected; not during a replay):
//  5. the log of the session gets its final name (RawLogFileNameFor with the texts at the close)
//     and the log between sessions opens ("*** Log Intersession - ..."). The switch opens the new
//     log before it closes the old one, so every line received during the close is in one of the
//     two; the old log is then moved to its final name (a failed move keeps the old name);
//  6. with an upload settings file, the log (and the CSV under "AutoSave CSV") is zipped beside it
//     and, with a HostName, sent by FTP on the uploader's worker.
// Outside a live session the log is closed after step 2 and nothing is moved or uploaded.
//
// File > "Upload Logfile" (UploadLogfile) sends the log being written the same way.

#include "shared/coreaction.h"

#include <QDateTime>
#include <QString>

#include <functional>
#include <vector>

class InputLoop;
class LogUploader;
class RawFeedLog;
class SessionFileCommands;

class SessionClose
{
public:
    SessionClose(InputLoop& loop, RawFeedLog& log, SessionFileCommands& files, LogUploader& uploader);

    struct Hooks
    {
        // The input thread exists and its socket is connected. Unset: never live.
        std::function<bool()> liveConnection;
        // Writes the results CSV without asking; the file written, empty when none. Unset: no CSV.
        std::function<QString()> saveResultsCsv;
    };
    Hooks hooks;

    // The program's version text in the close line.
    QString Version;
    // The local time of the lines and names; tests set their own.
    std::function<QDateTime()> Clock = [] { return QDateTime::currentDateTime(); };
    // The id the intersession line names as " Thread:" (the calling thread's).
    std::function<QString()> ThreadId;

    void CloseSession(bool addRunTime);
    // File > "Upload Logfile": the log being written, without the CSV. Nothing without a log or
    // upload settings file.
    void UploadLogfile();

    // "Upload Logfile" (Ctrl+U) in the File menu.
    CoreAction UploadAction();

private:
    void Upload(const QString& logPath, qint64 logBytes, const QString& csvPath, bool onRequest);

    InputLoop& loop_;
    RawFeedLog& log_;
    SessionFileCommands& files_;
    LogUploader& uploader_;
};

// The text of a date-time value (days since 30 December 1899) as a local time.
QDateTime DateTimeFromValue(double value);
