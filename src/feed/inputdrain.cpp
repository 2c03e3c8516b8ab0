// The drain of the input loop: decodes InputBuffer message by message and acts on each result.

#include "feed/inputloop.h"

#include "feed/decoders.h"
#include "feed/decodersettings.h"
#include "feed/drainpace.h"
#include "feed/draintransaction.h"
#include "feed/feedresult.h"
#include "feed/tallyrig.h"
#include "model/classes.h"
#include "model/leadingfields.h"
#include "model/racemodel.h"
#include "model/rollingqualifying.h"
#include "model/runningorder.h"
#include "model/trackorder.h"
#include "sessiondb/sessiondatabase.h"
#include "sessiondb/sessioninforows.h"
#include "shared/platform/heappages.h"
#include "shared/texttokens.h"
#include "shared/ticktimes.h"

#include <QMetaObject>

#include <chrono>
#include <exception>
#include <optional>

// What a drain remembers of the model at its start and renews as it goes.
struct InputLoop::DrainState
{
    RunNaming previousNaming; // its session code and run type are read by the steps
    int32_t previousRunId = 0;
    bool previousOval = false;
    QString previousTrackMessage;
    int32_t previousSectionSum = 0;
    QString previousTrackStatus;
    qsizetype classCount = 0;
    bool withoutDisplay = false; // replaying at speed 99 (asked once per drain)
    bool newSession = false;     // a new session was found and cleared in this drain
    bool orderChanged = false;   // a car's standing changed: the qualifying order is redone
    // What the results noted for the end of the drain: the biggest mover to find again, the windows
    // that follow crossings and car updates (with the car of the last one, -1 for a car update) and
    // best sections, and the laps the spreadsheet export may want (by the team car, by the car
    // behind it in its class).
    bool moverDue = false;
    bool liveRefresh = false;
    int32_t liveCar = -1;
    bool sectionRefresh = false;
    bool teamCarLap = false;
    bool carBehindTeamLap = false;
    // Lets go of the input lock before a step that reports, signals or calls out.
    std::function<void()> letGo;
};

namespace {

int32_t SectionKindSum(const TTrackData& track)
{
    return track.LapSectionCount + track.SpeedTrapCount + track.SectorCount;
}

// Two texts that share their characters (and so are equal without a comparison).
bool SamePlace(const QString& a, const QString& b)
{
    return a.data_ptr().data() == b.data_ptr().data() && a.size() == b.size();
}

// Equal texts; a text still sharing the other's characters (the usual case) is not compared.
bool SameText(const QString& a, const QString& b)
{
    return SamePlace(a, b) || a == b;
}

bool IsLapResult(int32_t result)
{
    return result >= FeedResult::LapCompletedBase && result < FeedResult::LineCrossedBase;
}

bool IsCrossingResult(int32_t result)
{
    return result >= FeedResult::LineCrossedBase && result < 2 * FeedResult::LineCrossedBase;
}

// Whether the result asks for an action of its own (the result-action table): a completed lap or
// a crossing only while the display follows.
bool ActsOn(int32_t result, bool withoutDisplay)
{
    if (IsLapResult(result) || IsCrossingResult(result))
        return !withoutDisplay;
    return result >= FeedResult::LapCompletedBase || result == FeedResult::CarUpdated ||
           result == FeedResult::Announcement || result == FeedResult::WeatherChanged ||
           result == FeedResult::TimelineLayoutChanged;
}

bool IsCar(const RaceModel& model, int32_t index)
{
    return index >= 0 && index < model.CompetitorList.size();
}

// The part of a status line that an announcement or steering note shows: what follows the first
// "->" and the one character after it, or without "->" the line from its third character.
QString AnnouncementText(const QString& statusLine)
{
    const qsizetype arrow = statusLine.indexOf(QLatin1String("->"));
    if (arrow >= 0)
        return statusLine.mid(arrow + 3);
    return statusLine.mid(2);
}

// Clears InputBusy on every way out of a drain.
class DecodingTurn
{
public:
    explicit DecodingTurn(FeedInput& input) : input_(input) {}
    ~DecodingTurn() { input_.ReleaseBusy(); }
    DecodingTurn(const DecodingTurn&) = delete;
    DecodingTurn& operator=(const DecodingTurn&) = delete;

private:
    FeedInput& input_;
};

// The next message of a feed buffer's text with its CR LF when it is whole and a run message
// ("$R"), as GetNextMessage would take it (a run of "$" starts it at its last); empty otherwise.
std::string_view FrontRunMessage(std::string_view text)
{
    size_t at = text.find('$');
    if (at == std::string_view::npos)
        return {};
    while (at + 1 < text.size() && text[at + 1] == '$')
        ++at;
    if (at + 2 >= text.size() || text[at + 1] != 'R' || text[at + 2] != FeedSeparator)
        return {};
    const size_t end = text.find("\r\n", at);
    return end == std::string_view::npos ? std::string_view() : text.substr(at, end + 2 - at);
}

} // namespace

bool RunMessageBeginsSession(TTallyrig& rig, RaceModel& model, std::string_view text)
{
    const std::string_view message = FrontRunMessage(text);
    if (message.empty())
        return false;
    TSessionInfo& session = model.CurrentSession;
    const TSessionInfo before = session;
    const double runStart = rig.RunStartDateTime;
    const bool logging = model.DatabaseLoggingEnabled;
    const int32_t processed = rig.ProcessedCount;
    const QString statusLine = model.StatusLine;
    const bool carsHeld = !model.CompetitorList.empty();
    FeedBuffer trial;
    trial.Append(message);
    model.DatabaseLoggingEnabled = false;
    int32_t result = FeedResult::NoMessage;
    try {
        result = rig.ProcessMessage(trial);
    } catch (const std::exception&) {
        result = FeedResult::NoMessage;
    }
    model.DatabaseLoggingEnabled = logging;
    rig.ProcessedCount = processed;
    model.StatusLine = statusLine;
    // Decoded, not dropped by its switch, the session filter or the jump.
    const bool decoded = result != FeedResult::NoMessage && rig.Switches[static_cast<size_t>(SwitchRunInformation)] &&
                         rig.PassesSessionFilter() &&
                         (!model.JumpInProgress || session.RunId != before.RunId || rig.RecordingBegins);
    const bool begins =
        decoded && ((rig.RecordingBegins && carsHeld) ||
                    (session.RunId != before.RunId && StartsOtherSession(before.RunId, before.SessionCode, carsHeld,
                                                                         session.RunId, session.SessionCode)));
    if (!begins) {
        session = before;
        rig.RunStartDateTime = runStart;
    }
    return begins;
}

bool InputLoop::ReplayLoaded() const
{
    return hooks.replayLoaded && hooks.replayLoaded();
}

bool InputLoop::ReplayingWithoutDisplay() const
{
    return hooks.replayWithoutDisplay && hooks.replayWithoutDisplay();
}

QString InputLoop::TimeText() const
{
    return Clock().time().toString(QStringLiteral("h:mm:ss.zzz"));
}

QString InputLoop::DateTimeText() const
{
    return Clock().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

QString InputLoop::SessionFinishedText(const QString& status) const
{
    const TSessionInfo& session = model_.CurrentSession;
    return QStringLiteral("Session Finished - ") + session.EventName + QStringLiteral(" - ") + session.RunName +
           QStringLiteral(" (") + session.SessionCode + QStringLiteral(") @") + DateTimeText() + QLatin1Char(' ') +
           status + QStringLiteral(" to COLD ***");
}

void InputLoop::ReportStepError(const QString& step, const QString& detail, const QString& captionStep)
{
    model_.DebugLog.writeLine(QStringLiteral("*** Error in ") + step);
    if (!detail.isEmpty())
        model_.DebugLog.writeLine(QStringLiteral("    ") + detail);
    emit captionRequested(QStringLiteral("Error in ") + (captionStep.isEmpty() ? step : captionStep));
}

int32_t InputLoop::CallDecoder(bool& raised, QString& failure)
{
    raised = false;
    try {
        return rig_.ProcessMessage(input_.InputBuffer);
    } catch (const std::exception& error) {
        failure = QString::fromLocal8Bit(error.what());
    } catch (...) {
        failure = QStringLiteral("unknown failure");
    }
    raised = true;
    return FeedResult::NoMessage;
}

void InputLoop::CommitDrainTransaction()
{
    // A transaction level another owner opened inside it ends first: the commit waits for that.
    if (!openTransaction_ || openTransaction_->Nested())
        return;
    const std::unique_ptr<DrainTransaction> transaction = std::move(openTransaction_);
    try {
        if (transaction->Current())
            transaction->Commit();
        else
            transaction->Forget(); // closing its database committed it
    } catch (const std::exception& error) {
        // The commit is a drain's last step: its failure (with the rows that still wait for it)
        // is reported like any other.
        const QString text = QString::fromLocal8Bit(error.what());
        ReportStepError(QStringLiteral("ProcessInput"), text);
        if (OnCommitFailed)
            OnCommitFailed(text);
    }
}

bool DrainWritesBehind(const TTallyrig& rig, const RaceModel& model, uint64_t most)
{
    const SessionDatabase* db = rig.Database ? rig.Database : model.Database;
    if (!db || !db->Session.isOpen())
        return false;
    const uint64_t ticket = db->Session.writeTicket();
    return ticket > most && !db->Session.writeRan(ticket - most);
}

bool InputLoop::CommitStillQueued() const
{
    const SessionDatabase* db = rig_.Database ? rig_.Database : model_.Database;
    return db && db->Session.isOpen() && db->Session.commitPending();
}

void InputLoop::StoreDecodedTail()
{
    if (!tailToStore_)
        return;
    tailToStore_ = false;
    SessionDatabase* db = rig_.Database ? rig_.Database : model_.Database;
    if (model_.DatabaseLoggingEnabled && db && db->SessionInfoTable)
        WriteFeedTail(*db->SessionInfoTable, model_.CurrentSession.SessionCode, decodedTail_.Mark());
}

int32_t InputLoop::DecodeLocked(size_t& remaining, bool& raised, QString& failure)
{
    int32_t result = FeedResult::NoMessage;
    raised = false;
    if (options_.isChecked(ProgramOption::VexaWebSocket)) {
        // The web-socket feed applies its own data: replayed server lines are dropped.
        input_.InputBuffer.Clear();
        result = FeedResult::None;
    } else {
        // Consuming a message only moves the buffer's start: the view stays valid.
        const std::string_view front = input_.InputBuffer.View();
        result = CallDecoder(raised, failure);
        const std::string_view decoded = front.substr(0, front.size() - input_.InputBuffer.Size());
        decodedTail_.Add(decoded);
        tailToStore_ = true;
        if (keepDecodedText_)
            KeepDecodedText(decoded);
        // The observer is told of every message taken off the buffer.
        if (OnMessage && (rig_.LastTaken.Taken || raised)) {
            DrainedMessage seen;
            seen.Letter = rig_.LastTaken.Letter;
            seen.DriverId = rig_.LastTaken.DriverId;
            seen.Result = result;
            seen.Failure = failure;
            OnMessage(seen);
        }
    }
    remaining = input_.InputBuffer.Size();
    return result;
}

namespace {

// The input lock of a drain. It is held over a run of messages rather than taken for each one,
// and let go after at most MessagesPerHold of them, so that the input thread appends its lines
// meanwhile, and before every step that reports, signals or calls out (any of which may take the
// lock itself). Each time it is let go the heap is advised of what the messages made it grow by.
// While it is held nothing but the messages writes the cars: the orderings' watch of leading fields
// then compares only the cars the messages name (LeadingFieldsWatch::OpenRun).
class DrainLock
{
public:
    explicit DrainLock(std::mutex& mutex) : lock_(mutex, std::defer_lock) {}
    ~DrainLock() { Release(); }
    DrainLock(const DrainLock&) = delete;
    DrainLock& operator=(const DrainLock&) = delete;

    // Holds the lock for the next message.
    void Hold()
    {
        if (!lock_.owns_lock()) {
            lock_.lock();
            messages_ = 0;
            LeadingFieldsWatchOfThread().OpenRun();
        }
        if (++messages_ >= MessagesPerHold)
            due_ = true;
    }
    // Lets go of the lock now.
    void Release()
    {
        if (!lock_.owns_lock())
            return;
        LeadingFieldsWatchOfThread().CloseRun();
        lock_.unlock();
        due_ = false;
        AdviseHugePagesForHeapGrowth(); // the lap records just made may have grown the heap
    }
    // Lets go of the lock when the run of messages is long enough.
    void ReleaseWhenDue()
    {
        if (due_)
            Release();
    }

private:
    static constexpr int MessagesPerHold = 64;
    std::unique_lock<std::mutex> lock_;
    int messages_ = 0;
    bool due_ = false;
};

} // namespace

void InputLoop::ProcessFeedInput()
{
    if (model_.RestoreInProgress || !input_.TryStartDecoding())
        return;
    const DecodingTurn turn(input_);
    model_.assertWriter();
    // The orderings the decoders keep work on the views: until anything points them (the display,
    // a replay jump), they show the live data, so a run without a display orders the cars as one
    // with it does.
    if (model_.viewSource() == ViewSource::None) {
        const std::lock_guard<std::mutex> lock(input_.InputLock);
        PointViews(model_);
    }

    DrainState state;
    {
        const TSessionInfo& session = model_.CurrentSession;
        state.previousNaming = RunNamingOf(session);
        state.previousRunId = session.RunId;
        state.previousOval = model_.TrackModel.Oval;
        state.previousTrackMessage = model_.TrackModel.LastTrackMessage;
        state.previousSectionSum = SectionKindSum(model_.TrackModel);
        state.previousTrackStatus = session.TrackStatus;
        state.classCount = model_.ClassTable.size();
        state.withoutDisplay = ReplayingWithoutDisplay();
    }
    FollowDefaultDatabase();

    // The transaction the slices before left open goes on, unless its database is no longer the
    // one in use (closing that one committed it).
    std::unique_ptr<DrainTransaction> carried = std::move(openTransaction_);
    if (carried && !carried->Current()) {
        carried->Forget();
        carried.reset();
        decodedTail_.Clear(); // what the slices before decoded went to the other database
    }
    const auto sliceStart = SliceClock();
    if (!carried) {
        const ticktimes::Scope timed("Drain begin");
        carried = std::make_unique<DrainTransaction>(rig_, model_);
        transactionBegun_ = sliceStart;
    }
    DrainTransaction& transaction = *carried;
    int32_t result = FeedResult::NoMessage;
    size_t remaining = 0;
    stoppedAtSlice_ = false;
    const auto sliceEnd = drainSlice_.count() > 0 ? sliceStart + drainSlice_ : std::chrono::steady_clock::time_point();
    std::optional<ticktimes::Scope> timedDecode(std::in_place, "Drain decode");
    DrainLock lock(input_.InputLock);
    state.letGo = [&lock] { lock.Release(); };
    do {
        lock.Hold();
        // A run message that begins another session is decoded into it, not into the session
        // held: the question first, then (once the session is cleared) the message again.
        if (!options_.isChecked(ProgramOption::VexaWebSocket) &&
            RunMessageBeginsSession(rig_, model_, input_.InputBuffer.View())) {
            lock.Release();
            if (!HandleNewSession(state)) {
                result = FeedResult::None;
                remaining = 0; // the user kept the previous session: the rest of the buffer is gone
                break;
            }
            lock.Hold();
            // The message that named the new session is decoded again as the cleared session's first.
            model_.CurrentSession.RunId = 0;
            state.previousNaming = RunNamingOf(model_.CurrentSession);
            state.previousRunId = 0;
            if (!transaction.Current()) {
                decodedTail_.Clear(); // what was decoded before went to the other database
                transaction.Renew();
            }
        }
        bool raised = false;
        QString failure;
        result = DecodeLocked(remaining, raised, failure);
        if (raised) {
            lock.Release();
            ReportStepError(QStringLiteral("ProcessInput"), failure);
        }
        try {
            // Each step's test comes first: most messages change nothing a step watches. A step
            // that acts runs without the lock.
            const TSessionInfo& session = model_.CurrentSession;
            const bool newRun = session.RunId != state.previousRunId &&
                                StartsOtherSession(state.previousRunId, state.previousNaming.SessionCode,
                                                   !model_.CompetitorList.empty(), session.RunId, session.SessionCode);
            if (newRun && (lock.Release(), !HandleNewSession(state))) {
                remaining = 0; // the user kept the previous session: the rest of the buffer is gone
            } else {
                if ((!session.RunType.isEmpty() && !SameText(session.RunType, state.previousNaming.RunType)) ||
                    model_.TrackModel.Oval != state.previousOval) {
                    lock.Release();
                    HandleAutoTemplate();
                }
                state.previousNaming = RunNamingOf(session);
                state.previousRunId = session.RunId;
                if (!SameText(model_.TrackModel.LastTrackMessage, state.previousTrackMessage)) {
                    lock.Release();
                    HandleTrackDefinition(state, result);
                    FollowDefaultDatabase();
                }
                const QString& status = session.TrackStatus;
                if (!GreenFlagSeen && (status.startsWith(QLatin1Char('G')) || status.startsWith(QLatin1Char('Y'))))
                    GreenFlagSeen = true;
                if (!SamePlace(state.previousTrackStatus, status) && SessionEndHolds(state)) {
                    lock.Release();
                    HandleSessionEnd(state, QStringLiteral("CloseSession - Session COLD @ "));
                }
                if (ActsOn(result, state.withoutDisplay))
                    ActOnResult(state, result);
            }
        } catch (const std::exception& error) {
            lock.Release();
            model_.DebugLog.writeLine(QStringLiteral("*** Error in ProcessFeedInput: ") +
                                      QString::fromLocal8Bit(error.what()));
            emit captionRequested(QStringLiteral("Error in ProcessFeedInput"));
            result = FeedResult::NoMessage;
        }
        if (!transaction.Current()) {
            lock.Release();
            decodedTail_.Clear(); // what was decoded before went to the other database
        }
        transaction.Renew();
        lock.ReleaseWhenDue();
        // Text appended meanwhile is left to the next drain; so is the rest of a backlog once the
        // slice is used up, or once the database thread has fallen so far behind that the next
        // message's writes or reads would wait for it.
        if (result != FeedResult::NoMessage && remaining > 4 && drainSlice_.count() > 0 &&
            (SliceClock() >= sliceEnd || DrainWritesBehind(rig_, model_, MostUnrunDrainWrites))) {
            stoppedAtSlice_ = true;
            break;
        }
    } while (result != FeedResult::NoMessage && remaining > 4);
    lock.Release();
    timedDecode.reset();

    if (!model_.Changes.isEmpty())
        SessionChanged.store(true, std::memory_order_relaxed);
    try {
        const ticktimes::Scope timed("Drain stores its tail");
        StoreDecodedTail();
    } catch (const std::exception& error) {
        ReportStepError(QStringLiteral("ProcessInput"), QString::fromLocal8Bit(error.what()));
    }
    // A backlog's slices share the transaction for up to CommitInterval; the last slice of the
    // backlog commits it.
    openTransaction_ = std::move(carried);
    if (!stoppedAtSlice_ || SliceClock() - transactionBegun_ >= CommitInterval) {
        const ticktimes::Scope timed("Drain commit");
        CommitDrainTransaction();
    }
    try {
        const ticktimes::Scope timed("AfterDrain");
        AfterDrain(state);
    } catch (const std::exception& error) {
        model_.DebugLog.writeLine(QStringLiteral("*** Error in ProcessFeedInput: ") +
                                  QString::fromLocal8Bit(error.what()));
        emit captionRequested(QStringLiteral("Error in ProcessFeedInput"));
    }
}

// Step 3 of a pass, when the run id changed from one above 0 to one other than 95. False when the
// user kept the previous session: the buffer is emptied and the pass ends.
bool InputLoop::HandleNewSession(DrainState& state)
{
    if (ReplayLoaded()) {
        if (hooks.toggleReplayPlay)
            hooks.toggleReplayPlay(); // pauses the replay
        if (!StartReplayedSession(state.previousNaming)) {
            // The rest of the buffer is dropped and the replay stays paused.
            input_.Clear();
            return false;
        }
        state.newSession = true;
        if (hooks.toggleReplayPlay)
            hooks.toggleReplayPlay(); // the replay goes on
        return true;
    }

    state.newSession = true;
    if (SessionEndHolds(state)) {
        HandleSessionEnd(state, QStringLiteral("CloseSession @ "));
    } else {
        model_.DebugLog.writeLine(QStringLiteral("*** new session without calling CloseSession @ ") + TimeText() +
                                  QStringLiteral(" - ") + SessionFinishedText(state.previousTrackStatus));
    }
    if (hooks.startNewRawLog)
        hooks.startNewRawLog();
    ClearData(false);
    AnnounceNewSession();
    return true;
}

bool InputLoop::StartReplayedSession(const RunNaming& previous)
{
    TSessionInfo& session = model_.CurrentSession;
    // Until the user agrees, the session shown is the one before: the run message just decoded
    // named the new one (its run name went into the window's caption), and the names go back for
    // the question's time and for good when the user keeps the previous session.
    const RunNaming next = RunNamingOf(session);
    {
        const std::lock_guard<std::mutex> lock(input_.InputLock);
        PutRunNaming(session, previous);
    }
    emit newSessionPromptStarting();
    PromptAnswer answer = PromptAnswer::Yes;
    if (!options_.isChecked(ProgramOption::IgnoreNewSessionPrompt))
        answer = AskQuestion(Prompts, QStringLiteral("New Session"),
                             QStringLiteral("New Session Starting (") + next.SessionCode +
                                 QStringLiteral("), okay to clear previous session (") + previous.SessionCode +
                                 QStringLiteral(")?"),
                             PromptButtons::YesNo, PromptAnswer::Yes);
    if (answer != PromptAnswer::Yes) {
        // No, or the box closed without an answer: the previous session stays.
        emit newSessionPromptEnded();
        return false;
    }
    {
        const std::lock_guard<std::mutex> lock(input_.InputLock);
        PutRunNaming(session, next);
    }
    ClearData(false);
    AnnounceNewSession();
    emit newSessionPromptEnded();
    return true;
}

// The note that a new session cleared the data. It follows the clearing, which empties the
// announcement list: put before it, it would never be seen.
void InputLoop::AnnounceNewSession()
{
    announcements_.add(QStringLiteral("Clear Data - New Session found. ") + TimeText());
    model_.Changes.markSession(SessionChangeAnnouncements);
}

// Step 4, when the run type changed to one that is not empty or the track kind changed: the
// layout template of the session kind and the track kind.
void InputLoop::HandleAutoTemplate()
{
    TSessionInfo& session = model_.CurrentSession;
    const bool oval = model_.TrackModel.Oval;
    if (!options_.isChecked(ProgramOption::AutoTemplate))
        return;
    if (oval) {
        if (session.Series == QLatin1String("PRO"))
            session.QualifyingLaps = 2;
        if (session.Series == QLatin1String("INDY"))
            session.QualifyingLaps = 4;
    }
    std::optional<ProgramOption> item;
    switch (session.RunType.isEmpty() ? char16_t(0) : session.RunType.at(0).unicode()) {
    case u'P':
        item = oval ? ProgramOption::PracticeOval : ProgramOption::PracticeRoad;
        break;
    case u'Q':
        item = oval ? ProgramOption::QualifyingOval : ProgramOption::QualifyingRoad;
        break;
    case u'R':
        item = oval ? ProgramOption::RaceOval : ProgramOption::RaceRoad;
        break;
    default:
        break;
    }
    if (item && !options_.isChecked(*item))
        emit layoutTemplateRequested(*item);
}

// Step 6, when the text of the last track message changed.
void InputLoop::HandleTrackDefinition(DrainState& state, int32_t& result)
{
    const TTrackData& track = model_.TrackModel;
    if (model_.CurrentSession.EventName.isEmpty())
        return;
    if (SectionKindSum(track) == state.previousSectionSum && track.SectionLinesComplete)
        return;
    QString failure;
    bool succeeded = true;
    try {
        UpdateTrackDefinition(state.newSession);
    } catch (const std::exception& error) {
        succeeded = false;
        failure = QString::fromLocal8Bit(error.what());
    }
    if (succeeded) {
        state.previousTrackMessage = model_.TrackModel.LastTrackMessage;
        state.previousSectionSum = SectionKindSum(model_.TrackModel);
    } else {
        // The caption keeps the name the program has always shown for this step.
        ReportStepError(QStringLiteral("UpdateTrackDefinition"), failure, QStringLiteral("UpdateTrackDefintion"));
        result = FeedResult::NoMessage;
    }
    emit trackDefinitionUpdated(succeeded);
}

void InputLoop::ApplyJumpedLayout(int32_t result, const QString& previousTrackMessage, bool newSession)
{
    DrainState state;
    state.newSession = newSession;
    state.previousSectionSum = -1; // the layout is applied whatever the section counts say
    state.letGo = [] {};
    if (result == FeedResult::TimelineLayoutChanged)
        ActOnResult(state, result);
    if (SameText(model_.TrackModel.LastTrackMessage, previousTrackMessage))
        return;
    HandleTrackDefinition(state, result);
    FollowDefaultDatabase();
}

bool InputLoop::SessionEndHolds(DrainState& state) const
{
    QString& previous = state.previousTrackStatus;
    const QString& current = model_.CurrentSession.TrackStatus;
    if (previous.isEmpty() || SamePlace(previous, current))
        return false;
    if (previous == current) {
        // The same status in other storage: kept as the status now held, so that the messages
        // after this one find it in place instead of comparing its characters.
        previous = current;
        return false;
    }
    return (previous != QLatin1String("COLD") && current == QLatin1String("COLD")) ||
           (previous != QLatin1String("C") && current == QLatin1String("C"));
}

void InputLoop::HandleSessionEnd(DrainState& state, const QString& debugPrefix)
{
    if (hooks.writeRawLogLine) {
        try {
            hooks.writeRawLogLine(QStringLiteral("*** ") + SessionFinishedText(state.previousTrackStatus));
        } catch (...) {
            // A line that cannot be written changes nothing.
        }
    }
    state.previousTrackStatus = model_.CurrentSession.TrackStatus;
    model_.DebugLog.writeLine(debugPrefix + TimeText() + QStringLiteral(" - ") +
                              SessionFinishedText(model_.CurrentSession.TrackStatus));
    if (hooks.closeSession)
        hooks.closeSession(false);
}

// Step 8: what each result asks for. A completed lap, a crossing and a car update are noted under
// the input lock, for the end of the drain (AfterDrain): the windows that follow them refresh once
// per drain, and from there once per display tick, instead of once per message. A step that
// reports, signals or calls out lets the lock go first.
void InputLoop::ActOnResult(DrainState& state, int32_t result)
{
    if (result == FeedResult::CarUpdated) {
        state.moverDue = true;
        state.orderChanged = true;
        ComputeTrackOrder(model_, options_.isChecked(ProgramOption::MergePitLane));
        state.liveRefresh = true;
        state.liveCar = -1;
    } else if (result == FeedResult::Announcement) {
        state.letGo();
        HandleAnnouncement();
    } else if (result == FeedResult::WeatherChanged) {
        state.letGo();
        emit weatherChanged();
    } else if (result == FeedResult::TimelineLayoutChanged) {
        if (model_.CurrentSession.TrackStatus == QLatin1String("COLD") ||
            model_.MapFileName.contains(QLatin1String("_PQ")))
            return;
        QString rest = model_.StatusLine;
        const QString sfLine = NextToken(QStringLiteral(","), rest).trimmed();
        const QString pitSfLine = NextToken(QStringLiteral(","), rest).trimmed();
        if (sfLine.isEmpty() || pitSfLine.isEmpty())
            return;
        state.letGo();
        emit trackMapValidationRequested(sfLine, pitSfLine);
        if (options_.isChecked(ProgramOption::ResetOnNewSession)) {
            LiveSectionColumns = 12;
            emit liveSectionColumnsRequested(12);
        }
        TrackLayoutChanged = true;
    } else if (IsLapResult(result)) {
        if (state.withoutDisplay)
            return;
        const int32_t i = result - FeedResult::LapCompletedBase;
        if (!IsCar(model_, i))
            return;
        const QString& number = model_.CompetitorList.at(i).ActiveNumber;
        if (!LapCompletedCars.contains(number))
            LapCompletedCars.append(number);
        NoteTeamLap(state, i);
        state.moverDue = true;
        state.orderChanged = true;
        NoteBestSections(state);
    } else if (IsCrossingResult(result)) {
        if (state.withoutDisplay)
            return;
        const int32_t i = result - FeedResult::LineCrossedBase;
        if (!IsCar(model_, i))
            return;
        const QString& line = model_.CompetitorList.at(i).Telemetry.LastLine;
        const bool pitIn = !line.isEmpty() && line == model_.PitInLineName;
        const bool blend = !line.isEmpty() && line == model_.BlendLineName;
        if (pitIn || blend) {
            state.letGo();
            if (pitIn)
                emit pitInCrossing(i);
            if (blend)
                emit blendLineCrossing(i);
        }
        state.liveRefresh = true;
        state.liveCar = i;
        NoteBestSections(state);
        HandleSteeringNote(state);
    }
}

void InputLoop::NoteBestSections(DrainState& state)
{
    if (model_.Changes.BestSectionsChanged) {
        model_.Changes.BestSectionsChanged = false;
        state.sectionRefresh = true;
    }
}

void InputLoop::HandleAnnouncement()
{
    QString& statusLine = model_.StatusLine;
    const QString text = AnnouncementText(statusLine);
    if (!text.isEmpty() && !announcements_.contains(statusLine) && !text.contains(QLatin1String("TEMP:")) &&
        !text.startsWith(QLatin1Char('*'))) {
        const QString upper = statusLine.toUpper();
        if (upper.contains(QLatin1String("PITS ARE OPEN")))
            model_.CurrentSession.PitState = u'O';
        else if (upper.contains(QLatin1String("PITS ARE CLOSED")))
            model_.CurrentSession.PitState = u'C';
        announcements_.add(statusLine);
        model_.Changes.markSession(SessionChangeAnnouncements);
        emit announcementShown(statusLine);
    }
    statusLine.clear();
}

void InputLoop::HandleSteeringNote(DrainState& state)
{
    QString& statusLine = model_.StatusLine;
    if (statusLine.isEmpty())
        return;
    const QString text = AnnouncementText(statusLine);
    if (options_.isChecked(ProgramOption::MonitorSteering) && !text.isEmpty() && !announcements_.contains(statusLine)) {
        state.letGo();
        announcements_.add(statusLine);
        model_.Changes.markSession(SessionChangeAnnouncements);
        emit announcementShown(statusLine);
    }
    statusLine.clear();
}

// Whether the lap of car `competitor` is one the spreadsheet export writes: the team car's, or the
// car's behind it in its class (taken only while the export's "Gap Ahead" is checked).
void InputLoop::NoteTeamLap(DrainState& state, int32_t competitor)
{
    const TCompetitorInfo& car = model_.CompetitorList.at(competitor);
    const TCompetitorInfo& team = model_.ReferenceCompetitor;
    if (!team.ActiveNumber.isEmpty() && car.ActiveNumber == team.ActiveNumber)
        state.teamCarLap = true;
    else if (car.ClassName == team.ClassName && car.ClassPosition == team.ClassPosition + 1)
        state.carBehindTeamLap = true;
}

void InputLoop::UpdateRollingQualifying()
{
    TSessionInfo& session = model_.CurrentSession;
    if (session.QualifyingLaps < 2)
        session.QualifyingLaps = 2;
    for (TCompetitorInfo& car : model_.CompetitorList)
        CalcRollingQualifying(model_, car, 0);
    ComputeRollingQualifyingRank(model_);
}

// The steps after the drain, once per drain.
void InputLoop::AfterDrain(DrainState& state)
{
    // Qualifying order: the overall rank order follows the qualifying rank.
    const bool qualifyingSwitches =
        rig_.Switches[static_cast<size_t>(SwitchOverall)] || rig_.Switches[static_cast<size_t>(SwitchQualifying)];
    if (state.orderChanged && qualifyingSwitches && options_.isChecked(ProgramOption::SortByQRank)) {
        const qsizetype count = model_.CompetitorList.size();
        for (const TScoreboard& entry : std::as_const(model_.MainOrder)) {
            const int32_t index = entry.CompetitorIndex;
            if (index < 0 || index >= count)
                continue;
            TCompetitorInfo& car = model_.CompetitorList[index];
            // A rank past the largest table index is damaged data: it would size the order to it.
            if (car.QRank < 0 || car.QRank > kMaxTableIndex)
                continue;
            if (car.QRank > 0)
                car.OverallRank = car.QRank;
            TArrayOfScoreboard& order = model_.OverallRankOrder;
            if (order.size() < car.QRank + 1)
                order.resize(car.QRank + 1);
            order[car.QRank] = TScoreboard{index, car.Laps};
        }
        model_.Changes.markAllCars(CarChangeStanding);
    }

    if (model_.ClassTable.size() != state.classCount)
        emit classesChanged();

    // What the messages noted: the biggest mover once, the windows that follow crossings and car
    // updates, and best sections.
    if (state.moverDue)
        model_.BiggestMover = FindBiggestMover(model_);
    if (state.liveRefresh)
        emit liveRefreshRequested(state.liveCar);
    if (state.sectionRefresh)
        emit sectionRefreshRequested();

    if (model_.Changes.LapDataChanged) {
        const QString& runType = model_.CurrentSession.RunType;
        if (options_.isChecked(ProgramOption::CalculateQRollingLapAverage) && runType != QLatin1String("Q") &&
            runType != QLatin1String("R") && model_.TrackModel.Oval)
            UpdateRollingQualifying();
        model_.Changes.LapDataChanged = false;
        emit lapRefreshRequested();
    }
    if (model_.Changes.BestLapChanged && !state.withoutDisplay) {
        model_.Changes.BestLapChanged = false;
        emit bestLapRefreshRequested();
    }
    // The spreadsheet export writes new laps when it exists and one of the laps is one it follows.
    if ((state.teamCarLap || state.carBehindTeamLap) && hooks.teamLapExportGapAhead) {
        const std::optional<bool> gapAhead = hooks.teamLapExportGapAhead();
        if (gapAhead && (state.teamCarLap || *gapAhead))
            emit teamLapsPending();
    }
    emit processedCountChanged(rig_.ProcessedCount);
}

bool InputLoop::RunWorkerPass()
{
    if (input_.IsBusy() || input_.YieldRequested() || model_.RestoreInProgress || input_.Size() == 0)
        return false;
    if (!input_.TryStartDecoding())
        return false;
    const DecodingTurn turn(input_);

    DrainTransaction transaction(rig_, model_);
    bool decoded = false;
    int32_t result = FeedResult::NoMessage;
    size_t remaining = 0;
    do {
        bool raised = false;
        QString failure;
        {
            const std::lock_guard<std::mutex> lock(input_.InputLock);
            if (model_.RestoreInProgress)
                break;
            const RaceModelWriterScope writer(model_);
            model_.assertWriter();
            if (model_.viewSource() == ViewSource::None)
                PointViews(model_); // as in the drain
            const std::string_view front = input_.InputBuffer.View();
            result = CallDecoder(raised, failure);
            remaining = input_.InputBuffer.Size();
            decodedTail_.Add(front.substr(0, front.size() - remaining));
            tailToStore_ = true;
            if (!model_.Changes.isEmpty())
                SessionChanged.store(true, std::memory_order_relaxed);
        }
        if (raised) {
            model_.DebugLog.writeLine(QStringLiteral("*** Error in ProcessInput"));
            model_.DebugLog.writeLine(QStringLiteral("    ") + failure);
            // The caption belongs to the main thread.
            QMetaObject::invokeMethod(
                this, [this] { emit captionRequested(QStringLiteral("Error in ProcessInput")); }, Qt::QueuedConnection);
        }
        if (result != FeedResult::NoMessage)
            decoded = true;
    } while (result != FeedResult::NoMessage && remaining > 4 && !input_.YieldRequested());

    try {
        {
            const std::lock_guard<std::mutex> lock(input_.InputLock);
            StoreDecodedTail();
        }
        transaction.Commit();
    } catch (const std::exception& error) {
        model_.DebugLog.writeLine(QStringLiteral("*** Error in ProcessInput"));
        model_.DebugLog.writeLine(QStringLiteral("    ") + QString::fromLocal8Bit(error.what()));
        QMetaObject::invokeMethod(
            this, [this] { emit captionRequested(QStringLiteral("Error in ProcessInput")); }, Qt::QueuedConnection);
    }
    // A pass that found only part of a line waits like an idle one instead of spinning.
    return decoded;
}
