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

DisplayLoop::DisplayLoop(RaceModel& model, WindowRegistry& windows) : model_(model), windows_(windows) {}

DisplayLoop::ModelHold::ModelHold(DisplayLoop& loop) : depth_(loop.holdDepth_)
{
    if (depth_ == 0 && loop.hooks.holdModel)
        lock_ = loop.hooks.holdModel();
    ++depth_;
}

DisplayLoop::ModelHold::~ModelHold()
{
    --depth_;
}

std::shared_ptr<void> DisplayLoop::HoldModel()
{
    return std::make_shared<ModelHold>(*this);
}

void DisplayLoop::RunHeld(const std::function<void()>& step)
{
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

void DisplayLoop::DisplayTick()
{
    // A restore rebuilds the model: the windows wait for it to end (the next tick shows it).
    if (!Visible() || model_.RestoreInProgress)
        return;
    try {
        const Hooks::ReplayFile file = hooks.replayFile ? hooks.replayFile() : Hooks::ReplayFile{};
        // Playing at speed 99 the replay loop shows its own progress; the tick leaves it standing.
        const bool loopShowsProgress = file.Playing && hooks.replayAtFullSpeed && hooks.replayAtFullSpeed();
        if (hooks.setReplayMenuCaption && !loopShowsProgress) {
            const QString caption = ReplayMenuCaption(file.Open, file.BytesRead, file.Size, file.Playing);
            if (!hooks.replayMenuCaption || hooks.replayMenuCaption() != caption)
                hooks.setReplayMenuCaption(caption);
        }
        {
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
        UpdateDisplays();
        if (hooks.sessionDownload && hooks.showAnnouncementText) {
            if (const std::optional<SessionDownloadProgress> download = hooks.sessionDownload();
                download && download->Expected > 0)
                hooks.showAnnouncementText(SessionDownloadText(*download));
        }
    } catch (...) {
        if (hooks.sessionDownload && hooks.sessionDownload() && hooks.releaseDecodingBusy)
            hooks.releaseDecodingBusy();
        updating_ = false;
    }
}

void DisplayLoop::UpdateDisplays()
{
    if (!Visible())
        return;
    std::lock_guard<std::recursive_mutex> hold(lock_);
    if (updating_)
        return;
    const std::function<void(const QString&)> report = [this](const QString& text) { Caption(text); };
    if (hooks.captionState)
        Caption(ComposeMainCaption(hooks.captionState()));
    updating_ = true;
    // Cleared however the refresh ends.
    struct ClearUpdating
    {
        bool& flag;
        ~ClearUpdating() { flag = false; }
    } clear{updating_};

    RunGuardedStep(
        "UpdateSessionInfo",
        [&] {
            if (steps.UpdateSessionInfo)
                steps.UpdateSessionInfo();
            if (hooks.statusRefreshed)
                hooks.statusRefreshed();
        },
        report);
    if (hooks.replayAtFullSpeed && hooks.replayAtFullSpeed())
        return;
    RunGuardedStep(
        "TakeChanges", [&] { HandOverChanges(); }, report);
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

void DisplayLoop::HandOverChanges()
{
    if (hooks.takeChanges) {
        tickChanges_ = hooks.takeChanges();
    } else {
        const ModelHold hold(*this);
        tickChanges_ = model_.Changes.takeMarks();
    }
    // Every window, visible or not: a hidden one notes what it must catch up on when it shows.
    QList<AnalysisWindow*> targets;
    for (const QString& key : windows_.Names())
        targets.append(windows_.Find(key));
    for (const WindowGroup group : {WindowGroup::TimingWindows, WindowGroup::CustomWindows, WindowGroup::MapWindows,
                                    WindowGroup::GraphWindows, WindowGroup::TimeCards, WindowGroup::StintReports})
        targets.append(windows_.Group(group));
    for (AnalysisWindow* window : targets) {
        if (auto* target = dynamic_cast<RefreshTarget*>(window))
            RunGuardedStep(
                "TickChanges", [&] { target->TickChanges(tickChanges_); },
                [this](const QString& text) { Caption(text); });
    }
}

void RecomputeRaceModel(RaceModel& model)
{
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
        const ModelHold hold(*this);
        RecomputeRaceModel(model_);
        const QList<AnalysisWindow*> timingWindows = windows_.Group(WindowGroup::TimingWindows);
        for (AnalysisWindow* window : timingWindows) {
            if (auto* target = dynamic_cast<RefreshTarget*>(window))
                RunGuardedStep("RefreshGrids", [&] { target->Refresh(RefreshEvent::Rebuild); }, {});
        }
        RunGuardedStep(
            "UpdateScoreboard", [&] { RunHeld(steps.UpdateScoreboard); },
            [this](const QString& text) { Caption(text); });
    }
    if (all && hooks.autosizeResultsColumns)
        hooks.autosizeResultsColumns();
    if (hooks.resizeTrackMap)
        hooks.resizeTrackMap();
    if (all && hooks.keepOnDesktop)
        hooks.keepOnDesktop();
}

void DisplayLoop::StatusTick()
{
    try {
        if (!model_.TeamCars.trimmed().isEmpty()) {
            const ModelHold hold(*this);
            ApplyTeamCars(model_, model_.TeamCars);
            if (hooks.showPostPitCar)
                hooks.showPostPitCar(model_.ReferenceCompetitor.Number);
        }
        if (hooks.takeMapFixRequest && hooks.takeMapFixRequest() && hooks.fixMap)
            hooks.fixMap();
        if (hooks.showInputBacklog && hooks.inputBacklog)
            hooks.showInputBacklog(hooks.inputBacklog());
    } catch (...) {
        Caption(QStringLiteral("error StatusTimer"));
    }
}
