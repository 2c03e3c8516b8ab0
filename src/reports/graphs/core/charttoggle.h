#pragma once

// The graph window's menu handler (toggleChartMenuItem) and the menu's other handlers that belong
// to the option store: what a click changes in the menu and in the window's state, the questions
// it asks, and what the window must then do to its chart. The handler never touches the chart: it
// returns the chart work (ChartMenuEffects) for the window to carry out.

#include "reports/graphs/core/chartmenu.h"
#include "reports/graphs/core/graphstate.h"

#include <mutex>

class RaceModel;
struct UserPrompts;

// The chart types of the "Type" sub-menu, by the item checked.
enum class ChartType : uint8_t {
    None,
    GapAnalysis, // races only
    GapOnTrack,
    GapToLeader,
    GapToClassLeader,
    LapDiff,     // "Lap Analysis (Accumulative)"
    LapAnalysis, // "Lap Analysis (Section)"
    AverageLaptimes,
    TowAnalysis,
    SectionAnalysis,
    LapTimeAnalysis,
    LapTimeVsLsp, // Laptime Analysis against laps since pit
    P2PRemaining,
    P2PUsed,
    P2PUsedPerSection,
    PassesPerSection,
    PassesPerLap,
    Telemetry,
    Weather,
};

// The builder a refresh runs: the first that matches (Gap Analysis only in a race; Weather has
// none of its own, so it gives None, as does Gap Analysis outside a race).
ChartType BuilderType(const ChartMenu& menu, const QString& liveRunType);

// The chart title of a refresh with no cars listed.
QString NoCarsTitle(const ChartMenu& menu);

struct ChartMenuContext
{
    ChartMenu& Menu;
    GraphWindowState& State;
    // The live model: the session's run type, time divisor and digits, the team car, the classes,
    // the sections and the competitors whose check marks "My Class" and "Clear All Cars" change.
    RaceModel& Model;
    const UserPrompts& Prompts;
    // Held while "My Class" and "Clear All Cars" change the competitors (may be null).
    std::mutex* InputLock = nullptr;
};

// The chart work a menu step leaves to the window, in the order it is listed.
struct ChartMenuEffects
{
    bool ClearHint = false;       // the chart's hint cleared and hints off
    bool AutoScaleAxes = false;   // left and bottom axes back to automatic scaling
    bool AutoScaleBottom = false; // the bottom axis back to automatic
    bool WeatherTitles = false;   // title "Weather", sub-title and axis titles cleared
    bool TrimSeries = false;      // TrimSurplusSeries
    bool ClearSeries = false;     // every series removed (telemetry)
    bool Refresh = false;         // RefreshChart with the same sender
    bool StartTimer = false;      // the 30 s update timer enabled
};

// toggleChartMenuItem. `sender` is the clicked item's name, empty for a call without a sender
// (creation, the settings dialog). The item's own check handling has already run
// (ChartMenu::ApplyOwnClick).
ChartMenuEffects ToggleChartMenuItem(ChartMenuContext& context, const QString& sender);

// The question of "vs Average Lap": the answer in seconds becomes AverageLapOverride. An answer
// that cannot be read changes nothing and is returned.
std::optional<QString> AskAverageLapOverride(ChartMenuContext& context);

// "Time Range": asks for the two times, then the handler with the item as sender.
ChartMenuEffects TimeRangeClick(ChartMenuContext& context);

// ppmChartPopup: the section items and the caption of "My Class", each time the menu opens.
void ChartMenuPopup(ChartMenu& menu, const RaceModel& model);

// The creation handler's arrangement of the menu before the settings are read.
void ArrangeMenuForCreation(ChartMenu& menu);

// The team car's class index when there is a team car with a class index of the class table;
// -1 otherwise.
int UsableTeamCarClass(const RaceModel& model);
