#pragma once

// Zipped raw feed logs sent by FTP to the user's own server: after a live session close (the
// session's log, with the results CSV under "AutoSave CSV") and on request by File > "Upload
// Logfile" (Ctrl+U, the log being written).
//
// The server comes from the upload settings file (UploadSettingsFile(), ini section [FTP]): no
// file, or an empty HostName, means no upload and no message. HostName may end in ":" and a port.
//
// The account never shows: user name and password go to libcurl as options of their own (never
// inside a URL), libcurl's verbose output stays off, and its error texts are written to the debug
// log with the name and the password blanked out. TLS is used when the server offers it (and its
// certificate is checked then); a plain server is served plainly.
//
// The zip and the transfer run on a worker thread of the uploader, one job after the other; the
// outcome comes back to the main thread as announcements.

#include <QDateTime>
#include <QObject>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

struct UploadSettings
{
    QString HostName;
    QString UserName;
    QString Password;
    bool Passive = true;
    QString HostDirName;
};

// The program settings file's name with "_logging.config" in place of its extension when that
// file exists, else "logging.config" in DataFolder.
QString UploadSettingsFile();
// The [FTP] keys of the upload settings file; none when the file does not exist.
std::optional<UploadSettings> ReadUploadSettings(const QString& file = UploadSettingsFile());
// The same keys of another section of the file ([Support]: the support package's server).
std::optional<UploadSettings> ReadUploadSettings(const QString& file, const QString& section);

// The zip of a log: its path with ".zip" in place of ".log" (or added when it has no ".log").
QString LogZipFileName(const QString& logPath);

// Writes a new zip archive at `zipPath` (an existing one is replaced) holding the log under its
// file name, its first `logBytes` bytes (all when negative), and, when `csvPath` is not empty, the
// CSV under its file name, compressed at the highest level. False with the reason.
bool WriteLogZip(const QString& zipPath, const QString& logPath, qint64 logBytes, const QString& csvPath,
                 QString* error = nullptr);

// How an FTP send ended.
enum class FtpOutcome {
    Sent,         // on the first attempt
    SentOnRetry,  // on the second attempt
    NotSent,      // connected, but both attempts failed
    NoConnection, // no connection or no login
};

struct FtpResult
{
    FtpOutcome Outcome = FtpOutcome::NoConnection;
    QString Error; // libcurl's text of the last failure, the account blanked out; empty when sent
};

// Sends the local file to `remoteFile` (a path below the server's root, "/" separated) on the
// server of `settings`, retrying a failed send once. `cancel` (may be null) ends a transfer early.
FtpResult SendFileByFtp(const UploadSettings& settings, const QString& localFile, const QString& remoteFile,
                        const std::atomic<bool>* cancel = nullptr);

// `text` with every occurrence of the account's user name and password replaced by "***".
QString WithoutAccount(const QString& text, const UploadSettings& settings);

class LogUploader : public QObject
{
    Q_OBJECT

public:
    // Which command asked: the texts of a failure differ.
    enum class Origin { SessionClose, Request };

    struct Job
    {
        Origin From = Origin::SessionClose;
        QString LogPath;
        qint64 LogBytes = -1; // the part of a log being written that goes into the zip; -1: all
        QString CsvPath;      // empty: no CSV in the zip
        UploadSettings Settings;
    };

    explicit LogUploader(QObject* parent = nullptr);
    // Cancels a running transfer and waits for the worker to end; queued jobs are dropped.
    ~LogUploader() override;
    LogUploader(const LogUploader&) = delete;
    LogUploader& operator=(const LogUploader&) = delete;

    // The local time of the announcements; called on the worker.
    std::function<QDateTime()> Clock = [] { return QDateTime::currentDateTime(); };

    // Queues the job: zip, then (with a HostName) send.
    void Upload(const Job& job);
    // No job queued or running.
    bool Idle() const;

signals:
    // On the main thread: an announcement for the list, a line for the debug log, a job done.
    void announcement(const QString& text);
    void debugLine(const QString& line);
    void jobFinished();

private:
    void Run();
    void Work(const Job& job);
    void Post(const QString& text, bool announce);

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Job> jobs_;
    bool busy_ = false;
    bool stopping_ = false;
    std::atomic<bool> cancel_{false};
    std::thread worker_;
};
