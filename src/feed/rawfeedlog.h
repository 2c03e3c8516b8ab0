#pragma once

// The raw feed log: the open log file of the session, written by the input thread (every received
// line, the connection lines) and by the main thread (notes, comments, the session close).
//
// One mutex guards the file for both threads, so lines of the two never interleave, and every
// write goes out to the file at once (nothing waits in a buffer of the program). Switching to
// another file (a new session, the log between two sessions) opens the next file first and closes
// the old one only after the switch: a line received meanwhile is in one of the two logs, never
// in neither. Failed writes are reported by the result only; the feed goes on without its log.
//
// The program has one (TheRawFeedLog()); tests build their own. Log names and line texts:
// rawlogtext.h.

#include "feed/rawlogtext.h"

#include <QByteArrayView>
#include <QString>

#include <memory>
#include <mutex>

class QFile;

class RawFeedLog
{
public:
    RawFeedLog();
    ~RawFeedLog();
    RawFeedLog(const RawFeedLog&) = delete;
    RawFeedLog& operator=(const RawFeedLog&) = delete;

    bool IsOpen() const;
    // The path of the open log; after Close() the path of the log last open; empty before any.
    QString FileName() const;

    // Appends the bytes as they are (received lines carry their own CR LF). False when no log is
    // open or the file refused them.
    bool WriteRaw(QByteArrayView bytes);
    // Appends the text line in Latin-1 with CR LF (RawLogLineBytes).
    bool WriteLine(const QString& line);

    // Opens `path` for appending (creating it when absent) and makes it the open log, then closes
    // the log that was open. `closingLine` (when not empty) is written as the last line of the
    // previous log and `openingLine` as the first of the new one, with no other line between the
    // two. When `path` cannot be opened nothing changes (the previous log stays open and gets no
    // closing line) and false is returned. Opening the path of the open log again is allowed.
    bool SwitchTo(const QString& path, const QString& closingLine = {}, const QString& openingLine = {});

    // Writes `closingLine` (when not empty) and closes the log. Nothing when none is open.
    void Close(const QString& closingLine = {});

private:
    bool WriteLocked(QByteArrayView bytes);

    mutable std::mutex mutex_;
    std::unique_ptr<QFile> file_;
    QString fileName_;
};

// The program's raw feed log; made on first use, living for the process.
RawFeedLog& TheRawFeedLog();

// How OpenSessionLog ended.
enum class SessionLogOutcome {
    Skipped,        // the session code is "new": nothing was opened
    Appended,       // the session's log existed and is appended to (no opening note)
    Created,        // a new log with the note "*** New Session - "
    AppendFailed,   // the existing log refused appending: it is kept as it is, and a new log of
                    // the same name with "_2" (or the next free number) before ".log" was opened
                    // with the note "*** New Session (append failed) - "
    FallbackFolder, // the log could not be created in LogFolder; it was created in the "logfiles"
                    // folder of DataFolder, which is now LogFolder, with "*** New Session (2nd attempt) - "
    Failed,         // no log could be opened; the previous log (if any) stays open
};

struct SessionLogResult
{
    SessionLogOutcome Outcome = SessionLogOutcome::Skipped;
    QString Path;           // the log now open (the last one tried when Failed)
    QString FailureMessage; // for Failed: "Could not open logifle. Please check write permissions for file " + path
};

// Opens the log of the session (the input thread's NewSession): the name of RawLogFileNameFor in
// LogFolder, appended to when it exists, else created with its opening note; see
// SessionLogOutcome for the ways out. Reads and may change LogFolder, so it runs on the main
// thread. `stamp` gives the server, program and time of the notes (its date names the file).
SessionLogResult OpenSessionLog(RawFeedLog& log, const RawLogSession& session, const RawLogStamp& stamp);

// "<name>_<number>.log" for "<name>.log" (the number before the extension).
QString NumberedLogFileName(const QString& path, int number);
