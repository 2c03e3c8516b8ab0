#pragma once

// The names and the lines of the raw feed logs: one log file per session in LogFolder, holding
// every line received from the timing server exactly as it came, the program's own "$V"
// connection lines and its note lines ("*** ...").
//
// The "$V" lines have the feed's own message form (fields separated by the byte 0xA6): "$V", "N",
// "1", the session code, "0", "0" and a text, so a replay hands them to the decoder like received
// lines. Note lines are no feed messages: the decoder drops text that stands before a "$".

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>

struct TSessionInfo;

// The session texts that name a log and fill its lines. Copied from the race model by whoever may
// read it (the input thread asks the main thread's provider for one).
struct RawLogSession
{
    QString EventName;
    QString SessionCode;
    QString RunName;
    QString TrackName;
    QString Series;
    QString TrackStatus;
};

RawLogSession RawLogSessionOf(const TSessionInfo& session);

// The file name (no folder) of a session's log opened on `date`, made safe by SafeFileName:
//  - no event name: title + "_" + "yyyy-MM-dd" + ".log" (also the log between two sessions);
//  - no session code (or the reserved code "new"): event + "(" + track + ")-" + run + "_" +
//    series + "_" + date + ".log";
//  - else: event + "(" + track + ")-" + run + "_(" + code + ")_" + date + ".log".
// Series and code count up to 40 characters. A name past 252 bytes (room left for "_99" of a
// numbered log) loses the end of its event, track and run part, keeping a run time that ends the
// run name ("(2024-05-26_140309)", added by File > New > "Logfile"), the code, date and ".log".
QString RawLogFileNameFor(const RawLogSession& session, const QString& title, const QDate& date);

// The log between two sessions: title + "_" + date + ".log".
QString IntersessionLogFileName(const QString& title, const QDate& date);

// A date and time in the user's locale form (short date, time with seconds), as the log's
// connection and note lines show it.
QString LocaleDateTimeText(const QDateTime& local);
// "yyyy-MM-dd hh:mm:ss".
QString IsoDateTimeText(const QDateTime& local);

// What a connection or note line names besides the session: the server, the program and the time.
struct RawLogStamp
{
    QString Address;
    QString Port;
    QString Title;   // the application title
    QString Version; // the program's version text
    QDateTime Now;   // local
};

// Feed-form line of the program: "$V¦N¦1¦" + session code + "¦0¦0¦" + text (no line end).
QString SyntheticFeedLine(const QString& sessionCode, const QString& text);

// The four connection lines of the input thread (no line end):
// "$V¦N¦1¦<code>¦0¦0¦<what> (<address>:<port>) : <title> <version> <date-time>", <what> being
// "Start Log", "Connected", "Closed" or "Reset Input Connection (idle)".
enum class ConnectionEvent { StartLog, Connected, Closed, IdleReset };
QString ConnectionLine(ConnectionEvent event, const QString& sessionCode, const RawLogStamp& stamp);
// The line written when a connection comes back after dials that failed, in the same form:
// "reconnected after <seconds> s, <attempts> attempts" in place of <what>.
QString ReconnectedLine(int64_t seconds, int attempts, const QString& sessionCode, const RawLogStamp& stamp);

// The note lines that name the session and the server:
// prefix + event + " (" + code + ") (" + address + ":" + port + ") : " + title + " " + version +
// " @" + date-time. The prefixes:
enum class SessionNote {
    NewSession,              // "*** New Session - ": a new log
    NewSessionAppendFailed,  // "*** New Session (append failed) - ": the log could not be appended to
    NewSessionSecondAttempt, // "*** New Session (2nd attempt) - ": the log moved to the fallback folder
    CloseSecondAttempt,      // "*** CloseFile in NewSession (2nd attempt)- ": written before moving there
    CloseFromThreadStart,    // "*** Close Session from Thread.Execute - ": the input thread starts again
};
QString SessionNoteLine(SessionNote note, const RawLogSession& session, const RawLogStamp& stamp);

// File > New > "Logfile": "*** CloseFile in NewLogFile - " + event + " (" + code + ") Track:" +
// track status + " " + title + " " + version + " @" + date-time.
QString NewLogfileLine(const RawLogSession& session, const RawLogStamp& stamp);

// Help > "Insert Message": "*** Comment - " + text + " @" + "yyyy-MM-dd hh:mm:ss" + " ***".
QString CommentLine(const QString& text, const QDateTime& now);

// The bytes of a text line in the log: Latin-1 (characters beyond it become "?") and CR LF.
QByteArray RawLogLineBytes(const QString& line);
