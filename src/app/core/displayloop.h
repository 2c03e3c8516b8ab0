#pragma once

// The main window's display loop, as core code: the 500 ms display tick (triggerUpdateDisplays)
// with its one guarded refresh (UpdateDisplays), which also takes the drains' change set once per
// tick and hands it to every window (RefreshTarget::TickChanges) and then runs the refresh
// dispatchers the drains asked for since the last tick, each once, the recalculation of the "Refresh" and
// "Refresh All" commands (refreshGrids), and the 1 s status tick (tmrStatusTimer).
//
// The refresh steps belong to other parts of the main window (the session status panel, the
// results grid, the live sections, the pit windows, the time cards); each is a named step that
// its part fills, and an unset step is skipped. A step that throws shows "Error in <step>" in the
// caption, and the refresh goes on with the next step; the caption keeps that text until the next
// tick composes it anew.
//
// Everything here runs on the main thread. DisplayLock is held for one whole refresh and is
// re-entrant for its owner; UpdatingDisplays keeps a refresh that starts inside another one (a
// step that lets window messages run) from doing anything. While a decoding worker writes the
// live model, the steps that read or write it (the views, the results grid, the live sections,
// the pit windows, the refresh commands' recalculation, the team car's copy) run under the hold
// the holdModel hook gives; the session status step holds it on its own.

#include "app/core/displaycaption.h"
#include "model/changeset.h"

#include <QList>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

class AnalysisWindow;
class RaceModel;
class WindowRegistry;

class DisplayLoop
{
public:
    // Both outlive the loop.
    DisplayLoop(RaceModel& model, WindowRegistry& windows);

    // The refresh steps, in the order UpdateDisplays runs them. Each is guarded on its own.
    struct Steps
    {
        std::function<void()> UpdateSessionInfo;   // the session status panel
        std::function<void()> RefreshPopups;       // the refresh dispatchers the feed asked for since the last tick
        std::function<void()> UpdateScoreboard;    // the results grid
        std::function<void()> RefreshLiveSections; // the live sections and fastest splits
        std::function<void()> RefreshPitStops;     // the pit windows; unset while they do not exist
        std::function<void()> DisplayTimeCard;     // time cards of the pending cars
    };
    Steps steps;

    struct Hooks
    {
        // The main window is visible (unset: it is). A hidden window refreshes nothing.
        std::function<bool()> visible;
        // The caption's parts, read at each refresh (unset: the refresh composes no caption).
        std::function<MainCaptionState()> captionState;
        std::function<void(const QString& text)> setCaption;
        // Runs with every session status refresh, after the status panel (the announcement list's
        // tint fades there).
        std::function<void()> statusRefreshed;
        // Holds the live model against a decoding worker for one step (the input lock while the
        // worker runs; unset or an empty lock: the drain runs on this thread, nothing to hold).
        std::function<std::unique_lock<std::mutex>()> holdModel;
        // Cars wait for their time cards (unset: none).
        std::function<bool()> timeCardsPending;
        // A replay file is open and plays at speed 99: only the caption and the status panel are
        // refreshed (unset: no replay).
        std::function<bool()> replayAtFullSpeed;
        // Takes the change set of the drains since the last take, leaving the three refresh flags
        // in the model (the input loop's TakeDisplayViews, which holds the input lock on its own;
        // unset: the model's set is taken so on this thread).
        std::function<ModelChangeSet()> takeChanges;
        // Runs `job` in a later turn of the event loop, `delay` from now. Unset: the windows
        // refresh within the tick whatever the tick asks.
        std::function<void(std::chrono::milliseconds delay, std::function<void()> job)> post;
        // The user is in the middle of something (a menu is open): a window's refresh turn waits
        // (unset: never).
        std::function<bool()> userBusy;
        // The database thread still stores the last commit: a refresh that reads or writes the
        // session database now would wait on this thread until it is stored (unset: never). The
        // display timer's tick and the windows' turns wait for it a while.
        std::function<bool()> databaseBusy;

        // --- The display tick -------------------------------------------------------------------
        // The replay file: whether one is open ("Close File" enabled), the bytes its reader has
        // taken, its length, and whether it plays; unset: no replay file.
        struct ReplayFile
        {
            bool Open = false;
            int64_t BytesRead = 0;
            int64_t Size = 0;
            bool Playing = false;
        };
        std::function<ReplayFile()> replayFile;
        // The Replay menu's caption and whether it reads so now.
        std::function<QString()> replayMenuCaption;
        std::function<void(const QString& caption)> setReplayMenuCaption;
        // Points the views at the live or replayed data (unset: PointViews on the model).
        std::function<void()> pointViews;
        // The session download under way; none when its client is closed.
        std::function<std::optional<SessionDownloadProgress>()> sessionDownload;
        // The announcement bar's text (the download progress).
        std::function<void(const QString& text)> showAnnouncementText;
        // After a failed tick while a session download was under way: the input processing's
        // decoding-busy flag is released.
        std::function<void()> releaseDecodingBusy;

        // --- The refresh commands ---------------------------------------------------------------
        // "Refresh All": every results column but the first as wide as its widest text + 10.
        std::function<void()> autosizeResultsColumns;
        // The primary track map lays itself out again.
        std::function<void()> resizeTrackMap;
        // "Refresh All": the main window back onto the desktop.
        std::function<void()> keepOnDesktop;

        // --- The status tick --------------------------------------------------------------------
        // The post-pit window shows the team car's number (unless its edit has the focus).
        std::function<void(const QString& number)> showPostPitCar;
        // Takes (and clears) the feed processing's request to fix the map.
        std::function<bool()> takeMapFixRequest;
        std::function<void()> fixMap;
        // The settings dialog shows the characters waiting in the input buffer (unset: it is not
        // visible).
        std::function<void(qsizetype waiting)> showInputBacklog;
        std::function<qsizetype()> inputBacklog;
    };
    Hooks hooks;

    // How the windows take the tick's change set (RefreshTarget::TickChanges, where most windows
    // refresh). AllNow: each within the tick, the ones still waiting from an earlier tick first.
    // OnePerTurn (the display timer's tick): one window per later turn of the event loop, in a
    // fixed round, so that a menu, an input slice or a repaint gets its turn between two windows'
    // refreshes; a turn waits while the user is busy. A window whose turn has not come when the
    // next tick comes takes both ticks' changes at its turn: it may lag, it loses nothing. The
    // timing windows take the set within the tick either way (they only note it for the results
    // grid's step that refreshes them). The display timer's tick, and each window's turn, waits
    // while the database thread stores a commit (up to about a second), so that no refresh stalls
    // the event loop waiting for the session database.
    enum class WindowTurns : uint8_t { AllNow, OnePerTurn };

    // One display tick (triggerUpdateDisplays): the Replay menu caption, the views (a replay view
    // rebuilt first when the live list no longer matches its cars' slots), one refresh,
    // the session-download progress. Never lets an error escape.
    void DisplayTick(WindowTurns turns = WindowTurns::AllNow);
    // One guarded refresh of the main window (UpdateDisplays).
    void UpdateDisplays(WindowTurns turns = WindowTurns::AllNow);
    // Windows whose refresh waits for its turn.
    size_t WaitingWindows() const { return waiting_.size(); }
    // "Refresh" (all false) and "Refresh All" (true): the race model recomputed step by step
    // (errors ignored), the timing windows marked for a rebuild, the results grid, the track map.
    void RefreshGrids(bool all);
    // One status tick (tmrStatusTimer): the team car's copy, the map fix, the input backlog. An
    // error shows "error StatusTimer".
    void StatusTick();

    // The change set this tick took and handed to the windows; the steps after the hand-over (the
    // results grid and its timing windows, the time cards) read this one. Empty before the first.
    const ModelChangeSet& TickChanges() const { return tickChanges_; }

    bool UpdatingDisplays() const { return updating_; }
    // Set by the session reset for the time it empties the lists: a refresh meanwhile does nothing.
    void SetUpdatingDisplays(bool updating) { updating_ = updating; }
    std::recursive_mutex& DisplayLock() { return lock_; }
    // Holds the live model as the display's steps do (the holdModel hook's lock; nothing more
    // inside a step of this thread that holds it already) for as long as the object lives.
    std::shared_ptr<void> HoldModel();

private:
    // The holdModel hook's lock, or an empty one while an outer step of this thread holds it.
    class ModelHold
    {
    public:
        explicit ModelHold(DisplayLoop& loop);
        ~ModelHold();
        ModelHold(const ModelHold&) = delete;
        ModelHold& operator=(const ModelHold&) = delete;

    private:
        int& depth_;
        std::unique_lock<std::mutex> lock_;
    };
    // Runs `step` (when set) under the model hold.
    void RunHeld(const std::function<void()>& step);

    void Caption(const QString& text);
    bool Visible() const;
    // Takes the tick's change set and hands it to every window that is a RefreshTarget, now or
    // at the window's turn as `turns` says.
    void HandOverChanges(WindowTurns turns);
    // Every window that is a RefreshTarget, in the order they take the change set.
    QList<AnalysisWindow*> Targets() const;
    // One window's hand-over; nothing when it is gone.
    void HandOver(AnalysisWindow* window, const ModelChangeSet& changes);
    // The next waiting window's turn, posted unless one is posted already.
    void PostWindowTurn(std::chrono::milliseconds delay);
    void RunWindowTurn();
    // Whether a refresh of the display timer waits for the database (and counts the wait).
    bool WaitForDatabase();

    // A window with the changes of the ticks since its last turn.
    struct WaitingWindow
    {
        AnalysisWindow* Window;
        ModelChangeSet Changes;
    };

    RaceModel& model_;
    WindowRegistry& windows_;
    ModelChangeSet tickChanges_;
    std::vector<WaitingWindow> waiting_; // in the order of their turns
    bool turnPosted_ = false;
    bool tickPosted_ = false; // the timer's tick waits for the database
    int databaseWaits_ = 0;   // waits for the database since a refresh of the timer's last ran
    std::chrono::steady_clock::time_point databaseWaitBegun_{}; // when the first of them began
    std::recursive_mutex lock_;
    bool updating_ = false;
    int holdDepth_ = 0;
};

// Recomputes the race model as the refresh commands do, each step on its own and its error
// ignored: class ranks, running order, overall rank, class positions, bests, deltas, last-lap
// rank; then the biggest mover.
void RecomputeRaceModel(RaceModel& model);
