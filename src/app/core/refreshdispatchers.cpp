/*
 * Turns feed events into refresh calls on registered windows. Each dispatcher goes through its
 * windows by registry key or group; Call and CallGroup look them up afresh and hand them to
 * CallTarget, which decides whether a window is refreshed and contains a throw. Events can also be
 * collected as bits with Note and run later by RunNoted. The lap, best-lap and best-sections
 * dispatchers clear their model change flag before calling a window, while the crossing dispatcher
 * clears none.
 */
#include "app/core/refreshdispatchers.h"

#include "shared/ticktimes.h"

#include "model/lapchart.h"
#include "model/racemodel.h"
#include "model/tracklookups.h"

#include <utility>

RefreshDispatchers::RefreshDispatchers(RaceModel& model, WindowRegistry& windows) : model_(model), windows_(windows) {}

// The tests run in order: type, visibility, then the window's own options. Follows is asked inside
// the try, so a throw from it is reported like one from Refresh.
void RefreshDispatchers::CallTarget(AnalysisWindow* window, RefreshEvent event, Needs needs, const QString& failure)
{
    // A sideways cast between two unrelated bases of the same object; it gives null for a window
    // that does not derive from RefreshTarget.
    auto* target = dynamic_cast<RefreshTarget*>(window);
    if (!target)
        return;
    if (needs == Needs::Visible && !window->IsVisible())
        return;
    try {
        if (target->Follows(event)) {
            // Created after Follows agreed and destroyed at the end of this block, also when
            // Refresh throws, so the scope spans the refresh alone.
            const ticktimes::Scope timed(ticktimes::ClassName("Refresh ", dynamic_cast<const QObject*>(window)));
            target->Refresh(event);
        }
    } catch (...) {
        if (hooks.caption)
            hooks.caption(failure);
    }
}

void RefreshDispatchers::Call(const QString& key, RefreshEvent event, Needs needs, const char* failure)
{
    // A key without a registered window is passed over and reports nothing.
    if (AnalysisWindow* window = windows_.Find(key))
        CallTarget(window, event, needs, QLatin1String(failure));
}

void RefreshDispatchers::CallGroup(WindowGroup group, RefreshEvent event, const char* failure)
{
    // A window may close while it refreshes: walk a copy.
    const QList<AnalysisWindow*> entries = windows_.Group(group);
    for (AnalysisWindow* window : entries) {
        if (window)
            CallTarget(window, event, Needs::Visible, QLatin1String(failure));
    }
}

bool RefreshDispatchers::TrackHasTimingLayout() const
{
    // Both parts are needed: one section with twelve time lines still gives false.
    return model_.TrackModel.Sections.size() > 1 && !model_.TrackModel.TimeLines.isEmpty();
}

void RefreshDispatchers::RefreshLapPopups()
{
    static const char* const failure = "Error in RefreshLapPopups";
    // Cleared first, so a change flagged while the windows refresh is kept for a later run.
    model_.Changes.LapDataChanged = false;
    if (model_.CurrentSession.RunType == QLatin1String("R")) {
        try {
            // Must come before the two lap chart calls below, which draw after this update; they
            // are called even if it throws.
            UpdateLapChartOrders(model_, false);
        } catch (...) {
            // The lap chart catches up at the next lap.
        }
        Call(DispatchKey::LapChartGraph, RefreshEvent::Laps, Needs::Visible, failure);
        Call(WindowKey::LapChart, RefreshEvent::Laps, Needs::Visible, failure);
    }
    Call(WindowKey::GraphAnalysis, RefreshEvent::Laps, Needs::Visible, failure);
    CallGroup(WindowGroup::GraphWindows, RefreshEvent::Laps, failure);
    Call(DispatchKey::F3, RefreshEvent::Laps, Needs::Visible, failure);
    Call(DispatchKey::DriverPerformance, RefreshEvent::Laps, Needs::Visible, failure);
    Call(DispatchKey::DriveTimesReport, RefreshEvent::Laps, Needs::Visible, failure);
}

void RefreshDispatchers::RefreshBestLapPopups()
{
    static const char* const failure = "Error in RefreshBestLapPopups";
    model_.Changes.BestLapChanged = false;
    Call(WindowKey::BestLapMap, RefreshEvent::BestLap, Needs::Visible, failure);
    Call(WindowKey::PrimaryMap, RefreshEvent::BestLap, Needs::Exists, failure);
    Call(DispatchKey::F4, RefreshEvent::BestLap, Needs::Visible, failure);
}

void RefreshDispatchers::RefreshSectionPopups()
{
    static const char* const failure = "Error in RefreshSectionPopups";
    model_.Changes.BestSectionsChanged = false;
    Call(WindowKey::BestSplitsMap, RefreshEvent::BestSections, Needs::Visible, failure);
    Call(WindowKey::BestRollingLapMap, RefreshEvent::BestSections, Needs::Visible, failure);
    Call(WindowKey::PrimaryMap, RefreshEvent::BestSections, Needs::Exists, failure);
    CallGroup(WindowGroup::MapWindows, RefreshEvent::BestSections, failure);
    Call(DispatchKey::F1, RefreshEvent::BestSections, Needs::Visible, failure);
    Call(DispatchKey::F2, RefreshEvent::BestSections, Needs::Visible, failure);
}

void RefreshDispatchers::RefreshLivePopups()
{
    static const char* const failure = "Error in RefreshLivePopups";
    // The hook is tested before it is called because calling an empty std::function throws.
    if (TrackHasTimingLayout() && hooks.updateLineChart && hooks.updateLineChart())
        Call(DispatchKey::LineChart, RefreshEvent::Crossings, Needs::Exists, failure);
    Call(WindowKey::RunningOrder, RefreshEvent::Crossings, Needs::Visible, "Error updating field");
    Call(DispatchKey::LinearMap, RefreshEvent::Crossings, Needs::Visible, failure);
    Call(WindowKey::GraphAnalysis, RefreshEvent::Crossings, Needs::Visible, failure);
    CallGroup(WindowGroup::GraphWindows, RefreshEvent::Crossings, failure);
    if (TrackHasTimingLayout())
        Call(DispatchKey::TimeLineAudit, RefreshEvent::Crossings, Needs::Visible, failure);
    // Set last, so a window reading the index during this pass gets the earlier value.
    model_.CurrentSession.SafetyCarIndex = FindSafetyCar(model_);
}

void RefreshDispatchers::RefreshAll()
{
    // Leaves the noted bits alone, so events noted before still run at the next RunNoted.
    RefreshLapPopups();
    RefreshBestLapPopups();
    RefreshSectionPopups();
    RefreshLivePopups();
}

void RefreshDispatchers::Note(RefreshEvent event)
{
    // Laps is bit value 1 and Crossings 8, so noting both, however often, gives 9.
    noted_ |= uint8_t(1u << unsigned(event));
}

void RefreshDispatchers::RunNoted()
{
    // Emptied before anything runs, so an event noted during a refresh waits for the next call.
    // With 9, the live windows run first, then the lap dispatcher.
    const uint8_t noted = std::exchange(noted_, uint8_t(0));
    const auto asked = [noted](RefreshEvent event) { return (noted & (1u << unsigned(event))) != 0; };
    if (asked(RefreshEvent::Crossings))
        RefreshLivePopups();
    if (asked(RefreshEvent::BestSections))
        RefreshSectionPopups();
    if (asked(RefreshEvent::Laps))
        RefreshLapPopups();
    if (asked(RefreshEvent::BestLap))
        RefreshBestLapPopups();
}

// Runs at once and touches neither the change flags nor the noted bits.
void RefreshDispatchers::RefreshSelectionPopups()
{
    static const char* const failure = "Error in RefreshSelectionPopups";
    Call(WindowKey::GraphAnalysis, RefreshEvent::Rebuild, Needs::Visible, failure);
    Call(DispatchKey::DriveTimesReport, RefreshEvent::Rebuild, Needs::Visible, failure);
    CallGroup(WindowGroup::GraphWindows, RefreshEvent::Rebuild, failure);
    for (const QString& key : {DispatchKey::F1, DispatchKey::F2, DispatchKey::F3, DispatchKey::F4})
        Call(key, RefreshEvent::Rebuild, Needs::Visible, failure);
}

void RefreshDispatchers::RefreshDriveTimes()
{
    Call(DispatchKey::DriveTimesReport, RefreshEvent::Rebuild, Needs::Visible, "Error in RefreshDriveTimes");
}
