#pragma once

// Help > "Package and Send configuration and log files": packs the program's settings files,
// chart templates and grid layouts ("*.ini", "*.tee", "*.dbg" of the data folder and its
// subfolders) and, when the user wants them, the raw feed logs into one zip archive in the data
// folder, "<DataFolder><Team>_yyyy-mm-dd_hhnnss_<program>_debugfiles.zip", and sends it by FTP to
// the support server of the upload settings file ([Support]; none: the archive is only made).
//
// "Password" and "Key" values are blanked in the packed copies of the settings files (the files
// themselves are not touched). The archive is written and sent on a worker; questions and texts
// come on the main thread. The archive stays unless the user deletes it after a successful send;
// when it cannot be sent, "Please Send file:" and its path are shown.

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <thread>

// Which logs go into the archive.
enum class LogSelection { None, All, LastWeek, LastDay };

// The archive's path for a program file named `programFile` (a path or a name); the team name is
// made safe as a file name.
QString SupportArchiveName(const QString& dataFolder, const QString& team, const QDateTime& now,
                           const QString& programFile);

// True for the ini key names whose values are secrets: "Password" and "Key" (any case).
bool IsSecretKey(QByteArrayView key);
// The ini text with the values of every "Password" and "Key" key (any section, any case) blanked.
QByteArray WithoutSecrets(const QByteArray& iniText);

// The "*.log" files of the folder and its subfolders, sorted; with LastWeek and LastDay only those
// written within the last 7 days or 24 hours before `now`.
QStringList LogsToPack(const QString& logFolder, LogSelection selection, const QDateTime& now);

// How a send ended (the uploader retries a failed send once).
struct SupportSendResult
{
    enum class Outcome { Sent, SentOnRetry, NotSent, NoConnection };
    Outcome Result = Outcome::NoConnection;
    QString Error; // the uploader's text, without the account
};

class SupportPackage : public QObject
{
    Q_OBJECT

public:
    explicit SupportPackage(QObject* parent = nullptr);
    // Waits for a running pack or send to end.
    ~SupportPackage() override;

    // Where the support server is: none (or an empty host) means no upload.
    struct Target
    {
        QString HostName;
        QString HostDirName;
        // Sends the local file to the remote path; runs on the worker.
        std::function<SupportSendResult(const QString& localFile, const QString& remoteFile)> send;
    };

    struct Hooks
    {
        // "Include Log files?": true for Yes.
        std::function<bool()> includeLogs;
        // Asked when the log folder holds 10 or more logs.
        std::function<LogSelection(int count)> logSelection;
        // "File sent. Thank you." CR LF "Delete archive?": true for Yes.
        std::function<bool()> deleteArchive;
        // The message shown when the archive could not be sent.
        std::function<void(const QString& text)> showMessage;
        // The support server, read when the command runs.
        std::function<std::optional<Target>()> target;
    };
    Hooks hooks;

    // Settings of the run (the shell sets them).
    QString DataFolder;
    QString LogFolder;
    QString Team;
    QString ProgramFile;
    std::function<QDateTime()> Clock = [] { return QDateTime::currentDateTime(); };

    // Starts the command; false while an earlier run is still packing or sending.
    bool Run();
    bool Running() const { return running_; }
    // The archive of the last run.
    const QString& ArchivePath() const { return archive_; }

signals:
    void announcement(const QString& text);
    // The run ended: the archive exists and was or was not sent.
    void finished(bool sent);

private:
    struct Entry
    {
        QString Name;
        QString Path;
        bool BlankSecrets = false;
    };
    QList<Entry> Collect(const QStringList& logs) const;
    void Packed(bool ok, const QString& error, std::optional<Target> target);
    void Sent(const SupportSendResult& result, const Target& target, const QString& remote);
    void PleaseSend();
    void Finish(bool sent);
    void StartWorker(std::function<void()> job);

    bool running_ = false;
    QString archive_;
    std::thread worker_;
};
