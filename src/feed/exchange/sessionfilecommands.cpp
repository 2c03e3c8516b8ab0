/*
 * Saves and loads sessions for the menu and the session close, and announces how each attempt
 * ended. A save settles on a file name, holds the input with InputBusyScope while SaveSessionFile
 * reads the model, and reports through Finish, which clears the loop's change flags on success. A
 * load either hands a .bin file to SessionFileLoad, which reports back through a callback, or
 * restores from the open database before returning; both end in FinishLoad. The background save
 * has a thread of its own, and the destructor waits for it.
 */
#include "feed/exchange/sessionfilecommands.h"
#include "shared/timetext.h"

#include "feed/exchange/sessionfileload.h"
#include "feed/inputloop.h"
#include "model/racemodel.h"
#include "sessiondb/sessiondatabase.h"
#include "sessiondb/sessionfile.h"
#include "sessiondb/sessionrestore.h"
#include "sessiondb/sqlite.h"
#include "shared/apppaths.h"
#include "shared/urltext.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QThread>

#include <memory>
#include <optional>

namespace {

// Empty when the model has no database or the database has no file name; the callers then fall
// back to a name in DatabaseFolder.
QString DatabaseFileOf(const RaceModel& model)
{
    if (model.Database && !model.Database->Session.fileName().isEmpty())
        return model.Database->Session.fileName();
    return QString();
}

} // namespace

// The hour has no leading zero, the minutes and seconds do: five past nine reads "9:05:00".
QString AnnouncementDateText(const QDateTime& local)
{
    return local.toString(QStringLiteral("yyyy-MM-dd H:mm:ss"));
}

SessionFileCommands::SessionFileCommands(InputLoop& loop, QObject* parent)
    : QObject(parent), loop_(loop), load_(new SessionFileLoad(loop, this))
{
}

// Asks only about this object's own load; LoadFrom refuses on AnyRunning, which is not tied to one
// object.
bool SessionFileCommands::Loading() const
{
    return load_->Running();
}

// The save thread reads the model by reference, so it has to end before this object goes. The
// thread is deleted directly because the finished handler, which would call deleteLater, is bound
// to this object and may not run any more; in that case `done` is not called either.
SessionFileCommands::~SessionFileCommands()
{
    if (backgroundSave_) {
        backgroundSave_->wait();
        delete backgroundSave_.data();
    }
}

QString SessionFileCommands::DateText() const
{
    return AnnouncementDateText(Clock());
}

void SessionFileCommands::Announce(const QString& text)
{
    loop_.Announcements().add(text);
}

QString SessionFileCommands::ProposedFileName() const
{
    const QString database = DatabaseFileOf(loop_.Model());
    if (database.isEmpty())
        return DatabaseFolder + QStringLiteral("session.bin");
    return ChangeFileExt(database, QStringLiteral(".bin"));
}

// An empty result means that the session's texts give no usable name, and both automatic saves
// test for it. Without a database, "session.abs" only serves as the path from which the name is
// derived.
QString SessionFileCommands::AutomaticFileName() const
{
    QString database = DatabaseFileOf(loop_.Model());
    if (database.isEmpty())
        database = DatabaseFolder + QStringLiteral("session.abs");
    const QString file = AutomaticSessionFileName(loop_.Model(), database);
    // The session's texts come from the feed: the name must stay a plain name in that folder.
    if (!SafeDownloadName(QFileInfo(file).fileName()))
        return QString();
    return file;
}

// False covers a missing dialog, a cancelled one, an empty name and a failed save alike; only the
// last of these is announced.
bool SessionFileCommands::SaveAsked()
{
    if (!hooks.chooseSaveFile)
        return false;
    const std::optional<QString> file = hooks.chooseSaveFile(ProposedFileName());
    if (!file || file->isEmpty())
        return false;
    return SaveTo(*file);
}

bool SessionFileCommands::SaveAutomatic()
{
    const QString file = AutomaticFileName();
    if (file.isEmpty()) {
        // Started only to be read a moment later: the announcement keeps the form of other failed
        // saves, with a time of about zero and the folder in place of the file.
        QElapsedTimer timing;
        timing.start();
        loop_.Model().DebugLog.writeLine(QStringLiteral("*** Session file not saved: the session's names give no "
                                                        "usable file name"));
        Announce(QStringLiteral("ERROR: Session NOT Saved ") + DatabaseFolder + QStringLiteral(" (") +
                 ElapsedSecondsText(timing) + QStringLiteral("s) @ ") + DateText());
        return false;
    }
    return SaveTo(file);
}

bool SessionFileCommands::SaveTo(const QString& file)
{
    QElapsedTimer timing;
    // Started before the input is held, so the time announced includes waiting for a decoding
    // worker to stop.
    timing.start();
    QString reason;
    SessionFileFailure failure = SessionFileFailure::None;
    bool saved = false;
    {
        // A decoding worker stops first; lines received meanwhile wait in the buffer.
        const InputBusyScope busy(loop_.Input());
        saved = SaveSessionFile(loop_.Model(), file, &reason, &failure);
    }
    return Finish(file, saved, reason, int(failure), std::chrono::nanoseconds(timing.nsecsElapsed()));
}

// Without a usable name SaveAutomatic announces the failure and `done` runs before this method
// returns. Otherwise `done` runs later, after Finish has announced the result and updated the
// flags.
void SessionFileCommands::SaveAutomaticInBackground(std::function<void(bool saved)> done)
{
    const QString file = AutomaticFileName();
    if (file.isEmpty()) {
        done(SaveAutomatic());
        return;
    }
    // Shared by the thread and the finished handler, since both outlive this call. The scopes are
    // optionals so that the handler can end them at a chosen point instead of when the last owner
    // goes.
    struct Job
    {
        QElapsedTimer timing;
        QString reason;
        SessionFileFailure failure = SessionFileFailure::None;
        bool saved = false;
        std::optional<InputBusyScope> busy;
        std::optional<SessionFileLoad::ModelReadScope> reading; // a load's session waits for the save
    };
    auto job = std::make_shared<Job>();
    job->timing.start();
    // A decoding worker stops first and none starts until the file is written.
    job->busy.emplace(loop_.Input());
    job->reading.emplace();
    // Held by reference, not copied: the model must outlive the thread, and the two scopes keep
    // decoding and a loaded session from changing it meanwhile.
    const RaceModel& model = loop_.Model();
    QThread* thread = QThread::create(
        [job, &model, file] { job->saved = SaveSessionFile(model, file, &job->reason, &job->failure); });
    thread->setObjectName(QStringLiteral("SessionSave"));
    backgroundSave_ = thread;
    // With this object as context the handler runs in its thread, not in the save thread. It reads
    // the job's results only once the thread has finished, so they need no lock.
    connect(thread, &QThread::finished, this, [this, thread, job, file, done = std::move(done)] {
        thread->deleteLater();
        // Both scopes end before Finish and `done`, so the callback does not run with the input
        // still held.
        job->busy.reset();
        job->reading.reset();
        done(Finish(file, job->saved, job->reason, int(job->failure),
                    std::chrono::nanoseconds(job->timing.nsecsElapsed())));
    });
    // Started last, so that the finished signal cannot come before the handler is connected.
    thread->start();
}

// Shared end of the direct and the background save; `failure` is a SessionFileFailure passed as an
// int. Only Snapshot gives the plain "ERROR:" text, every other kind "COMPRESS ERROR:".
bool SessionFileCommands::Finish(const QString& file, bool saved, const QString& reason, int failure,
                                 std::chrono::nanoseconds elapsed)
{
    const QString tail = file + QStringLiteral(" (") + SecondsText(elapsed) + QStringLiteral("s) @ ") + DateText();
    if (!saved) {
        loop_.Model().DebugLog.writeLine(QStringLiteral("*** Session file not saved: ") + reason);
        Announce((SessionFileFailure(failure) == SessionFileFailure::Snapshot
                      ? QStringLiteral("ERROR: Session NOT Saved ")
                      : QStringLiteral("COMPRESS ERROR: Session NOT Saved ")) +
                 tail);
        return false;
    }
    Announce(QStringLiteral("Session Saved ") + tail);
    // Cleared only after a successful save, so a failed one leaves the session marked as changed.
    loop_.GreenFlagSeen = false;
    loop_.SessionChanged = false;
    return true;
}

bool SessionFileCommands::LoadAsked()
{
    if (!hooks.chooseLoadFile)
        return false;
    const std::optional<QString> file = hooks.chooseLoadFile(ProposedFileName());
    if (!file || file->isEmpty())
        return false;
    return LoadFrom(*file);
}

// For a .bin file the return value is only what Start gives back; the outcome comes through
// loadFinished. A request refused because another load is running does not emit that signal.
bool SessionFileCommands::LoadFrom(const QString& file)
{
    RaceModel& model = loop_.Model();
    if (SessionFileLoad::AnyRunning()) {
        Announce(QStringLiteral("ERROR: Session NOT Loaded ") + file +
                 QStringLiteral(" (another session is loading) @ ") + DateText());
        return false;
    }
    emit loop_.captionRequested(QStringLiteral("Load Session"));
    // The load's own time: the time the user takes to answer its question is not counted.
    const std::chrono::steady_clock::time_point started = Ticks();
    Announce(QStringLiteral("Session Loading ") + file + QStringLiteral(" @ ") + DateText());

    if (QFileInfo(file).suffix() == QLatin1String("bin")) {
        // Sums the time spent in questions, shared by the two callbacks because they outlive this
        // call. A load that takes 12 s with a question open for 5 s is announced as 7 s.
        auto asking = std::make_shared<std::chrono::steady_clock::duration>();
        SnapshotLoadHooks loadHooks;
        loadHooks.Confirm = [this, asking](const QString& question) {
            const std::chrono::steady_clock::time_point asked = Ticks();
            const bool yes = AskQuestion(loop_.Prompts, QStringLiteral("Load Session"), question, PromptButtons::YesNo,
                                         PromptAnswer::No) == PromptAnswer::Yes;
            *asking += Ticks() - asked;
            return yes;
        };
        loadHooks.Caption = [this](const QString& caption) { emit loop_.captionRequested(caption); };
        return load_->Start(file, loadHooks, [this, file, started, asking](const SessionSnapshotResult& result) {
            for (const QString& message : result.Messages)
                ShowPromptMessage(loop_.Prompts, message, PromptMessageKind::Warning);
            if (!result.Ok)
                loop_.Model().DebugLog.writeLine(QStringLiteral("*** Session not loaded: ") + file +
                                                 QStringLiteral(" - ") + result.Reason + QStringLiteral(" - ") +
                                                 result.Detail);
            // FinishLoad takes an empty text as success, so the reason is passed on only for a
            // failed result.
            FinishLoad(file, result.Ok ? QString() : result.Reason, Ticks() - started - *asking);
        });
    }

    // Not a session file: the chosen file is not read, the open database's latest session is
    // restored instead.
    QString failure;
    {
        const InputBusyScope busy(loop_.Input());
        // Exceptions become the failure text here, so that a failed restore is also announced and
        // signalled by FinishLoad.
        try {
            const RestoreResult restored = LoadSessionFromDatabase(model, nullptr, false, 0);
            for (const QString& warning : restored.Warnings)
                model.DebugLog.writeLine(QStringLiteral("*** ") + warning);
        } catch (const SqlError& error) {
            failure = error.text();
        } catch (const std::exception& error) {
            failure = QString::fromLocal8Bit(error.what());
        }
        if (!failure.isEmpty())
            model.DebugLog.writeLine(QStringLiteral("*** Session not restored from the database: ") + failure);
    }
    return FinishLoad(file, failure, Ticks() - started);
}

// Ends both kinds of load and emits loadFinished once, with the result. On success the signal
// comes last, so its receivers find the live sections laid out, the team car hook called and
// classesChanged already emitted.
bool SessionFileCommands::FinishLoad(const QString& file, const QString& failure,
                                     std::chrono::steady_clock::duration took)
{
    if (!failure.isEmpty()) {
        Announce(QStringLiteral("ERROR: Session NOT Loaded ") + file + QStringLiteral(" (") + failure +
                 QStringLiteral(") @ ") + DateText());
        emit loadFinished(false);
        return false;
    }
    Announce(QStringLiteral("Session Loaded ") + file + QStringLiteral(" (") + SecondsText(took) +
             QStringLiteral("s) @ ") + DateText());
    // The loaded session's track: the live sections show its section columns.
    loop_.LayOutLiveSections();
    if (hooks.setTeamCar)
        hooks.setTeamCar();
    emit classesChanged();
    emit loadFinished(true);
    return true;
}

// The triggers capture this object, so the actions must not be used after it is gone. They drop
// the returned result; the user learns it from the announcements.
std::vector<CoreAction> SessionFileCommands::Actions()
{
    CoreAction save;
    save.objectName = QStringLiteral("mnuSaveStream");
    save.caption = QStringLiteral("Save Session");
    save.shortcut = QStringLiteral("Ctrl+S");
    save.menu = QStringLiteral("File");
    save.trigger = [this] { SaveAsked(); };

    CoreAction load;
    load.objectName = QStringLiteral("mnuLoadStream");
    load.caption = QStringLiteral("Load Session");
    load.shortcut = QStringLiteral("Ctrl+L");
    load.menu = QStringLiteral("File");
    load.trigger = [this] { LoadAsked(); };
    return {save, load};
}
