#pragma once

// The program update: asks the update server whether a newer version of the program exists,
// downloads it into the Downloads folder and puts it in place of the running program file,
// keeping the old file as a backup, then restarts the program. The About window (TOrvaneUpdater)
// shows its log, its version label and its buttons; start-up asks it whether to announce a newer
// version.
//
// The server is [Updater] BaseURL of the program settings (empty: no update server). It serves
// "<BaseURL>/<program file name>.txt", an ini text whose section "Updater" holds "Version" (four
// numbers), "date" (mm/dd/yyyy), "URL" (the update file: the program file itself or a ".zip"
// holding it) and "SHA256" (the hex digest of the update file).
//
// Safety: every request goes through the HTTPS helper (https only, certificates checked, redirects
// only to https). Nothing replaces the program unless the downloaded file's SHA-256 equals the
// published one, checked after the download and again before the install; from a zip only the
// entry named exactly like the program file is taken, and an archive with an entry that would
// leave its folder is refused. No downloaded file other than the program is ever run.

#include <QDate>
#include <QObject>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>

class HttpsDownloader;

class ProgramUpdater : public QObject
{
    Q_OBJECT

public:
    explicit ProgramUpdater(HttpsDownloader& http, QObject* parent = nullptr);

    // --- What the window reads and the Part names ------------------------------------------
    int64_t bytesin = 0;    // bytes received by the running download
    int64_t bytestotal = 0; // the announced length of the running download; 0 or less: unknown
    QString currentversion; // this program's version
    QString checkurl;       // the version file's address (built by each check)
    QString updateversion;  // "Version" of the version file; "N/A" when it has none
    QString updateurl;      // "URL" of the version file; empty when it has none
    QDate updatedate;       // "date" of the version file; invalid when missing or not mm/dd/yyyy
    QString updatesha256;   // "SHA256" of the version file, trimmed
    QString downloadpath;   // the download folder; empty: the user's Downloads folder

    // The recorded program file name ("corvalo"): names the version file on the server.
    QString ExecutableName;
    // The program file P; empty: ProgramFilePath().
    QString ProgramFile;
    // Where the copy of the version file is kept; empty: the user's cache folder.
    QString CacheFolder;
    // The program settings file read for [Updater]; empty: the settings-file rule.
    QString SettingsFile;

    // --- What the window shows -------------------------------------------------------------------
    enum class VersionState { Unknown, NewVersion, UpToDate };
    bool DownloadEnabled() const { return downloadEnabled_; }
    bool InstallEnabled() const { return installEnabled_; }
    VersionState State() const { return state_; }
    // "Current: ... New version available: ...", "Current: ... is up to date (...).", or, for a
    // version that does not read as numbers, "Current: ... Offered version unknown (...)." (no
    // download then); empty before a check read a version.
    QString VersionText() const;
    // A request is running.
    bool Busy() const { return busy_; }
    const QStringList& Log() const { return log_; }

    // --- Commands ------------------------------------------------------------------------------
    // "Check Update": fetches the version file; `done` runs when the check has ended (also when it
    // ended at once).
    void CheckUpdate(std::function<void()> done = {});
    // True when the last check read a version higher than currentversion.
    bool NeedUpdate() const { return VersionIsNewer(currentversion, updateversion); }
    // "Download": fetches the update file as N.tmp and renames it N (the previous N kept as N.bak);
    // `done` runs when it has ended.
    void DownloadUpdate(std::function<void()> done = {});
    // "Install Update". True when the program was replaced and the restart asked for.
    bool InstallUpdate();
    // The install after a start with "INSTALLING": a check, then the install of a download that
    // is in place and matches the published digest.
    void ContinueInstall(std::function<void()> done = {});

    // Reads the version file's copy after a check fetched it: the fields, the log lines, the
    // buttons and the version label, as the check leaves them. (Public so that a file at hand can
    // be read without a server.)
    void ReadVersionFile(const QString& localCopy);

    // The most entries an update archive may hold, and the most bytes of the program taken from it.
    static constexpr uint64_t MaxArchiveEntries = 1000;
    static constexpr uint64_t MaxProgramBytes = uint64_t(256) << 20;

    // The download folder, ending with "/".
    QString DownloadFolder() const;
    // The update file's name N from updateurl; empty (after a log line) when it names no file that
    // may be saved.
    QString UpdateFileName();

    // --- Hooks (the window fills them; tests record them) ------------------------------------------
    // Starts the replaced program; false when it could not be started. Unset: nothing starts.
    std::function<bool(const QString& program, const QStringList& arguments)> StartProgram;
    // Ends the program without its closing questions and steps. Unset: nothing ends.
    std::function<void()> EndProgram;
    // A message box. Unset: only the log.
    std::function<void(const QString& text)> ShowMessage;
    // Moves a file (the install's backup and replacement). Unset: QFile::rename.
    std::function<bool(const QString& from, const QString& to)> MoveFile;

    // --- Rules ---------------------------------------------------------------------------------
    // The four numbers of a version text ("2.1.1" gives 2, 1, 1, 0); none when a part is not a
    // whole number.
    static std::optional<std::array<int64_t, 4>> VersionNumbers(const QString& version);
    // True when `offered` is higher than `current`, compared number by number; false when either
    // is not made of whole numbers.
    static bool VersionIsNewer(const QString& current, const QString& offered);
    // The hex SHA-256 of a file (lower case); empty when it cannot be read.
    static QString FileSha256(const QString& path);
    // Whether the text is 64 hexadecimal digits.
    static bool IsSha256Text(const QString& text);

signals:
    void logged(const QString& line);
    // Buttons, version label or busy state changed.
    void changed();
    // The connection state or the download progress, for the state label.
    void progress(const QString& text);

private:
    void AddLog(const QString& line);
    void Message(const QString& text);
    void SetBusy(bool busy);
    bool Move(const QString& from, const QString& to);
    // Checks the file against updatesha256, logging why it does not match.
    bool MatchesPublishedDigest(const QString& path, const QString& name);
    void FinishDownload(const QString& folder, const QString& name, const QString& tmp);
    // From a zip, the program's entry extracted into the download folder; its name, or empty
    // (after log lines) when the archive is refused. `firstName` gets the first entry's name.
    QString ExtractProgramEntry(const QString& zipPath, const QString& programName, QString& firstName);
    QString Program() const;

    HttpsDownloader& http_;
    QStringList log_;
    bool downloadEnabled_ = false;
    bool installEnabled_ = false;
    bool busy_ = false;
    VersionState state_ = VersionState::Unknown;
};
