/*
 * Drives the periodic refresh of the main window and passes model changes on to the analysis
 * windows. A display tick points the views at their data and runs one refresh, which takes the
 * change set once and gives it to the windows either at once or through a queue worked off one
 * window per posted turn. The flag updating_ turns away nested refreshes, while ModelHold guards
 * model access with a lock taken by the outermost holder. Display ticks and window turns share one
 * count of database waits, so a long store delays them for a limited time. Refresh commands and
 * the status tick work beside this path.
 */
#include "app/core/displayloop.h"

#include "app/core/guardedstep.h"
#include "app/core/refreshdispatchers.h"
#include "app/core/replayrebuild.h"
#include "app/core/teamcars.h"
#include "model/bests.h"
#include "model/classpositions.h"
#include "model/classrank.h"
#include "model/deltas.h"
#include "model/racemodel.h"
#include "model/rankorders.h"
#include "model/runningorder.h"
#include "shared/ticktimes.h"

#include <algorithm>
#include <utility>

namespace {

// A waiting window's turn waits this long while the user is busy.
constexpr std::chrono::milliseconds kBusyWait{20};
// The timer's tick or a window's turn looks again this much later while the database thread stores
// a commit, at most kMostDatabaseWaits times in a row: then it runs anyway.
constexpr std::chrono::milliseconds kDatabaseWait{10};
// 100 waits of 10 ms add up to about one second.
constexpr int kMostDatabaseWaits = 100;

// Adds what `later` changed to `into`: a reset in `later` forgets the car marks before it (they
// name other cars now).
void AddChanges(ModelChangeSet& into, const ModelChangeSet& later)
{
    // The reset has to come first: merged after the car marks below, it would also forget the
    // marks that `later` made since its own reset.
    if (later.hasSession(SessionChangeReset))
        into.markReset();
    for (const int32_t car : later.changedCars())
        into.markCar(car, later.carChanges(car));
    into.markAllCars(later.allCarChanges());
    into.markSession(later.sessionChanges());
    // The flags are joined with "or", so one that is already up in `into` survives a later tick in
    // which nothing of its kind changed.
    into.BestSectionsChanged = into.BestSectionsChanged || later.BestSectionsChanged;
    into.LapDataChanged = into.LapDataChanged || later.LapDataChanged;
    into.BestLapChanged = into.BestLapChanged || later.BestLapChanged;
}

// Sets a flag for its lifetime; cleared however the scope ends.
class RaisedFlag
{
public:
    explicit RaisedFlag(bool& flag) : flag_(flag) { flag_ = true; }
    // Lowers the flag to false, not to its former value, so the flag has to be down when the
    // object is made. Both places that use it test updating_ beforehand.
    ~RaisedFlag() { flag_ = false; }
    // A copy would lower the flag when it ended, while the first object's scope was still running.
    RaisedFlag(const RaisedFlag&) = delete;
    RaisedFlag& operator=(const RaisedFlag&) = delete;

private:
    bool& flag_;
};

} // namespace

DisplayLoop::DisplayLoop(RaceModel& model, WindowRegistry& windows) : model_(model), windows_(windows) {}

// Takes the hook's lock at depth 0 and merely counts further in. A std::mutex must not be locked
// twice by the same thread, so a nested hold relies on the outer one's lock. The depth rises after
// the hook has returned: if the hook throws, the count is unchanged.
DisplayLoop::ModelHold::ModelHold(DisplayLoop& loop) : depth_(loop.holdDepth_)
{
    if (depth_ == 0 && loop.hooks.holdModel)
        lock_ = loop.hooks.holdModel();
    ++depth_;
}

DisplayLoop::ModelHold::~ModelHold()
{
    // The lock member is released after this body. Holds must end in the reverse order of their
    // making, because an outer one ending early would unlock the model under an inner one.
    --depth_;
}

std::shared_ptr<void> DisplayLoop::HoldModel()
{
    // The shared_ptr<void> hides the private class from the caller yet still runs its destructor.
    // The hold refers to the loop's counter, so it must be dropped before the loop is destroyed.
    return std::make_shared<ModelHold>(*this);
}

void DisplayLoop::RunHeld(const std::function<void()>& step)
{
    // An unset step returns before the lock is requested, so it costs no wait for a decoding
    // worker.
    if (!step)
        return;
    const ModelHold hold(*this);
    step();
}

void DisplayLoop::Caption(const QString& text)
{
    if (hooks.setCaption)
        hooks.setCaption(text);
}

bool DisplayLoop::Visible() const
{
    return !hooks.visible || hooks.visible();
}

void DisplayLoop::DisplayTick(WindowTurns turns)
{
    // A restore rebuilds the model: the windows wait for it to end (the next tick shows it).
    if (!Visible() || model_.RestoreInProgress)
        return;
    // Waiting needs a way to come back later, so a tick with AllNow, or without the post hook,
    // goes straight on.
    if (turns == WindowTurns::OnePerTurn && hooks.post) {
        if (tickPosted_)
            return; // the tick that waits for the database runs soon
        if (WaitForDatabase()) {
            tickPosted_ = true;
            hooks.post(kDatabaseWait, [this] {
                // Cleared before the tick runs again, since that tick may find the database still
                // busy and has to be able to post itself once more.
                tickPosted_ = false;
                DisplayTick(WindowTurns::OnePerTurn);
            });
            return;
        }
    }
    const ticktimes::Scope timed("DisplayTick");
    try {
        const Hooks::ReplayFile file = hooks.replayFile ? hooks.replayFile() : Hooks::ReplayFile{};
        // Playing at speed 99 the replay loop shows its own progress; the tick leaves it standing.
        const bool loopShowsProgress = file.Playing && hooks.replayAtFullSpeed && hooks.replayAtFullSpeed();
        if (hooks.setReplayMenuCaption && !loopShowsProgress) {
            const QString caption = ReplayMenuCaption(file.Open, file.BytesRead, file.Size, file.Playing);
            // The caption is written when it differs from the one shown, which spares the menu a
            // needless update; without a way to read it back it is written each time.
            if (!hooks.replayMenuCaption || hooks.replayMenuCaption() != caption)
                hooks.setReplayMenuCaption(caption);
        }
        {
            // The hold ends with this block, before UpdateDisplays. The takeChanges hook called
            // there locks the input on its own and would block on a lock this thread still held.
            const ModelHold hold(*this);
            // A replay view whose cars no longer stand in the live list's slots is rebuilt first
            // (not while a session reset empties the lists).
            if (!updating_)
                KeepReplayStateOnLiveList(model_);
            if (hooks.pointViews)
                hooks.pointViews();
            else
                PointViews(model_);
        }
        UpdateDisplays(turns);
        if (hooks.sessionDownload && hooks.showAnnouncementText) {
            // Without a download, or before its size is known, the announcement bar keeps its
            // text.
            if (const std::optional<SessionDownloadProgress> download = hooks.sessionDownload();
                download && download->Expected > 0)
                hooks.showAnnouncementText(SessionDownloadText(*download));
        }
    } catch (...) {
        // The busy flag is released just when a download is under way; after other failures it is
        // left alone.
        if (hooks.sessionDownload && hooks.sessionDownload() && hooks.releaseDecodingBusy)
            hooks.releaseDecodingBusy();
        updating_ = false;
    }
}

void DisplayLoop::UpdateDisplays(WindowTurns turns)
{
    if (!Visible())
        return;
    std::lock_guard<std::recursive_mutex> hold(lock_);
    // The recursive mutex lets its own thread in again, so this test, not the lock, stops a
    // refresh started from within a step.
    if (updating_)
        return;
    const std::function<void(const QString&)> report = [this](const QString& text) { Caption(text); };
    const ticktimes::Scope timed("UpdateDisplays");
    // Composed ahead of the steps, because composing it afterwards would wipe the error text a
    // failed step has put there.
    if (hooks.captionState)
        Caption(ComposeMainCaption(hooks.captionState()));
    const RaisedFlag updating(updating_);

    RunGuardedStep(
        "UpdateSessionInfo",
        [&] {
            if (steps.UpdateSessionInfo)
                steps.UpdateSessionInfo();
            if (hooks.statusRefreshed)
                hooks.statusRefreshed();
        },
        report);
    // Leaving before the change set is taken keeps the marks where they are, for a refresh after
    // the fast replay to collect.
    if (hooks.replayAtFullSpeed && hooks.replayAtFullSpeed())
        return;
    // Runs ahead of the remaining steps because they read the set through TickChanges(), which
    // this step fills.
    RunGuardedStep(
        "TakeChanges", [&] { HandOverChanges(turns); }, report);
    RunGuardedStep(
        "RefreshPopups", [&] { RunHeld(steps.RefreshPopups); }, report);
    RunGuardedStep(
        "UpdateScoreboard", [&] { RunHeld(steps.UpdateScoreboard); }, report);
    RunGuardedStep(
        "RefreshLiveSections", [&] { RunHeld(steps.RefreshLiveSections); }, report);
    if (steps.RefreshPitStops)
        RunGuardedStep(
            "RefreshPitStops", [&] { RunHeld(steps.RefreshPitStops); }, report);
    if (hooks.timeCardsPending && hooks.timeCardsPending() && steps.DisplayTimeCard)
        RunGuardedStep("DisplayTimeCard", steps.DisplayTimeCard, report);
}

QList<AnalysisWindow*> DisplayLoop::Targets() const
{
    // Built afresh on each call, which lets HandOver use it to see whether a window still exists.
    // It also contains windows that are not RefreshTargets; callers sort those out with a cast.
    QList<AnalysisWindow*> targets;
    for (const QString& key : windows_.Names())
        targets.append(windows_.Find(key));
    for (const WindowGroup group : {WindowGroup::TimingWindows, WindowGroup::CustomWindows, WindowGroup::MapWindows,
                                    WindowGroup::GraphWindows, WindowGroup::TimeCards, WindowGroup::StintReports})
        targets.append(windows_.Group(group));
    targets.removeAll(nullptr);
    return targets;
}

void DisplayLoop::HandOver(AnalysisWindow* window, const ModelChangeSet& changes)
{
    // A window may have closed since its changes were noted.
    if (!Targets().contains(window))
        return;
    if (auto* target = dynamic_cast<RefreshTarget*>(window))
        RunGuardedStep(
            "TickChanges",
            [&] {
                const ticktimes::Scope timed(
                    ticktimes::ClassName("TickChanges ", dynamic_cast<const QObject*>(window)));
                target->TickChanges(changes);
            },
            [this](const QString& text) { Caption(text); });
}

void DisplayLoop::HandOverChanges(WindowTurns turns)
{
    if (hooks.takeChanges) {
        tickChanges_ = hooks.takeChanges();
    } else {
        const ModelHold hold(*this);
        // Taking the marks needs the hold here, whereas the hook above does its own locking.
        tickChanges_ = model_.Changes.takeMarks();
    }
    // Every window, visible or not: a hidden one notes what it must catch up on when it shows.
    const QList<AnalysisWindow*> timing = windows_.Group(WindowGroup::TimingWindows);
    for (AnalysisWindow* window : Targets()) {
        if (!dynamic_cast<RefreshTarget*>(window))
            continue;
        // Timing windows skip the queue, since the scoreboard step later in this same refresh
        // relies on what they note now.
        if (timing.contains(window)) {
            HandOver(window, tickChanges_);
            continue;
        }
        // A window that still waits keeps its place in the queue and gets the new marks added to
        // its old ones. If it missed its turn after one tick, a single turn after the next tick
        // delivers both.
        const auto waiting = std::find_if(waiting_.begin(), waiting_.end(),
                                          [window](const WaitingWindow& entry) { return entry.Window == window; });
        if (waiting != waiting_.end())
            AddChanges(waiting->Changes, tickChanges_);
        else
            waiting_.push_back({window, tickChanges_});
    }
    if (turns == WindowTurns::OnePerTurn && hooks.post) {
        PostWindowTurn(std::chrono::milliseconds(0));
        return;
    }
    // The queue is moved out first, so waiting_ is already empty when the first window runs. A
    // turn posted earlier then finds nothing to do and returns.
    for (WaitingWindow& entry : std::exchange(waiting_, {}))
        HandOver(entry.Window, entry.Changes);
}

void DisplayLoop::PostWindowTurn(std::chrono::milliseconds delay)
{
    // One posted turn at a time keeps the windows in single file. A call made while one is pending
    // changes nothing, not even its delay.
    if (turnPosted_ || waiting_.empty() || !hooks.post)
        return;
    turnPosted_ = true;
    hooks.post(delay, [this] {
        // Cleared before the turn runs, because RunWindowTurn posts its successor and would
        // otherwise be refused.
        turnPosted_ = false;
        RunWindowTurn();
    });
}

bool DisplayLoop::WaitForDatabase()
{
    // The first 100 calls during a long store answer true and raise the count to 100. The next
    // call no longer asks the hook, answers false and sets the count back to zero, so one refresh
    // gets through before waiting can begin again.
    if (hooks.databaseBusy && databaseWaits_ < kMostDatabaseWaits && hooks.databaseBusy()) {
        // The start time is kept from the first wait of a row, so the noted duration covers the
        // whole row.
        if (databaseWaits_++ == 0)
            databaseWaitBegun_ = std::chrono::steady_clock::now();
        return true;
    }
    if (databaseWaits_ > 0 && ticktimes::Enabled())
        ticktimes::Note(databaseWaits_ >= kMostDatabaseWaits ? "Display waited for the database, in vain"
                                                             : "Display waited for the database",
                        std::chrono::duration<double>(std::chrono::steady_clock::now() - databaseWaitBegun_).count());
    databaseWaits_ = 0;
    return false;
}

void DisplayLoop::RunWindowTurn()
{
    // A hidden main window refreshes nothing: the next tick posts the turns again.
    if (waiting_.empty() || !Visible())
        return;
    // Inside a refresh, during a session reset, or while the user is busy: later.
    if (updating_ || (hooks.userBusy && hooks.userBusy())) {
        PostWindowTurn(kBusyWait);
        return;
    }
    // Asked after the checks above, so a turn put off for a busy user does not use up database
    // waits.
    if (WaitForDatabase()) {
        PostWindowTurn(kDatabaseWait);
        return;
    }
    std::lock_guard<std::recursive_mutex> hold(lock_);
    const RaisedFlag updating(updating_);
    // The entry leaves the queue before its window runs, so the window takes a new place at the
    // end when a later tick has changes for it.
    const WaitingWindow entry = std::move(waiting_.front());
    waiting_.erase(waiting_.begin());
    HandOver(entry.Window, entry.Changes);
    // Posts the next window with no delay, which still lets other events run in between; with an
    // empty queue nothing is posted and the chain ends.
    PostWindowTurn(std::chrono::milliseconds(0));
}

void RecomputeRaceModel(RaceModel& model)
{
    // An empty report function means a failed step shows no caption text, and the steps after it
    // still run on what the model holds by then.
    const std::function<void(const QString&)> ignore;
    RunGuardedStep(
        "UpdateClassRank", [&] { UpdateClassRank(model); }, ignore);
    RunGuardedStep(
        "ComputeRunningOrder", [&] { ComputeRunningOrder(model); }, ignore);
    RunGuardedStep(
        "ComputeOverallRank", [&] { ComputeOverallRank(model); }, ignore);
    RunGuardedStep(
        "ComputeClassPositions", [&] { ComputeClassPositions(model); }, ignore);
    RunGuardedStep(
        "RecalculateBests", [&] { RecalculateBests(model); }, ignore);
    RunGuardedStep(
        "RecalculateDeltas", [&] { RecalculateDeltas(model); }, ignore);
    RunGuardedStep(
        "ComputeLastLapRank", [&] { ComputeLastLapRank(model); }, ignore);
    model.BiggestMover = FindBiggestMover(model);
}

void DisplayLoop::RefreshGrids(bool all)
{
    {
        // One hold spans the recalculation and the grid steps, so a worker cannot change the model
        // between them. The RunHeld inside finds the depth above zero and takes no second lock.
        const ModelHold hold(*this);
        RecomputeRaceModel(model_);
        const QList<AnalysisWindow*> timingWindows = windows_.Group(WindowGroup::TimingWindows);
        for (AnalysisWindow* window : timingWindows) {
            // The timing windows get their rebuild event before the scoreboard step, which is the
            // one that refreshes them.
            if (auto* target = dynamic_cast<RefreshTarget*>(window))
                RunGuardedStep("RefreshGrids", [&] { target->Refresh(RefreshEvent::Rebuild); }, {});
        }
        RunGuardedStep(
            "UpdateScoreboard", [&] { RunHeld(steps.UpdateScoreboard); },
            [this](const QString& text) { Caption(text); });
    }
    if (all && hooks.autosizeResultsColumns)
        hooks.autosizeResultsColumns();
    // Runs for both commands, while the column widths and the window position are touched by
    // "Refresh All" alone.
    if (hooks.resizeTrackMap)
        hooks.resizeTrackMap();
    if (all && hooks.keepOnDesktop)
        hooks.keepOnDesktop();
}

void DisplayLoop::StatusTick()
{
    try {
        // A blank team car list skips both the copy and the lock.
        if (!model_.TeamCars.trimmed().isEmpty()) {
            const ModelHold hold(*this);
            ApplyTeamCars(model_, model_.TeamCars);
            // Still under the hold, because the number is read from the model that ApplyTeamCars
            // has just updated.
            if (hooks.showPostPitCar)
                hooks.showPostPitCar(model_.ReferenceCompetitor.Number);
        }
        // Taking the request also clears it, so one request leads to one map fix.
        if (hooks.takeMapFixRequest && hooks.takeMapFixRequest() && hooks.fixMap)
            hooks.fixMap();
        if (hooks.showInputBacklog && hooks.inputBacklog)
            hooks.showInputBacklog(hooks.inputBacklog());
    } catch (...) {
        // An error ends this tick's remaining jobs; they get their chance again at the next status
        // tick.
        Caption(QStringLiteral("error StatusTimer"));
    }
}
