#pragma once

// The main window's commands on the session database as a whole and on the telemetry lists:
// File > New > "Database" (archives the open file, starts an empty one), "Copy Database",
// "Restore Session" (Ctrl+R), and Telemetry > "Load Telemetry" and "Save Telemetry".
//
// The commands work on the input loop's model, feed input and announcement list; windows plug in
// through the hooks (file dialogs, the alert window as progress display, the input thread, the
// replay, the team car, the track map). An unset hook means that part does not exist: a file
// dialog without a hook counts as cancelled.
//
// Main thread only. New Database and Copy Database hold InputBusy while they close, rename,
// create or copy the file; Restore Session suspends the input thread, closes a loaded replay and
// holds InputBusy while the model is rebuilt, so no drain runs into a closed or half-read database.
// The rebuild runs in short slices queued through the event loop, so the windows stay live and
// AbortRestore can be asked for meanwhile; model.RestoreInProgress holds the ticks until it ends.

#include "shared/coreaction.h"

#include <QDateTime>
#include <QObject>
#include <QString>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class InputLoop;
class InputThread;
class RestoreProgressSink;

// "Q1.abs" at 2024-05-26 16:30:05 gives "Q1_2024-05-26_163005.abs".
QString NewDatabaseArchiveName(const QString& fileName, const QDateTime& now);
// `fileName` when no such file exists, else the first of "<name>_2.abs", "<name>_3.abs", ... that
// does not.
QString UnusedDatabaseName(const QString& fileName);
// The proposed copy: the whole file name + "_yyyy_mm_dd_hh-nn-ss.abs".
QString CopyDatabaseDefaultName(const QString& fileName, const QDateTime& now);
// "Loading Session " CR LF + the file's name without folder and extension, "_" read as blanks.
QString RestoreSessionAlertText(const QString& fileName);

class DatabaseCommands : public QObject
{
    Q_OBJECT

public:
    // Works on the loop's model, feed input and announcements; the loop outlives the commands.
    explicit DatabaseCommands(InputLoop& loop, QObject* parent = nullptr);
    ~DatabaseCommands() override;

    struct Hooks
    {
        // "Save Session Database": the chosen file, or empty when cancelled.
        std::function<QString(const QString& proposed)> chooseCopyFile;
        // "Open Session to load", starting in `folder`: the chosen file, or empty when cancelled.
        std::function<QString(const QString& folder)> chooseRestoreFile;
        // "Load Telemetry": the chosen file, or empty when cancelled.
        std::function<QString()> chooseTelemetryFile;
        // The input thread, or null when there is none.
        std::function<InputThread*()> inputThread;
        // Closes a loaded replay file (Replay > "Close File"); unset: no replay can be loaded.
        std::function<void()> closeReplayFile;
        // The alert window as progress display: hides it when it shows (before a restore), shows
        // it with the text and neither a click nor its timer hiding it, gives the restore a sink
        // over its label (null: no progress texts), and hides it at the end.
        std::function<void()> hideAlert;
        std::function<void(const QString& text)> showProgressAlert;
        std::function<RestoreProgressSink*()> progressSink;
        // The hourglass cursor on and off.
        std::function<void(bool busy)> busyCursor;
        // The track map window lays itself out and redraws (after a restore).
        std::function<void()> relayoutTrackMap;
        // The team-car list is applied again without asking (after telemetry was loaded).
        std::function<void()> setTeamCar;
        // Shows an error to the user (SqlError of a copy or restore, an unreadable telemetry file).
        std::function<void(const QString& text)> showError;
        // Renames a file; unset: QFile::rename. Tests make it fail.
        std::function<bool(const QString& from, const QString& to)> renameFile;
        // Opens the session database file, emptied or not. Unset: CreateSessionDatabase on the
        // model (its messages go to showError). Tests keep a database of their own.
        std::function<void(const QString& fileName, bool empty)> openSessionDatabase;
        // The raw feed log a program that ended without a clean shut-down was writing while the
        // database `fileName` was its session database; empty when there is none. A restore of
        // that file decodes the log's lines that the database does not store yet. Unset: none.
        std::function<QString(const QString& fileName)> rawLogOfUncleanEnd;
    };
    Hooks hooks;

    // The start folder of the Restore Session dialog ([Database] LoadPath); the shell sets it.
    std::function<QString()> SessionLoadFolder;
    // How long one slice of a restore runs before the event loop turns again (0: one step, a car's
    // rows at most).
    std::chrono::milliseconds RestoreSliceTime{20};
    // Whether a chosen file's restore indexes are made on a thread of their own before the switch
    // to it (off: the restore's first step makes them).
    bool IndexesBeforeSwitch = true;
    // The local time of the names and announcements; tests set their own.
    std::function<QDateTime()> Clock = [] { return QDateTime::currentDateTime(); };

    // File > New > "Database". Returns the file the new database was opened on (empty when no
    // database was open, or while a restore runs: refused with a message, as Copy Database is).
    QString NewDatabase();
    // "Copy Database". True when a copy was written.
    bool CopyDatabaseCommand();
    // "Restore Session": the file chosen, then the restore with the alert window's progress.
    // True when a restore of the chosen file started (restoreFinished tells how it ended).
    bool RestoreSession();
    // The same for a file known already (the session a run that ended without a clean shut-down
    // was writing): the restore as the command runs it once the file is chosen; an empty `file`
    // asks for one as the command does.
    bool RestoreSession(const QString& file);
    // The one restore routine (the command and the settings dialog): the input thread paused for
    // the whole run, a loaded replay closed, InputBusy held. The file is checked first: one that is
    // no session database is reported and the open database stays in use; otherwise it becomes
    // the session database and its latest session replaces the model (the leader's laps to go
    // projected, the track map laid out again). `progress` may be null. True when the restore
    // started: it runs on in slices, and restoreFinished comes at its end.
    bool RestoreSessionFile(const QString& file, std::shared_ptr<RestoreProgressSink> progress);
    // The same on the open database: the session that started at `sessionStart` (0 or less, or no
    // such session: the latest) replaces the model; the change set says the database was reopened.
    bool RestoreStoredSession(double sessionStart, std::shared_ptr<RestoreProgressSink> progress);
    // Whether a restore runs; asking it to stop (at its next row; its end comes as usual). A new
    // restore asked for while one runs is refused with a message, unless the running one was
    // asked to stop: that one is then ended first.
    bool RestoreRunning() const { return run_ != nullptr; }
    void AbortRestore();
    // "Load Telemetry". True when at least one block was read.
    bool LoadTelemetryCommand();
    // "Save Telemetry" carries no action.
    void SaveTelemetry() {}

    // The five commands as the main window shows them.
    std::vector<CoreAction> Actions();

signals:
    // A progress text for the announcement list (AddAnnouncement).
    void announcement(const QString& text);
    // A restore started (true) or ended (false).
    void restoreRunningChanged(bool running);
    // A restore ended; `restored`: a session was read.
    void restoreFinished(bool restored);

private:
    struct RestoreRun;
    // The restore of the command, with the alert window's progress.
    bool RestoreWithAlert(std::unique_ptr<RestoreRun> run, const QString& file);
    // A run object holding the input thread's pause, or null (and a message) while another
    // restore runs that was not asked to stop.
    std::unique_ptr<RestoreRun> NewRestoreRun();
    // The checks, then the switch and the cleared model of a run and its first slice queued (for a
    // chosen file once its indexes are made). False (and the run ended) when it did not start.
    bool StartRestore(std::unique_ptr<RestoreRun> run, const QString& file, double sessionStart,
                      const std::function<RestoreProgressSink*()>& progress);
    // One slice of the running restore, for at most about `budget`; the next is queued, or the run
    // is completed.
    void RestoreSlice(std::chrono::milliseconds budget);
    void QueueRestoreSlice();
    // Waits for the chosen file's indexes, then switches to it and restores.
    void QueueIndexWait();
    // Switches to the run's file (when it has one), clears the model and queues the restore's first
    // slice; false (and the run ended) when the switch failed.
    bool SwitchAndRestore();
    // What follows the rows: the feed decoded again, laps to go, the track map and the caption.
    bool CompleteRestore();
    // Ends the run: alert, cursor, InputBusy and the pause released, restoreFinished.
    void EndRestore(bool restored);
    // Closes a loaded replay file.
    void CloseReplay();
    void ShowError(const QString& text);
    // A note of the restore for the user (announcement) and the debug log.
    void ReportRestore(const QString& text);
    void OpenDatabase(const QString& fileName, bool empty);
    bool Rename(const QString& from, const QString& to);

    InputLoop& loop_;
    std::unique_ptr<RestoreRun> run_;
    uint64_t restoreSerial_ = 0;
};
