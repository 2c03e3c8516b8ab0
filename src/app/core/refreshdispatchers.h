#pragma once

// The four refresh dispatchers of the main window. Each brings the windows that follow one kind of
// feed event up to date: a completed lap, a new personal best lap, new best sections, a timing
// line crossed. What the feed processing reports is noted and run once at the next display tick
// (Note, RunNoted); option and team-car changes run the lap, best-lap and best-sections
// dispatchers at once, the replay remote all four.
//
// The windows are those of the WindowRegistry (app/core/windowregistry.h) that also derive from
// RefreshTarget; each is called only while it is visible, except the line chart, which follows
// crossings even while hidden, and the primary track map, which marks itself for a full redraw
// while it exists. Windows are called in a fixed order (see the .cpp). A window whose refresh
// throws is reported in the caption and the others still run.

#include "app/core/windowregistry.h"

#include <QString>

#include <cstdint>
#include <functional>

class ModelChangeSet;
class RaceModel;

enum class RefreshEvent : uint8_t {
    Laps,         // a car completed a lap
    BestLap,      // a car set a new personal best lap
    BestSections, // a car improved a best section
    Crossings,    // a car crossed a timing line
    Rebuild,      // "Refresh": rebuild the whole table at the next refresh (the timing windows)
};

// What a dispatcher asks of a window that follows feed events. A window registered in the
// WindowRegistry that derives from this (as well as from AnalysisWindow) is called.
class RefreshTarget
{
public:
    RefreshTarget() = default;
    RefreshTarget(const RefreshTarget&) = delete;
    RefreshTarget& operator=(const RefreshTarget&) = delete;
    virtual ~RefreshTarget() = default;

    // Whether the window takes the event under its own options now: F3 not on manual update, a
    // graph comparing the current lap (crossings), a track map showing the comparison the event
    // changes, a running order refreshed by crossings rather than by its timer. True by default.
    virtual bool Follows(RefreshEvent event) const
    {
        (void)event;
        return true;
    }
    // Brings the window up to date for the event (a chart redrawn, a report recomputed, a map
    // marked for a full redraw and drawn).
    virtual void Refresh(RefreshEvent event) = 0;
    // What the drains changed since the window's last hand-over: the display loop hands it to every
    // window, visible or not, once per tick (the display timer's tick in a turn of the event loop
    // of the window's own after the tick, with every tick's changes since its last turn; see
    // DisplayLoop::WindowTurns). The set lives only for the call; a window keeps what it needs of
    // it. Nothing by default.
    virtual void TickChanges(const ModelChangeSet& changes) { (void)changes; }
};

// Registry keys of the windows the dispatchers call, beside those of WindowKey.
namespace DispatchKey {
inline const QString LapChartGraph = QStringLiteral("frmLapChartGraph");
inline const QString F1 = QStringLiteral("F1");
inline const QString F2 = QStringLiteral("F2");
inline const QString F3 = QStringLiteral("F3");
inline const QString F4 = QStringLiteral("F4");
inline const QString DriverPerformance = QStringLiteral("frmDriverPerformance");
inline const QString DriveTimesReport = QStringLiteral("frmDriveTimesReport");
inline const QString LineChart = QStringLiteral("frmLineChart");
inline const QString LinearMap = QStringLiteral("frmLinearMap");
inline const QString TimeLineAudit = QStringLiteral("frmTimeLineAudit");
} // namespace DispatchKey

class RefreshDispatchers
{
public:
    // Both outlive the dispatchers.
    RefreshDispatchers(RaceModel& model, WindowRegistry& windows);

    struct Hooks
    {
        // "Update LineChart" is checked (unset: it is not).
        std::function<bool()> updateLineChart;
        // The main window's caption: "Error updating field" when the running order fails, "Error
        // in <dispatcher>" when another window's refresh throws.
        std::function<void(const QString& text)> caption;
    };
    Hooks hooks;

    // Lap dispatcher: clears the lap-data flag; in a race brings the lap-chart orders up to date
    // (errors ignored) and refreshes the lap chart graph and the lap chart; then the graph windows,
    // F3, the driver performance and the drive times reports.
    void RefreshLapPopups();
    // Best-lap dispatcher: clears the best-lap flag; the best-lap map, the primary track map, F4.
    void RefreshBestLapPopups();
    // Best-sections dispatcher: clears the best-sections flag; the best-splits and best-rolling-lap
    // maps, the primary track map and the other map windows, F1, F2.
    void RefreshSectionPopups();
    // Crossing dispatcher: the line chart, the running order, the linear map, the graph windows,
    // the time line audit; then stores FindSafetyCar in the live session's SafetyCarIndex.
    void RefreshLivePopups();
    // All four, as the replay remote asks after a jump.
    void RefreshAll();
    // What the feed processing asked for since the last display tick: noted as it comes (a drain
    // asks once for each event its messages had), run once at the tick (RunNoted), so that a window
    // refreshes at most once a tick however many drains a backlog takes. Crossings note the live
    // windows (RefreshLivePopups), laps the lap dispatcher and so on.
    void Note(RefreshEvent event);
    // Runs the noted dispatchers, each once, in the order crossings, best sections, laps, best laps,
    // and forgets them.
    void RunNoted();
    bool HasNoted() const { return noted_ != 0; }
    // The car selection changed (the results grid's check marks): the visible windows that list
    // only the selected cars rebuild: the graph window, the drive-times report, the graph windows,
    // F1, F2, F3 and F4.
    void RefreshSelectionPopups();
    // The team-car list changed: a visible drive-times report rebuilds.
    void RefreshDriveTimes();

private:
    enum class Needs : uint8_t { Visible, Exists };
    // Calls the window of `key` (when it is a RefreshTarget, is there or visible as `needs` says
    // and follows the event); a throw is reported as `failure`.
    void Call(const QString& key, RefreshEvent event, Needs needs, const char* failure);
    void CallGroup(WindowGroup group, RefreshEvent event, const char* failure);
    void CallTarget(AnalysisWindow* window, RefreshEvent event, Needs needs, const QString& failure);
    bool TrackHasTimingLayout() const;

    RaceModel& model_;
    WindowRegistry& windows_;
    uint8_t noted_ = 0; // bits of RefreshEvent
};
