#pragma once

// The two text logs of the web-socket feed client, in LogFolder (UTF-8, CR LF line ends):
//
//   <program>_yyyy-mm-dd_hh_WS.log      every received text as one write, and the time-stamped
//                                       connection events; the replay plays its JSON lines back
//   <program>_yyyy-mm-dd_hh_Errors.log  the error lines of the JSON handlers
//
// <program> is the program file's name without its extension, the hour that of the client's
// creation. A log that exists (a second start within the hour) is appended to, after a header
// line of its own. A log that cannot be opened stays closed and its writes are ignored.

#include <QByteArrayView>
#include <QDateTime>
#include <QString>

#include <memory>

class QFile;

class VexaLogFile
{
public:
    VexaLogFile();
    ~VexaLogFile();
    VexaLogFile(const VexaLogFile&) = delete;
    VexaLogFile& operator=(const VexaLogFile&) = delete;

    // Creates the file's folder when missing and opens the file for appending (creating it), then
    // writes `header` as its first line. False, with the log closed, when that fails.
    bool Open(const QString& path, const QString& header);
    void Close();
    bool IsOpen() const;
    QString FileName() const { return fileName_; }

    // Writes the text followed by CR LF (text that ends with a line end of its own gets none) in
    // one write, into the file's buffer. Ignored while closed; a failing write is ignored.
    void WriteLine(QByteArrayView text);
    // Hands what is buffered to the system.
    void Flush();

private:
    std::unique_ptr<QFile> file_;
    QString fileName_;
};

// The names of the two logs for a client created at `start`: the program file's name with its
// extension replaced by "_yyyy-mm-dd_hh" and `ending` ("_WS.log", "_Errors.log").
QString VexaLogName(const QString& programFile, const QDateTime& start, const QString& ending);

// The header lines: "*** VEXA WebSocket Client Log File created by: " (or "... Error File ...")
// the program file's full path, " @ ", the time as "yyyy-mm-dd h:nn:ss.zzz", " Thread:" and the
// calling thread's id, " ***".
QString VexaInputLogHeader(const QString& programFile, const QDateTime& now);
QString VexaErrorLogHeader(const QString& programFile, const QDateTime& now);

// The time stamp of the event lines: "yyyy-mm-dd h:nn:ss.zzz".
QString VexaLogTime(const QDateTime& time);
