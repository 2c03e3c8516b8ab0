#include "feed/replay/replayloop.h"

#include "feed/decoders.h"
#include "feed/drainpace.h"
#include "feed/feedfields.h"
#include "feed/feedinput.h"
#include "feed/feedresult.h"
#include "feed/inputloop.h"
#include "feed/inputthread.h"
#include "feed/replay/replayarchive.h"
#include "feed/replay/replaypacing.h"
#include "feed/sessioncaption.h"
#include "feed/tallyrig.h"
#include "model/racemodel.h"
#include "shared/numberformat.h"
#include "shared/optionset.h"
#include "shared/rounding.h"
#include "shared/timetext.h"
#include "shared/userprompts.h"

#include <QFileInfo>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <exception>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {

// Below speed 40 a slice gives the event loop its turn after this long at the latest.
constexpr double SliceBudgetSeconds = 0.02;
// From speed 40 on, lines are handed on in batches of about this size.
constexpr size_t BatchBytes = size_t(256) << 10;
// Unread input beyond this makes the loop wait for the decoding (a worker that falls behind).
constexpr size_t BacklogBytes = size_t(8) << 20;

const QString PlayText = QStringLiteral("Play");
const QString PauseText = QStringLiteral("&Pause");

bool IsWebSocketLine(std::string_view line)
{
    return line.find("{\"") != std::string_view::npos;
}

// The progress the loop shows at speed 99, where the display tick does not run: "Replay (" +
// position + "/" + size + " - " + percent + "%)", in bytes.
QString FullSpeedProgressCaption(qint64 position, qint64 size)
{
    return QStringLiteral("Replay (") + QString::number(position) + QLatin1Char('/') + QString::number(size) +
           QStringLiteral(" - ") + QString::number(RoundToInt64(double(position) / double(size) * 100.0)) +
           QStringLiteral("%)");
}

// The last completed-lap message ($C) of each car that a jump skipped: the car's standing as the
// recording gives it at the point the jump reaches. A car that sends nothing after the point (one
// parked in the garage) would otherwise keep a blank row, and every other car would until its next
// lap. Kept in the order of each car's last message, so the standings are applied as the feed
// sent them.
class JumpSkippedStandings
{
public:
    void Note(std::string_view line)
    {
        if (line.size() < 3 || line[0] != '$' || line[1] != 'C' || line[2] != FeedSeparator)
            return;
        fields_.Split(line);
        const std::string number(TrimFeedText(fields_[5]));
        if (number.empty())
            return;
        const auto [at, added] = latest_.try_emplace(number, lines_.size());
        if (!added)
            lines_[at->second].clear();
        at->second = lines_.size();
        lines_.emplace_back(line);
        if (lines_.size() > 2 * latest_.size() + 64)
            Compact();
    }
    // A new session began: what the cars stood at before it is not the new session's.
    void Clear()
    {
        latest_.clear();
        lines_.clear();
    }
    // Each kept message with CR LF, in order.
    std::string Lines() const
    {
        std::string text;
        for (const std::string& line : lines_)
            if (!line.empty())
                text.append(line).append("\r\n");
        return text;
    }

private:
    // Drops the emptied places, so a long jump keeps about one message per car.
    void Compact()
    {
        std::vector<std::string> kept;
        kept.reserve(latest_.size());
        for (std::string& line : lines_)
            if (!line.empty())
                kept.push_back(std::move(line));
        lines_ = std::move(kept);
        latest_.clear();
        for (size_t i = 0; i < lines_.size(); ++i) {
            fields_.Split(lines_[i]);
            latest_[std::string(TrimFeedText(fields_[5]))] = i;
        }
    }

    FeedFields fields_;
    std::unordered_map<std::string, size_t> latest_; // car number: index in lines_
    std::vector<std::string> lines_;                 // emptied where a later message of the car came
};

} // namespace

ReplayLoop::ReplayLoop(InputLoop& loop, QObject* parent) : QObject(parent), loop_(loop)
{
    timer_.setSingleShot(true);
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, &ReplayLoop::RunSlice);
    loop_.hooks.replayLoaded = [this] { return IsLoaded(); };
    loop_.hooks.replayWithoutDisplay = [this] { return WithoutDisplay(); };
    loop_.hooks.toggleReplayPlay = [this] { TogglePlay(); };
    // A window that owns both may end the input loop first: nothing of it is touched afterwards.
    connect(&loop_, &QObject::destroyed, this, [this] {
        loopGone_ = true;
        timer_.stop();
    });
}

ReplayLoop::~ReplayLoop()
{
    timer_.stop();
    if (suspendedThread_ && suspendedThread_->IsSuspended())
        suspendedThread_->Resume();
    if (loopGone_)
        return;
    loop_.hooks.replayLoaded = nullptr;
    loop_.hooks.replayWithoutDisplay = nullptr;
    loop_.hooks.toggleReplayPlay = nullptr;
    if (IsLoaded())
        SetDatabaseLogging(true);
}

QString ReplayLoop::PlayCaption() const
{
    return playing_ ? PauseText : PlayText;
}

bool ReplayLoop::WithoutDisplay() const
{
    return IsLoaded() && speed_ == NoDisplaySpeed;
}

// --- Load and close --------------------------------------------------------------------------------

ReplayLoop::LoadResult ReplayLoop::LoadFile(const QString& fileName)
{
    QString file = fileName;
    if (QFileInfo(file).suffix().compare(QLatin1String("zip"), Qt::CaseInsensitive) == 0) {
        const ReplayArchiveExtraction archive = ExtractReplayArchive(file);
        if (!archive.ok()) {
            ShowMessage(QStringLiteral("Unable to open file:") + fileName + QStringLiteral(" (") + archive.error +
                        QLatin1Char(')'));
            return LoadResult::ArchiveFailed;
        }
        if (!archive.refused.isEmpty())
            ShowMessage(QStringLiteral("Not extracted from ") + fileName +
                        QStringLiteral(", the names lead out of its folder: ") +
                        archive.refused.join(QStringLiteral(", ")));
        if (!archive.failures.isEmpty())
            ShowMessage(QStringLiteral("Could not extract from ") + fileName + QStringLiteral(": ") +
                        archive.failures.join(QStringLiteral(", ")));
        if (archive.replayFile.isEmpty())
            return LoadResult::NoReplayEntry;
        file = archive.replayFile;
    }

    playing_ = false;
    MarkPaused();
    ReplayFolder = QFileInfo(file).absolutePath();
    if (IsLoaded()) {
        CloseReader();
        SetDatabaseLogging(true);
    }
    if (!reader_.Open(file)) {
        ShowMessage(QStringLiteral("Unable to open file:") + file);
        emit stateChanged();
        return LoadResult::OpenFailed;
    }
    {
        // A recording over the session shown begins a session of its own at its run message.
        const std::lock_guard<std::mutex> lock(loop_.Input().InputLock);
        loop_.Tallyrig().RecordingBegins = !loop_.Model().CompetitorList.empty();
    }
    if (hooks.dropLiveConnection)
        hooks.dropLiveConnection();
    emit captionRequested(SessionCaption(true));
    if (InputThread* thread = CurrentInputThread(); thread && !thread->IsSuspended())
        thread->Suspend();
    emit stateChanged();
    return LoadResult::Loaded;
}

void ReplayLoop::CloseFile()
{
    playing_ = false;
    MarkPaused();
    SetDatabaseLogging(true);
    CloseReader();
    emit captionRequested(SessionCaption(false));
    emit stateChanged();
}

void ReplayLoop::CloseReader()
{
    reader_.Close();
    EndRecording();
    // A run between two slices ends now; a slice under way ends at its next line.
    if (running_ && !inSlice_)
        FinishRun();
}

// --- Play and pause ----------------------------------------------------------------------------

void ReplayLoop::TogglePlay()
{
    if (playing_)
        Pause();
    else
        Play();
}

void ReplayLoop::Play()
{
    if (!IsLoaded())
        return;
    SetDatabaseLogging(!databaseDisabled_);
    if (playing_)
        return;
    playing_ = true;
    emit mapReplaySpeedChanged(speed_);
    if (!startTimeSet_) {
        startTime_ = Clock();
        startTimeSet_ = true;
    }
    // The time the replay stood paused is no time it took.
    if (pausedAt_) {
        pausedFor_ += Clock() - *pausedAt_;
        pausedAt_.reset();
    }
    emit stateChanged();
    if (running_)
        return; // played again before the run noticed the pause: it goes on
    running_ = true;
    lastPace_ = Clock();
    if (InputThread* thread = CurrentInputThread()) {
        thread->Suspend();
        suspendedThread_ = thread;
    }
    if (speed_ > 30.0) {
        mapTimerHeld_ = true;
        emit mapDisplayTimerHeld(true);
    }
    timer_.start(0);
}

void ReplayLoop::Pause()
{
    if (!playing_)
        return;
    SetDatabaseLogging(!databaseDisabled_);
    playing_ = false;
    MarkPaused();
    emit mapReplaySpeedChanged(1.0);
    emit stateChanged();
    if (running_ && !inSlice_)
        FinishRun();
}

void ReplayLoop::MarkPaused()
{
    if (startTimeSet_ && !pausedAt_)
        pausedAt_ = Clock();
}

void ReplayLoop::RunSlice()
{
    if (inSlice_ || !running_)
        return;
    inSlice_ = true;
    const TimePoint sliceStart = Clock();
    if (waitPending_) {
        waitPending_ = false;
        lastPace_ = Clock();
        RunStopChecks();
    }
    for (;;) {
        if (batchWaiting_) {
            // The batch handed on is decoded one drain slice at a time, the event loop having its
            // turn between the slices: menus answer and the display tick runs while it is decoded.
            const DecodeStep step = DecodeSliceOfBatch(sliceStart);
            if (step == DecodeStep::Yield || step == DecodeStep::GiveWay) {
                timer_.start(step == DecodeStep::GiveWay ? InputLoop::CommitPoll : std::chrono::milliseconds(0));
                inSlice_ = false;
                return;
            }
            if (step == DecodeStep::Again)
                continue;
            batchWaiting_ = false;
            if (FollowPace(batchSpeed_, false, sliceStart))
                return;
            continue;
        }
        if (!playing_ || !IsLoaded())
            break;
        if (reader_.AtEnd()) {
            if (reader_.Failed())
                ReportReadError(QStringLiteral("Replay"));
            break;
        }
        const double speed = speed_;
        const bool batch = ReplaySpeedBatchesLines(speed);
        // From speed 40 on the lines go in batches, decoded in drain slices by the steps above
        // (under "Use ProcessInputThread" the worker decodes them).
        decodeInSlices_ = batch && !loop_.Options().isChecked(ProgramOption::UseThread);
        bool heartbeat = false;
        const bool played = PlayLines(batch, heartbeat);
        if (decodeInSlices_) {
            decodeInSlices_ = false;
            if (!played) {
                Decode(); // what was read before the failure
                break;
            }
            batchWaiting_ = true;
            batchSpeed_ = speed;
            continue;
        }
        if (!played)
            break;
        if (FollowPace(speed, heartbeat, sliceStart))
            return;
    }
    inSlice_ = false;
    FinishRun();
}

ReplayLoop::DecodeStep ReplayLoop::DecodeSliceOfBatch(TimePoint sliceStart)
{
    FeedInput& input = loop_.Input();
    if (input.Size() <= 4)
        return DecodeStep::Done;
    // A drain started while the database thread stores the commit before, or is far behind the
    // writes, would wait for it with the window's events held up: the slice waits instead, the
    // events running meanwhile.
    if (loop_.CommitStillQueued() || DrainWritesBehind(loop_.Tallyrig(), loop_.Model(), ResumeDrainWrites))
        return DecodeStep::GiveWay;
    const size_t before = input.Size();
    loop_.ProcessFeedInput();
    if (input.Size() == before)
        return DecodeStep::Done; // nothing taken (the input is busy elsewhere): the input tick goes on with it
    const double budget = FastSliceSeconds();
    if (loop_.DrainStoppedAtSlice() || (budget > 0.0 && SecondsSince(sliceStart) >= budget))
        return input.Size() > 4 ? DecodeStep::Yield : DecodeStep::Done;
    // A drain ends at a message that yields -1 (a damaged line); the lines behind it are whole.
    return DecodeStep::Again;
}

bool ReplayLoop::FollowPace(double speed, bool heartbeat, TimePoint sliceStart)
{
    const ReplayPaceStep step = DecideReplayPace(speed, SecondsSince(lastPace_), heartbeat, loop_.Input().Size());
    if (step.waitSteps > 0) {
        waitPending_ = true;
        timer_.start(step.waitSteps * 10);
        inSlice_ = false;
        return true;
    }
    if (step.restartPaceClock)
        lastPace_ = Clock();
    if (step.showProgress && IsLoaded())
        emit replayMenuCaptionChanged(FullSpeedProgressCaption(Position(), Size()));
    if (step.checkStops)
        RunStopChecks();
    const bool catchUp = (step.refresh || step.showProgress) && speed >= 40.0;
    // From speed 40 on a turn of the loop lasts about a drain slice of the input loop, as a live
    // backlog's does, before the event loop has its turn: menus answer and the display tick runs
    // while a fast replay goes on.
    const double budget = speed < 40.0 ? SliceBudgetSeconds : FastSliceSeconds();
    const bool sliceSpent = budget > 0.0 && SecondsSince(sliceStart) >= budget;
    if (catchUp || sliceSpent) {
        timer_.start(0);
        inSlice_ = false;
        return true;
    }
    if (loop_.Input().Size() > BacklogBytes) {
        timer_.start(10);
        inSlice_ = false;
        return true;
    }
    return false;
}

bool ReplayLoop::PlayLines(bool batch, bool& heartbeat)
{
    batch_.clear();
    std::string_view line;
    do {
        if (!reader_.ReadLine(line)) {
            HandOn(batch_);
            if (reader_.Failed()) {
                ReportReadError(QStringLiteral("Replay"));
                return false;
            }
            return true;
        }
        if (IsHeartbeatLine(line))
            heartbeat = true;
        if (IsWebSocketLine(line)) {
            // The lines before it go first; the web-socket line keeps its place in the order.
            const QByteArray json(line.data(), qsizetype(line.size()));
            HandOn(batch_);
            HandOnWebSocketLine(json);
            return true;
        }
        batch_.append(line);
        batch_.append("\r\n");
    } while (batch && batch_.size() < BatchBytes && !reader_.AtEnd());
    HandOn(batch_);
    return true;
}

void ReplayLoop::HandOn(const std::string& lines)
{
    if (lines.empty())
        return;
    loop_.Input().Append(lines);
    Relay(QByteArrayView(lines.data(), qsizetype(lines.size())));
    if (!decodeInSlices_)
        Decode();
}

void ReplayLoop::HandOnWebSocketLine(const QByteArray& line)
{
    // The feed lines before it are decoded first: the line keeps its place in the order.
    if (decodeInSlices_)
        Decode();
    if (hooks.webSocketLine)
        hooks.webSocketLine(line);
    Relay(line + "\r\n");
    Decode();
}

void ReplayLoop::Relay(QByteArrayView lines)
{
    if (!hooks.relayLines)
        return;
    try {
        hooks.relayLines(lines);
    } catch (const std::exception& error) {
        loop_.Model().DebugLog.writeLine(QStringLiteral("*** Error in Relay: ") + QString::fromLocal8Bit(error.what()));
    }
}

void ReplayLoop::Decode()
{
    if (loop_.Options().isChecked(ProgramOption::UseThread)) {
        if (!loop_.WorkerActive())
            loop_.StartWorker();
        return;
    }
    // A drain ends at a message that yields -1 (a damaged line); the replayed lines behind it are
    // whole, so the next drain goes on with them rather than leaving them for the input tick.
    for (;;) {
        const size_t before = loop_.Input().Size();
        loop_.ProcessFeedInput();
        const size_t after = loop_.Input().Size();
        if (after == before || after <= 4 || !IsLoaded())
            break;
    }
}

void ReplayLoop::RunStopChecks()
{
    QStringList messages;
    {
        const std::lock_guard<std::mutex> lock(loop_.Input().InputLock);
        messages =
            CheckStopPoints(stops_, loop_.Model().CurrentSession, StopTimeText(MillisecondsSince(lastPace_)), false);
    }
    if (messages.isEmpty())
        return;
    if (playing_) {
        playing_ = false;
        MarkPaused();
        emit mapReplaySpeedChanged(1.0);
        emit stateChanged();
    }
    for (const QString& message : messages)
        ShowMessage(message);
}

void ReplayLoop::FinishRun()
{
    running_ = false;
    waitPending_ = false;
    batchWaiting_ = false; // lines of a batch not decoded yet are left to the input tick
    timer_.stop();
    if (suspendedThread_) {
        if (suspendedThread_->IsSuspended())
            suspendedThread_->Resume();
        suspendedThread_ = nullptr;
    }
    if (mapTimerHeld_) {
        mapTimerHeld_ = false;
        emit mapDisplayTimerHeld(false);
    }
    const bool ranToEnd = playing_ && IsLoaded() && reader_.AtEnd() && !reader_.Failed();
    playing_ = false;
    MarkPaused();
    if (ranToEnd) {
        reader_.Close();
        EndRecording();
        SetDatabaseLogging(true);
        emit replayMenuCaptionChanged(QStringLiteral("Replay"));
    }
    emit mapReplaySpeedChanged(1.0);
    emit stateChanged();
    if (ranToEnd) {
        const double played =
            std::max(0.0, SecondsSince(startTime_) - std::chrono::duration<double>(pausedFor_).count());
        const QString took = QStringLiteral("Replay took: ") + FormatSeconds(played, false, 0);
        if (hooks.showEndState)
            hooks.showEndState();
        ShowMessage(took);
    }
    emit runEnded();
}

// --- Speed, stop points, Disable DB -----------------------------------------------------------------

void ReplayLoop::AskPlaybackSpeed()
{
    const std::optional<QString> answer =
        AskInput(loop_.Prompts, QStringLiteral("Playback Speed"),
                 QStringLiteral("Rate to playback replay files:\n>20, fast as possible\n>39, update 1/second\n"
                                ">49 update 1/5 seconds."),
                 PlainDecimalText(speed_));
    if (!answer)
        return;
    const std::optional<double> speed = ParseDecimalText(*answer);
    if (!speed)
        return;
    SetPlaybackSpeed(*speed);
}

void ReplayLoop::SetPlaybackSpeed(double speed)
{
    if (!(speed > 0.0))
        speed = 1.0;
    speed_ = speed;
    emit playbackSpeedChanged(speed_);
    emit mapReplaySpeedChanged(speed_);
}

void ReplayLoop::AskStopPoint()
{
    const std::optional<QString> answer =
        AskInput(loop_.Prompts, QStringLiteral("Set Replay Stop Point"),
                 QStringLiteral("Enter the Elapsed Time (h:mm:ss), Time of Day (TOD=h:mm:ss), Lap (n), or flag "
                                "('G','Y','K','R','C') to pause replay."),
                 StopPointDefaultText(stops_));
    if (answer)
        SetStopPoint(*answer);
}

void ReplayLoop::SetStopPoint(const QString& answer)
{
    ::SetStopPoint(stops_, answer);
}

void ReplayLoop::SetDatabaseDisabled(bool disabled)
{
    databaseDisabled_ = disabled;
    // Without a loaded file the live feed keeps its rows whatever the item says; Play applies it.
    if (IsLoaded())
        SetDatabaseLogging(!disabled);
    emit databaseDisabledChanged(disabled);
}

// --- Jump To ---------------------------------------------------------------------------------------

void ReplayLoop::AskJumpTo()
{
    const std::optional<QString> answer =
        AskInput(loop_.Prompts, QStringLiteral("Jump to Point"),
                 QStringLiteral("Enter the Elapsed Time (h:mm:ss), Time of Day (TOD=h:mm:ss), or flag "
                                "('G','Y','K','R','C') to start replay.\nNOTE: Jump To ignores any data skipped."),
                 StopPointDefaultText(stops_));
    if (answer)
        JumpTo(*answer);
}

void ReplayLoop::JumpTo(const QString& answer)
{
    if (!IsLoaded() || answer.isEmpty())
        return;
    // Lines of a batch still waiting to be decoded are decoded in full before the jump skips on.
    if (!loop_.Options().isChecked(ProgramOption::UseThread) && loop_.Input().Size() > 4)
        Decode();
    FeedInput& input = loop_.Input();
    RaceModel& model = loop_.Model();
    TTallyrig& rig = loop_.Tallyrig();
    std::optional<InputBusyScope> busy;
    busy.emplace(input);
    const TimePoint start = Clock();

    {
        const std::lock_guard<std::mutex> lock(input.InputLock);
        // The session value of the target starts from nothing, so that the target is not met
        // before the file's own messages set it.
        switch (::SetStopPoint(stops_, answer)) {
        case StopPointKind::TimeOfDay:
            model.CurrentSession.TimeOfDayMs = 0;
            break;
        case StopPointKind::Elapsed:
            model.CurrentSession.ElapsedSeconds = 0;
            break;
        case StopPointKind::Flag:
            model.CurrentSession.TrackStatus = QStringLiteral("U");
            break;
        case StopPointKind::Lap:
            break;
        }
        model.JumpInProgress = true;
    }
    // The decoder never stays in jump mode, whatever ends the jump.
    struct JumpEnd
    {
        FeedInput& input;
        RaceModel& model;
        bool ended = false;
        void End()
        {
            if (std::exchange(ended, true))
                return;
            const std::lock_guard<std::mutex> lock(input.InputLock);
            model.JumpInProgress = false;
            // The views show another moment of the file now: every window rebuilds.
            model.Changes.markSession(SessionChangeViewReplaced);
        }
        ~JumpEnd() { End(); }
    } jumpEnd{input, model};

    QString reached;
    std::string_view line;
    bool sessionBegun = false; // this jump began a new session
    bool sessionKept = false;  // the user refused another recording's session: the jump ends
    JumpSkippedStandings standings;
    while (!sessionKept && reached.isEmpty() && !reader_.AtEnd() && reader_.ReadLine(line)) {
        standings.Note(line);
        bool failed = false;
        bool layout = false;
        int32_t result = -1;
        RunNaming previousNaming;
        QString previousTrackMessage;
        bool begins = false;
        {
            const std::lock_guard<std::mutex> lock(input.InputLock);
            input.InputBuffer.Append(line);
            input.InputBuffer.Append(std::string_view("\r\n"));
            previousNaming = RunNamingOf(model.CurrentSession);
            begins = RunMessageBeginsSession(rig, model, input.InputBuffer.View());
        }
        if (begins) {
            // A run of another session (a "$R" is decoded while jumping when it names another run),
            // or the first of this recording over the session held: the new session starts as in
            // the drain before the jump goes on (the play state stays as it was), and the message
            // is decoded again as its first.
            standings.Clear();
            if (!loop_.StartReplayedSession(previousNaming)) {
                // The user kept the session shown: as a drain drops the rest of its text, the jump
                // ends at the other session's run message, so that none of that session's layout,
                // entries or clock reaches the kept one.
                input.Clear();
                sessionKept = true;
                continue;
            }
            sessionBegun = true;
            const std::lock_guard<std::mutex> lock(input.InputLock);
            model.CurrentSession.RunId = 0;
        }
        {
            const std::lock_guard<std::mutex> lock(input.InputLock);
            const TSessionInfo& session = model.CurrentSession;
            previousTrackMessage = model.TrackModel.LastTrackMessage;
            try {
                result = rig.ProcessMessage(input.InputBuffer);
            } catch (const std::exception&) {
                failed = true;
                result = -1;
            }
            // The track and timeline layout pass the jump: the new layout is laid out as in the drain.
            layout = result == FeedResult::TimelineLayoutChanged ||
                     model.TrackModel.LastTrackMessage != previousTrackMessage;
            if (result == 0 && !begins) {
                const QStringList messages =
                    CheckStopPoints(stops_, session, StopTimeText(MillisecondsSince(start)), true);
                if (!messages.isEmpty())
                    reached = messages.first();
            }
        }
        if (failed) {
            model.DebugLog.writeLine(QStringLiteral("*** Error in ProcessInput"));
            emit captionRequested(QStringLiteral("Error in ProcessInput"));
        }
        if (layout) {
            try {
                loop_.ApplyJumpedLayout(result, previousTrackMessage, sessionBegun);
            } catch (const std::exception& error) {
                model.DebugLog.writeLine(QStringLiteral("*** Error in JumpTo: ") +
                                         QString::fromLocal8Bit(error.what()));
            }
        }
    }
    const QString took = StopTimeText(MillisecondsSince(start));
    jumpEnd.End();
    busy.reset();
    // The cars' standings at the point reached are decoded as the feed's own lines, so that every
    // car the session knows shows where the recording has it, as a feed joined at that point does.
    const std::string kept = standings.Lines();
    if (!kept.empty()) {
        {
            const std::lock_guard<std::mutex> lock(input.InputLock);
            input.InputBuffer.Append(std::string_view(kept));
        }
        Decode();
    }
    if (reader_.Failed()) {
        ReportReadError(QStringLiteral("JumpTo"));
        return;
    }
    if (sessionKept)
        return; // the user's answer ended the jump
    ShowMessage(reached.isEmpty() ? QStringLiteral("Jump To Point not found. ") + took + QLatin1Char('.') : reached);
}

// --- Helpers ---------------------------------------------------------------------------------------

void ReplayLoop::SetDatabaseLogging(bool enabled)
{
    const std::lock_guard<std::mutex> lock(loop_.Input().InputLock);
    loop_.Model().DatabaseLoggingEnabled = enabled;
}

void ReplayLoop::EndRecording()
{
    // The feed that follows (live) goes on with the session as it is.
    const std::lock_guard<std::mutex> lock(loop_.Input().InputLock);
    loop_.Tallyrig().RecordingBegins = false;
}

void ReplayLoop::ReportReadError(const QString& step)
{
    loop_.Model().DebugLog.writeLine(QStringLiteral("*** Error in ") + step + QStringLiteral(": ") + FileName() +
                                     QStringLiteral(": ") + reader_.ErrorText());
    emit captionRequested(QStringLiteral("Error in ") + step);
    ShowMessage(QStringLiteral("Unable to read file:") + FileName() + QStringLiteral(" (") + reader_.ErrorText() +
                QLatin1Char(')'));
}

void ReplayLoop::ShowMessage(const QString& text)
{
    ShowPromptMessage(loop_.Prompts, text);
}

QString ReplayLoop::SessionCaption(bool replaying) const
{
    const std::lock_guard<std::mutex> lock(loop_.Input().InputLock);
    return SessionWindowCaption(loop_.Model().TrackModel, loop_.Model().CurrentSession, replaying);
}

double ReplayLoop::FastSliceSeconds() const
{
    const std::chrono::milliseconds slice = loop_.DrainSlice();
    return slice.count() > 0 ? std::chrono::duration<double>(slice).count() : HUGE_VAL;
}

double ReplayLoop::SecondsSince(TimePoint then) const
{
    return std::chrono::duration<double>(Clock() - then).count();
}

int64_t ReplayLoop::MillisecondsSince(TimePoint then) const
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock() - then).count();
}

InputThread* ReplayLoop::CurrentInputThread() const
{
    return hooks.inputThread ? hooks.inputThread() : nullptr;
}
