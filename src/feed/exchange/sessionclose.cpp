/*
 * Finishes a session's files in one pass on the calling thread and, for a live connection, moves
 * the raw log on to the file used between sessions. CloseSession copies the session's texts once
 * under InputLock and builds its lines and log names from that copy. A save or CSV that throws a
 * standard exception is noted in the debug log and the pass goes on. The close and the menu action
 * both end in Upload, which makes a job for the uploader.
 */
#include "feed/exchange/sessionclose.h"

#include "feed/exchange/logupload.h"
#include "feed/exchange/sessionfilecommands.h"
#include "feed/inputloop.h"
#include "feed/rawfeedlog.h"
#include "model/defaultlap.h"
#include "model/racemodel.h"
#include "shared/apppaths.h"
#include "shared/filenames.h"

#include <QFile>
#include <QFileInfo>

#include <cmath>
#include <mutex>
#include <unistd.h>

// The whole part counts days and the fraction is the time of day: 2.75 gives 2 days and 0.75 *
// 86400000 = 64800000 ms, so 1 January 1900, 18:00. Because of floor the fraction is never
// negative: -1.25 becomes day -2 plus 0.75, 28 December 1899, 18:00.
QDateTime DateTimeFromValue(double value)
{
    const double days = std::floor(value);
    // Rounding can give a full 86400000 ms; addMSecs then carries into the next day.
    const qint64 ms = std::llround((value - days) * 86400000.0);
    return QDateTime(QDate(1899, 12, 30).addDays(qint64(days)), QTime(0, 0)).addMSecs(ms);
}

SessionClose::SessionClose(InputLoop& loop, RawFeedLog& log, SessionFileCommands& files, LogUploader& uploader)
    : loop_(loop), log_(log), files_(files), uploader_(uploader)
{
    ThreadId = [] { return QString::number(qint64(gettid())); };
}

void SessionClose::CloseSession(bool addRunTime)
{
    RaceModel& model = loop_.Model();
    // Taken once, so the close line, both log names and the intersession line agree even when the
    // close runs past midnight.
    const QDateTime now = Clock();
    // Also asked once: a connection that drops during the close must not change the path halfway,
    // after the log was left open for a live session.
    const bool live = hooks.liveConnection && hooks.liveConnection();

    // 1. The run name, under the lock the input thread reads the session's texts with.
    RawLogSession session;
    {
        const std::lock_guard lock(loop_.Input().InputLock);
        TSessionInfo& current = model.CurrentSession;
        if (addRunTime)
            current.RunName += QLatin1Char('(') +
                               DateTimeFromValue(current.TimeOfDay).toString(QStringLiteral("yyyy-MM-dd_Hmmss")) +
                               QLatin1Char(')');
        // Copied after the run name has grown, so that the lock need not be held during the file
        // work below.
        session = RawLogSessionOf(current);
    }

    // 2. The close line. A live log stays open: the input thread goes on writing to it until the
    // switch to the log between sessions.
    const QString closeLine = QStringLiteral("*** Close Session - ") + session.EventName + QStringLiteral(" (") +
                              session.SessionCode + QStringLiteral(") ") + ApplicationTitle + QLatin1Char(' ') +
                              Version + QStringLiteral(" @") + LocaleDateTimeText(now);
    if (live)
        log_.WriteLine(closeLine);
    else
        log_.Close(closeLine);

    // 3. The session file, then the default lap.
    try {
        if (files_.SaveAutomatic() && !SaveDefaultLap(model))
            model.DebugLog.writeLine(QStringLiteral("*** Default lap not saved: ") + DefaultLapFileName(model));
    } catch (const std::exception& error) {
        model.DebugLog.writeLine(QStringLiteral("*** Error in CloseSession: ") + QString::fromLocal8Bit(error.what()));
    }

    // 4. The results CSV.
    QString csv;
    if (loop_.Options().isChecked(ProgramOption::AutoSaveCSV) && hooks.saveResultsCsv) {
        // Caught separately so that a failing CSV still lets the log be switched and uploaded; csv
        // then stays empty.
        try {
            csv = hooks.saveResultsCsv();
        } catch (const std::exception& error) {
            model.DebugLog.writeLine(QStringLiteral("*** Error in CloseSession: ") +
                                     QString::fromLocal8Bit(error.what()));
        }
    }

    // 5. Only a live session goes on.
    if (!live)
        return;

    // 6, 7. The final name of the session's log, and the log between sessions.
    const QString oldLog = log_.FileName();
    const QString finalLog = LogFolder + RawLogFileNameFor(session, ApplicationTitle, now.date());
    const QString intersession = LogFolder + IntersessionLogFileName(ApplicationTitle, now.date());
    const QString intersessionLine =
        QStringLiteral("*** Log Intersession - ") + session.EventName + QStringLiteral(" - ") + session.RunName +
        QStringLiteral(" (") + session.SessionCode + QStringLiteral(") @") + IsoDateTimeText(now) +
        QStringLiteral(" Thread:") + (ThreadId ? ThreadId() : QString()) + QStringLiteral(" ***");
    const bool switched = log_.SwitchTo(intersession, QString(), intersessionLine);
    if (!switched)
        model.DebugLog.writeLine(QStringLiteral("*** Could not open the log between sessions: ") + intersession);

    QString logToUpload = oldLog;
    // The file stays where it is when no log was open, when it already has its final name, or when
    // it is the log between sessions itself, since moving that would take away the file now being
    // written. QFile::rename does not overwrite, so an existing file of the final name makes the
    // move fail.
    if (switched && !oldLog.isEmpty() && oldLog != intersession && oldLog != finalLog) {
        // The old log is closed now; a failed move keeps its name.
        if (QFile::rename(oldLog, finalLog))
            logToUpload = finalLog;
        else
            model.DebugLog.writeLine(QStringLiteral("*** Log not renamed: ") + oldLog + QStringLiteral(" to ") +
                                     finalLog);
    }

    // 8. The upload.
    if (!logToUpload.isEmpty())
        Upload(logToUpload, -1, csv, false);
}

void SessionClose::UploadLogfile()
{
    const QString log = log_.FileName();
    if (log.isEmpty() || !QFileInfo::exists(log))
        return;
    // Only what the log holds now: the input thread may go on appending while the zip is made.
    Upload(log, QFileInfo(log).size(), QString(), true);
}

void SessionClose::Upload(const QString& logPath, qint64 logBytes, const QString& csvPath, bool onRequest)
{
    // Without upload settings the call ends silently, for a close as for the menu.
    const std::optional<UploadSettings> settings = ReadUploadSettings();
    if (!settings)
        return;
    LogUploader::Job job;
    job.From = onRequest ? LogUploader::Origin::Request : LogUploader::Origin::SessionClose;
    job.LogPath = logPath;
    job.LogBytes = logBytes;
    job.CsvPath = csvPath;
    job.Settings = *settings;
    uploader_.Upload(job);
}

CoreAction SessionClose::UploadAction()
{
    CoreAction upload;
    upload.objectName = QStringLiteral("mnuUploadLogfile");
    upload.caption = QStringLiteral("Upload Logfile");
    upload.shortcut = QStringLiteral("Ctrl+U");
    upload.menu = QStringLiteral("File");
    upload.trigger = [this] { UploadLogfile(); };
    return upload;
}
