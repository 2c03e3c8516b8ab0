#include "feed/databasecommands.h"

#include "feed/feedinput.h"
#include "feed/inputloop.h"
#include "feed/inputthread.h"
#include "feed/rawlogtail.h"
#include "feed/sessioncaption.h"
#include "model/changeset.h"
#include "model/projections.h"
#include "model/racemodel.h"
#include "model/trackorder.h"
#include "sessiondb/databasehelpers.h"
#include "sessiondb/sessiondatabase.h"
#include "sessiondb/sessionmerge.h"
#include "sessiondb/sessionrestore.h"
#include "sessiondb/sqlite.h"
#include "sessiondb/telemetryfile.h"
#include "shared/optionset.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QTimer>

#include <chrono>
#include <exception>
#include <optional>
#include <string>

namespace {

// The name without its extension (the last "." of the file name; none: the whole name).
QString WithoutExtension(const QString& fileName)
{
    const QFileInfo info(fileName);
    const qsizetype dot = info.fileName().lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return fileName;
    return fileName.left(fileName.size() - (info.fileName().size() - dot));
}

// The restore's note on a stored end that `where` holds more than once.
QString StoredEndFoundAgainText(size_t places, const QString& where)
{
    return QStringLiteral("Restore: the end of the stored text occurs %1 times in %2: only what follows its last "
                          "place is decoded")
        .arg(qulonglong(places))
        .arg(where);
}

// Suspends the input thread for the life of the object (nothing when there is none, or once it
// is gone).
class InputThreadPause
{
public:
    explicit InputThreadPause(InputThread* thread) : thread_(thread)
    {
        if (thread_)
            thread_->Suspend();
    }
    ~InputThreadPause()
    {
        if (thread_)
            thread_->Resume();
    }
    InputThreadPause(const InputThreadPause&) = delete;
    InputThreadPause& operator=(const InputThreadPause&) = delete;

private:
    QPointer<InputThread> thread_;
};

const QString AbortRestoreFirst = QStringLiteral("Please abort current restore first.");
const QString SelectWhileRestoring =
    QStringLiteral("Please abort current restore before selecting a different session.");

QString ExceptionText(const std::exception& e)
{
    if (const auto* sql = dynamic_cast<const SqlError*>(&e))
        return sql->text();
    return QString::fromLocal8Bit(e.what());
}

} // namespace

QString NewDatabaseArchiveName(const QString& fileName, const QDateTime& now)
{
    return WithoutExtension(fileName) + QLatin1Char('_') + now.toString(QStringLiteral("yyyy-MM-dd_HHmmss")) +
           QStringLiteral(".abs");
}

QString UnusedDatabaseName(const QString& fileName)
{
    if (!QFileInfo::exists(fileName))
        return fileName;
    const QString stem = WithoutExtension(fileName);
    const QString extension = fileName.mid(stem.size());
    for (int n = 2;; ++n) {
        const QString candidate = stem + QLatin1Char('_') + QString::number(n) + extension;
        if (!QFileInfo::exists(candidate))
            return candidate;
    }
}

QString CopyDatabaseDefaultName(const QString& fileName, const QDateTime& now)
{
    return fileName + QLatin1Char('_') + now.toString(QStringLiteral("yyyy_MM_dd_HH-mm-ss")) + QStringLiteral(".abs");
}

QString RestoreSessionAlertText(const QString& fileName)
{
    QString name = QFileInfo(fileName).fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot >= 0)
        name.truncate(dot);
    return QStringLiteral("Loading Session \r\n") + name.replace(QLatin1Char('_'), QLatin1Char(' '));
}

DatabaseCommands::DatabaseCommands(InputLoop& loop, QObject* parent) : QObject(parent), loop_(loop) {}

void DatabaseCommands::ShowError(const QString& text)
{
    if (hooks.showError)
        hooks.showError(text);
    else
        loop_.Model().DebugLog.writeLine(QStringLiteral("*** ") + text);
}

void DatabaseCommands::ReportRestore(const QString& text)
{
    loop_.Model().DebugLog.writeLine(text);
    emit announcement(text);
}

bool DatabaseCommands::Rename(const QString& from, const QString& to)
{
    return hooks.renameFile ? hooks.renameFile(from, to) : QFile::rename(from, to);
}

void DatabaseCommands::OpenDatabase(const QString& fileName, bool empty)
{
    if (hooks.openSessionDatabase) {
        hooks.openSessionDatabase(fileName, empty);
        return;
    }
    const SessionDatabaseResult result = CreateSessionDatabase(loop_.Model(), fileName, empty);
    for (const QString& message : result.Messages)
        ShowError(message);
}

QString DatabaseCommands::NewDatabase()
{
    SessionDatabase* db = loop_.Model().Database;
    if (!db)
        return QString();
    if (run_) {
        ShowError(AbortRestoreFirst);
        return QString();
    }
    const InputBusyScope busy(loop_.Input());
    QString name = db->Session.fileName();
    for (SqlTable* table : db->sessionTables())
        if (table)
            table->close();
    db->Session.close();

    // The open file goes to its archive name; when it cannot, it stays where it is and the new
    // database takes a time-stamped name of its own. An existing file is never taken: it would be
    // opened and emptied.
    const QString archive = NewDatabaseArchiveName(name, Clock());
    if (!QFileInfo::exists(archive) && Rename(name, archive)) {
        // A journal left beside the file belongs to it, not to the new database.
        for (const QString& suffix : {QStringLiteral("-wal"), QStringLiteral("-shm")})
            if (QFileInfo::exists(name + suffix))
                Rename(name + suffix, archive + suffix);
    } else {
        name = UnusedDatabaseName(NewDatabaseArchiveName(name, Clock()));
    }
    try {
        OpenDatabase(name, true);
    } catch (const std::exception& e) {
        loop_.Model().DebugLog.writeLine(QStringLiteral("*** Error in NewDatabase: ") + ExceptionText(e));
        ShowError(CouldNotCreateDatabaseMessage());
    }
    emit loop_.sessionDatabaseNamed(name);
    return name;
}

bool DatabaseCommands::CopyDatabaseCommand()
{
    SessionDatabase* db = loop_.Model().Database;
    if (!db || !db->Session.isOpen())
        return false;
    if (run_) {
        ShowError(AbortRestoreFirst);
        return false;
    }
    const QString proposed = CopyDatabaseDefaultName(db->Session.fileName(), Clock());
    const QString file = hooks.chooseCopyFile ? hooks.chooseCopyFile(proposed) : QString();
    if (file.isEmpty())
        return false;
    try {
        const InputBusyScope busy(loop_.Input());
        CopyDatabase(file, db->Session);
    } catch (const std::exception& e) {
        ShowError(QStringLiteral("Copy Database to ") + file + QStringLiteral(" failed: ") + ExceptionText(e));
        return false;
    }
    emit announcement(QStringLiteral("Database copied to ") + file + QStringLiteral(" @ ") +
                      Clock().toString(QStringLiteral("yyyy-MM-dd H:mm:ss")));
    return true;
}

// One restore from its start to its end. Members end in reverse order: the job (and with it
// RestoreInProgress) first, then InputBusy, then the input thread's pause.
struct DatabaseCommands::RestoreRun
{
    RestoreRun(InputThread* thread, uint64_t number) : pause(thread), serial(number) {}

    InputThreadPause pause;
    const uint64_t serial; // tells a slice queued for an earlier run from this run's
    std::optional<InputBusyScope> busy;
    QString file; // empty: a session of the open database
    bool alert = false;
    std::shared_ptr<RestoreProgressSink> sinkHolder;
    QString liveSession;
    std::string decodedBefore;
    double sessionStart = 0;
    std::function<RestoreProgressSink*()> progress;
    std::unique_ptr<SessionRestoreJob> job;
    // The chosen file's restore indexes, made before the switch to it (ended first).
    std::unique_ptr<RestoreIndexBuild> indexes;
};

DatabaseCommands::~DatabaseCommands() = default;

std::unique_ptr<DatabaseCommands::RestoreRun> DatabaseCommands::NewRestoreRun()
{
    if (run_) {
        if (!loop_.Model().AbortRestore) {
            ShowError(SelectWhileRestoring);
            return nullptr;
        }
        // Asked to stop: its row loops end at once, so what is left of it is short; before the
        // switch to its file there is nothing to finish.
        if (run_->job) {
            RestoreSlice(std::chrono::hours(1));
        } else {
            loop_.Model().AbortRestore = false;
            EndRestore(false);
        }
    }
    return std::make_unique<RestoreRun>(hooks.inputThread ? hooks.inputThread() : nullptr, ++restoreSerial_);
}

void DatabaseCommands::AbortRestore()
{
    if (run_)
        loop_.Model().AbortRestore = true;
}

bool DatabaseCommands::RestoreSession()
{
    return RestoreSession(QString());
}

bool DatabaseCommands::RestoreSession(const QString& known)
{
    std::unique_ptr<RestoreRun> run = NewRestoreRun();
    if (!run)
        return false;
    if (hooks.hideAlert)
        hooks.hideAlert();
    CloseReplay();

    QString file = known;
    if (file.isEmpty()) {
        const QString folder = SessionLoadFolder ? SessionLoadFolder() : QString();
        file = hooks.chooseRestoreFile ? hooks.chooseRestoreFile(folder) : QString();
    }
    if (file.isEmpty())
        return false;
    return RestoreWithAlert(std::move(run), file);
}

bool DatabaseCommands::RestoreWithAlert(std::unique_ptr<RestoreRun> run, const QString& file)
{
    run->alert = true;
    return StartRestore(std::move(run), file, 0, [this]() -> RestoreProgressSink* {
        return hooks.progressSink ? hooks.progressSink() : nullptr;
    });
}

bool DatabaseCommands::RestoreSessionFile(const QString& file, std::shared_ptr<RestoreProgressSink> progress)
{
    std::unique_ptr<RestoreRun> run = NewRestoreRun();
    if (!run)
        return false;
    CloseReplay();
    run->sinkHolder = std::move(progress);
    RestoreProgressSink* sink = run->sinkHolder.get();
    return StartRestore(std::move(run), file, 0, [sink] { return sink; });
}

bool DatabaseCommands::RestoreStoredSession(double sessionStart, std::shared_ptr<RestoreProgressSink> progress)
{
    std::unique_ptr<RestoreRun> run = NewRestoreRun();
    if (!run)
        return false;
    CloseReplay();
    run->sinkHolder = std::move(progress);
    RestoreProgressSink* sink = run->sinkHolder.get();
    return StartRestore(std::move(run), QString(), sessionStart, [sink] { return sink; });
}

void DatabaseCommands::CloseReplay()
{
    if (loop_.hooks.replayLoaded && loop_.hooks.replayLoaded() && hooks.closeReplayFile)
        hooks.closeReplayFile();
}

bool DatabaseCommands::StartRestore(std::unique_ptr<RestoreRun> run, const QString& file, double sessionStart,
                                    const std::function<RestoreProgressSink*()>& progress)
{
    RaceModel& model = loop_.Model();
    if (run_) { // one started while the file dialog was open
        ShowError(SelectWhileRestoring);
        return false;
    }
    // The file is looked at before it replaces the live database: one that is no session database
    // would leave the feed with nowhere to write, and what it brought since would be lost.
    if (!file.isEmpty()) {
        const QString problem = SessionDatabaseFileProblem(file);
        if (!problem.isEmpty()) {
            ShowError(QStringLiteral("Restore Session from ") + file + QStringLiteral(" failed: ") + problem);
            return false;
        }
    }
    run->file = file;
    run_ = std::move(run);
    if (hooks.busyCursor)
        hooks.busyCursor(true);
    if (run_->alert && hooks.showProgressAlert)
        hooks.showProgressAlert(RestoreSessionAlertText(file));
    if (!file.isEmpty())
        emit loop_.captionRequested(QStringLiteral("Restoring Session ") + file);
    emit restoreRunningChanged(true);
    run_->sessionStart = sessionStart;
    run_->progress = progress;

    // The first restore of a long session's file spends seconds on its indexes: they are made on
    // a thread of their own while the live session stays on screen (Abort leaves it in use). Not
    // for the file the program writes to, which only its own connection touches.
    const QString open = model.Database ? QFileInfo(model.Database->Session.fileName()).canonicalFilePath() : QString();
    if (IndexesBeforeSwitch && !file.isEmpty() && QFileInfo(file).canonicalFilePath() != open) {
        run_->indexes = std::make_unique<RestoreIndexBuild>(file);
        QueueIndexWait();
        return true;
    }
    return SwitchAndRestore();
}

void DatabaseCommands::QueueIndexWait()
{
    QTimer::singleShot(10, this, [this, serial = run_->serial] {
        if (!run_ || run_->serial != serial || !run_->indexes)
            return;
        if (loop_.Model().AbortRestore) {
            loop_.Model().AbortRestore = false;
            EndRestore(false);
        } else if (!run_->indexes->Done()) {
            QueueIndexWait();
        } else {
            run_->indexes.reset();
            SwitchAndRestore();
        }
    });
}

bool DatabaseCommands::SwitchAndRestore()
{
    RaceModel& model = loop_.Model();
    const QString& file = run_->file;
    try {
        run_->busy.emplace(loop_.Input());
        // What the feed brought since the program started in the middle of a session went to the
        // default database and into a model that knew nothing of the session before. Unless it
        // named another session, it is decoded again on top of the restore, into its database,
        // as the lines that follow it will be.
        run_->liveSession = model.CurrentSession.SessionCode;
        {
            // From the switch on, the drain and the display tick wait (until the job ends).
            const RestoreInProgressScope switching(model);
            if (!file.isEmpty()) {
                run_->decodedBefore = loop_.TakeTextDecodedIntoDefault();
                OpenDatabase(file, false);
            } else {
                // Another session of the same file: what the reports built from the open one is stale.
                model.Changes.markSession(SessionChangeDatabaseReopened);
            }
            // The restore adds to the model it finds: nothing of the session shown before may stay.
            const std::lock_guard<std::mutex> lock(loop_.Input().InputLock);
            loop_.ClearModel();
        }
        run_->job = std::make_unique<SessionRestoreJob>(model, run_->progress ? run_->progress() : nullptr, true,
                                                        run_->sessionStart);
    } catch (const std::exception& e) {
        ShowError(QStringLiteral("Restore Session from ") +
                  (file.isEmpty() && model.Database ? model.Database->Session.fileName() : file) +
                  QStringLiteral(" failed: ") + ExceptionText(e));
        EndRestore(false);
        return false;
    }
    QueueRestoreSlice();
    return true;
}

void DatabaseCommands::QueueRestoreSlice()
{
    QTimer::singleShot(0, this, [this, serial = run_->serial] {
        if (run_ && run_->serial == serial)
            RestoreSlice(RestoreSliceTime);
    });
}

void DatabaseCommands::RestoreSlice(std::chrono::milliseconds budget)
{
    if (!run_ || !run_->job)
        return;
    bool restored = false;
    try {
        if (!run_->job->RunFor(budget)) {
            QueueRestoreSlice();
            return;
        }
        restored = CompleteRestore();
    } catch (const std::exception& e) {
        RaceModel& model = loop_.Model();
        run_->job.reset();
        ShowError(QStringLiteral("Restore Session from ") +
                  (run_->file.isEmpty() && model.Database ? model.Database->Session.fileName() : run_->file) +
                  QStringLiteral(" failed: ") + ExceptionText(e));
    }
    EndRestore(restored);
}

bool DatabaseCommands::CompleteRestore()
{
    RaceModel& model = loop_.Model();
    const RestoreResult result = run_->job->Result();
    // The model is whole again: the drain and the ticks go on (the text decoded again below runs
    // after).
    run_->job.reset();
    for (const QString& warning : result.Warnings)
        emit announcement(warning);
    loop_.UpdateTrackDefinition(false);
    if (!run_->file.isEmpty()) {
        if (!run_->liveSession.isEmpty() &&
            run_->liveSession.compare(model.CurrentSession.SessionCode, Qt::CaseInsensitive) != 0)
            run_->decodedBefore.clear();
        // Text the killed program had stored already (the feed taken up from before the kill) is
        // not decoded a second time; what it had received and logged but not stored is decoded
        // first.
        RawLogTail logTail;
        if (hooks.rawLogOfUncleanEnd && !result.FeedTail.empty())
            if (const QString log = hooks.rawLogOfUncleanEnd(run_->file); !log.isEmpty()) {
                logTail = RawLogTextPastMark(log, result.FeedTail);
                if (!logTail.Problem.isEmpty())
                    ReportRestore(QStringLiteral("Restore: the raw log is not read: ") + logTail.Problem);
                else if (logTail.Places == 0)
                    model.DebugLog.writeLine(QStringLiteral("Restore: the raw log ") + log +
                                             QStringLiteral(" does not hold the end of the stored text"));
                else if (logTail.Places > 1)
                    ReportRestore(StoredEndFoundAgainText(logTail.Places, QStringLiteral("the raw log ") + log));
            }
        const size_t places = loop_.FeedAgain(run_->decodedBefore, result.FeedTail, logTail.Text);
        if (places > 1)
            ReportRestore(StoredEndFoundAgainText(places, QStringLiteral("the feed taken up again")));
    }
    if (model.MainOrder.size() > 1) {
        const int32_t leader = model.MainOrder.at(1).CompetitorIndex;
        if (leader >= 0 && leader < model.CompetitorList.size())
            ProjectLapsToGo(model, model.CompetitorList[leader]);
    }
    // The order on the track of the restored cars, from their last crossings, as the feed's next
    // car update would make it: the running order and the maps show the field from the first tick.
    ComputeTrackOrder(model, loop_.Options().isChecked(ProgramOption::MergePitLane));
    model.Changes.markAllCars(CarChangeStanding);
    if (hooks.relayoutTrackMap)
        hooks.relayoutTrackMap();
    const QString separator = model.CurrentSession.TimeDivisor <= 1 ? QStringLiteral(" ") : QStringLiteral(" [HiRes] ");
    emit loop_.captionRequested(RestoredSessionCaption(model.TrackModel, model.CurrentSession, separator));
    return result.Restored;
}

void DatabaseCommands::EndRestore(bool restored)
{
    if (!run_)
        return;
    if (run_->alert && hooks.hideAlert)
        hooks.hideAlert();
    if (hooks.busyCursor)
        hooks.busyCursor(false);
    run_.reset();
    emit restoreRunningChanged(false);
    emit restoreFinished(restored);
}

bool DatabaseCommands::LoadTelemetryCommand()
{
    const QString file = hooks.chooseTelemetryFile ? hooks.chooseTelemetryFile() : QString();
    if (file.isEmpty())
        return false;
    QElapsedTimer elapsed;
    elapsed.start();
    QFile stream(file);
    if (!stream.open(QIODevice::ReadOnly)) {
        ShowError(QStringLiteral("Load Telemetry: ") + file + QStringLiteral(" cannot be read: ") +
                  stream.errorString());
        return false;
    }
    QString reason;
    bool loaded = false;
    {
        const std::lock_guard<std::mutex> lock(loop_.Input().InputLock);
        loaded = LoadTelemetry(loop_.Model(), stream, &reason);
    }
    if (!loaded) {
        ShowError(QStringLiteral("Load Telemetry: no telemetry could be read from ") + file +
                  (reason.isEmpty() ? QString() : QStringLiteral(": ") + reason));
        return false;
    }
    emit announcement(QStringLiteral("Session Telemetry Loaded ") + file + QStringLiteral(" (") +
                      QString::number(double(elapsed.elapsed()) / 1000.0, 'f', 3) + QStringLiteral("s) @ ") +
                      Clock().toString(QStringLiteral("yyyy-MM-dd H:mm:ss")));
    if (!reason.isEmpty())
        emit announcement(QStringLiteral("Load Telemetry: ") + reason);
    if (hooks.setTeamCar)
        hooks.setTeamCar();
    return true;
}

std::vector<CoreAction> DatabaseCommands::Actions()
{
    std::vector<CoreAction> actions;
    auto add = [&actions](const char* name, const char* caption, const char* shortcut, const char* menu,
                          std::function<void()> trigger) {
        CoreAction action;
        action.objectName = QString::fromLatin1(name);
        action.caption = QString::fromLatin1(caption);
        action.shortcut = QString::fromLatin1(shortcut);
        action.menu = QString::fromLatin1(menu);
        action.trigger = std::move(trigger);
        actions.push_back(std::move(action));
    };
    add("mnuNewDatabase", "Database", "", "File/New", [this] { NewDatabase(); });
    add("mnuCopyDatabase", "Copy Database", "", "File", [this] { CopyDatabaseCommand(); });
    add("mnuRestoreSession", "Restore Session", "Ctrl+R", "File", [this] { RestoreSession(); });
    add("mnuLoadTelemetry", "Load Telemetry", "", "Telemetry", [this] { LoadTelemetryCommand(); });
    add("mnuSaveTelemetry", "Save Telemetry", "", "Telemetry", [this] { SaveTelemetry(); });
    return actions;
}
