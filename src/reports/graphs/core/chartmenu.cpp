/*
 * Holds a chart window's menu as a flat list of items that are looked up by name, with parents
 * given as names too, not as a tree. A constant table fills the list once in the constructor;
 * section items are appended later at run time. The setters end in one of the item's state flags
 * or its caption and raise a shared changed flag only when a value really differs, so TakeChanged
 * tells the window when to mirror the menu again. Clicks and loaded settings both pass through
 * Check, which keeps radio groups exclusive.
 */
#include "reports/graphs/core/chartmenu.h"

#include "shared/filenames.h"

#include <utility>

namespace {

using ChartHandlerKind = ChartItemHandler;

// How an item reacts to a click.
enum class MenuItemKind : uint8_t {
    Plain, // a command or a sub-menu
    Sub,   // a sub-menu whose items are made at run time
    Check, // a check item that the handler toggles
    Auto,  // a check item that the menu toggles
    Radio, // a radio item that the handler checks
    // A radio item that ApplyOwnClick checks by itself; a second click leaves it checked, where an
    // Auto item would be unchecked.
    AutoRadio,
};

// One table line, filled by position, so the field order here must match the order of the values
// in kMenuRows. The text fields are plain pointers because the table is constexpr; the constructor
// turns them into QStrings.
struct MenuRow
{
    // The key for every lookup, converted as Latin-1. Find stops at the first match, so a second
    // row with the same name could not be reached by name.
    const char* name;
    const char* caption;
    // Must spell the name of another row exactly; the empty string puts the item in the menu
    // itself. The parent may stand anywhere in the table, since sub-menus are marked after all
    // rows are read.
    const char* parent;
    // Only meaningful together with the parent. Group 4 under mnuSelectLap and group 4 with an
    // empty parent are two separate groups, so checking mnuCompareBestLap leaves
    // mnuSynchronizeCarList as it is. 0 means no radio group.
    int group;
    // Sets three item flags at once: Checkable, AutoCheck and SubMenu. Radio and AutoRadio rows
    // also need a group other than 0, because the code recognises a radio item by its group and
    // not by this kind.
    MenuItemKind kind;
    // Only stored here; ChartMenu never calls a handler itself. The window reads it from the item
    // after the menu has done its own part of the click.
    ChartHandlerKind handler;
    // Copied straight into the item, without the exclusion that Check applies, so the table itself
    // must start at most one item of a group as checked. In group 1 that is mnuLapTimeAnalysis, in
    // group 2 mnuVsLap.
    bool checked;
    // Independent of the parent's state: mnuTelemetryChannels starts hidden while its child
    // mnuSpeed carries a visible flag of its own.
    bool visible;
    bool enabled;
};

// Names for the last three values of a row: checked, visible, enabled. mnuCompareOptimalLap ends
// in kItemOff, kItemOn, kItemOff, so it starts unchecked, visible and disabled.
constexpr bool kItemOn = true;
constexpr bool kItemOff = false;

// The form's items in menu order.
constexpr MenuRow kMenuRows[] = {
    {"mnuType", "Type", "", 0, MenuItemKind::Plain, ChartHandlerKind::None, kItemOff, kItemOn, kItemOn},
    {"mnuAverageLaptimes", "Average Laptimes", "mnuType", 1, MenuItemKind::Radio, ChartHandlerKind::Toggle, kItemOff,
     kItemOn, kItemOn},
    {"mnuGapAnalysis", "Gap Analysis", "mnuType", 1, MenuItemKind::Radio, ChartHandlerKind::Toggle, kItemOff, kItemOn,
     kItemOn},
    {"mnuGapOnTrackAnalysis", "Gap On Track Analysis", "mnuType", 1, MenuItemKind::Radio, ChartHandlerKind::Toggle,
     kItemOff, kItemOn, kItemOn},
    {"mnuGapToLeaderAnalysis", "Gap (on track) To Leader Analysis", "mnuType", 1, MenuItemKind::AutoRadio,
     ChartHandlerKind::Toggle, kItemOff, kItemOn, kItemOn},
    {"mnuGapToClassLeaderAnalysis", "Gap (on track) To Class Leader Analysis", "mnuType", 1, MenuItemKind::AutoRadio,
     ChartHandlerKind::None, kItemOff, kItemOn, kItemOn},
    {"mnuLapTimeAnalysis", "Laptime Analysis", "mnuType", 1, MenuItemKind::Radio, ChartHandlerKind::Toggle, kItemOn,
     kItemOn, kItemOn},
    {"mnuLapDiffAnalysis", "Lap Analysis (Accumulative)", "mnuType", 1, MenuItemKind::Radio, ChartHandlerKind::Toggle,
     kItemOff, kItemOn, kItemOn},
    {"mnuLapAnalysis", "Lap Analysis (Section)", "mnuType", 1, MenuItemKind::Radio, ChartHandlerKind::Toggle, kItemOff,
     kItemOn, kItemOn},
    {"mnuSectionAnalysis", "Section Analysis", "mnuType", 1, MenuItemKind::Radio, ChartHandlerKind::Toggle, kItemOff,
     kItemOn, kItemOn},
    {"mnuTowAnalysis", "Tow Analysis", "mnuType", 1, MenuItemKind::Radio, ChartHandlerKind::Toggle, kItemOff, kItemOn,
     kItemOn},
    {"mnuPassesPerSection", "Passes Per Section \u00df", "mnuType", 1, MenuItemKind::Radio, ChartHandlerKind::Toggle,
     kItemOff, kItemOn, kItemOn},
    {"mnuPassesPerLap", "Passes Per Lap \u00df", "mnuType", 1, MenuItemKind::Radio, ChartHandlerKind::Toggle, kItemOff,
     kItemOn, kItemOn},
    {"mnuP2PUsed", "P2P Used \u00df", "mnuType", 1, MenuItemKind::AutoRadio, ChartHandlerKind::Toggle, kItemOff,
     kItemOff, kItemOn},
    {"mnuP2PUsedPerSection", "P2P Used Per Section \u00df", "mnuType", 1, MenuItemKind::Radio, ChartHandlerKind::Toggle,
     kItemOff, kItemOff, kItemOn},
    {"mnuP2PRemaining", "P2P Remaining \u00df", "mnuType", 1, MenuItemKind::AutoRadio, ChartHandlerKind::Toggle,
     kItemOff, kItemOff, kItemOn},
    {"mnuTelemetry", "Telemetry", "mnuType", 1, MenuItemKind::AutoRadio, ChartHandlerKind::Toggle, kItemOff, kItemOn,
     kItemOn},
    {"mnuWeather", "Weather", "mnuType", 1, MenuItemKind::Radio, ChartHandlerKind::Toggle, kItemOff, kItemOn, kItemOn},

    {"mnuSelectSection", "Select Section", "", 0, MenuItemKind::Sub, ChartHandlerKind::None, kItemOff, kItemOff,
     kItemOn},
    {"mnuSelectLap", "Select Lap", "", 0, MenuItemKind::Plain, ChartHandlerKind::None, kItemOff, kItemOn, kItemOn},
    {"mnuCompareBestLap", "Best Lap", "mnuSelectLap", 4, MenuItemKind::Radio, ChartHandlerKind::Toggle, kItemOff,
     kItemOn, kItemOn},
    {"mnuCompareOptimalLap", "Optimal Lap", "mnuSelectLap", 4, MenuItemKind::Radio, ChartHandlerKind::Toggle, kItemOff,
     kItemOn, kItemOff},
    {"mnuCompareRollingLap", "Rolling Lap", "mnuSelectLap", 4, MenuItemKind::Radio, ChartHandlerKind::Toggle, kItemOff,
     kItemOn, kItemOff},
    {"mnuCompareCurrentLap", "Current Lap", "mnuSelectLap", 4, MenuItemKind::Radio, ChartHandlerKind::Toggle, kItemOff,
     kItemOn, kItemOn},
    {"mnuCompareSpecificLap", "Specific Lap", "mnuSelectLap", 4, MenuItemKind::Radio, ChartHandlerKind::Toggle,
     kItemOff, kItemOn, kItemOn},
    {"mnuSelectBaseLap", "Select Base Lap", "", 0, MenuItemKind::Plain, ChartHandlerKind::None, kItemOff, kItemOn,
     kItemOn},
    {"mnuBaseLapBestLap", "P1 Best Lap", "mnuSelectBaseLap", 3, MenuItemKind::Radio, ChartHandlerKind::Toggle, kItemOff,
     kItemOn, kItemOn},
    {"mnuBaseLapOptimalLap", "P1 Optimal Lap", "mnuSelectBaseLap", 3, MenuItemKind::Radio, ChartHandlerKind::Toggle,
     kItemOff, kItemOn, kItemOff},
    {"mnuBaseLapRollingLap", "P1 Rolling Lap", "mnuSelectBaseLap", 3, MenuItemKind::Radio, ChartHandlerKind::Toggle,
     kItemOff, kItemOn, kItemOff},
    {"mnuBaseLapTeamBestLap", "Team Best Lap", "mnuSelectBaseLap", 3, MenuItemKind::Radio, ChartHandlerKind::Toggle,
     kItemOff, kItemOn, kItemOn},
    {"mnuBaseLapTeamOptimalLap", "Team Optimal Lap", "mnuSelectBaseLap", 3, MenuItemKind::Radio,
     ChartHandlerKind::Toggle, kItemOff, kItemOn, kItemOff},
    {"mnuBaseLapTeamRollingLap", "Team Rolling Lap", "mnuSelectBaseLap", 3, MenuItemKind::Radio,
     ChartHandlerKind::Toggle, kItemOff, kItemOn, kItemOff},
    {"mnuBaseLapSpecificLap", "Specific Car+Lap", "mnuSelectBaseLap", 3, MenuItemKind::Radio, ChartHandlerKind::Toggle,
     kItemOff, kItemOn, kItemOn},
    {"mnuBaseLapZero", "Zero", "mnuSelectBaseLap", 3, MenuItemKind::Radio, ChartHandlerKind::Toggle, kItemOn, kItemOn,
     kItemOn},
    {"mnuBaseLapColor", "Color", "mnuSelectBaseLap", 0, MenuItemKind::Plain, ChartHandlerKind::Other, kItemOff, kItemOn,
     kItemOn},

    {"mnuVsLap", "vs Lap", "", 2, MenuItemKind::Radio, ChartHandlerKind::Toggle, kItemOn, kItemOn, kItemOn},
    {"mnuvsTimeOfDay", "vs Time Of Day", "", 2, MenuItemKind::AutoRadio, ChartHandlerKind::Toggle, kItemOff, kItemOn,
     kItemOn},
    {"mnuvsElapsedTime", "vs ElapsedTime", "", 2, MenuItemKind::AutoRadio, ChartHandlerKind::Toggle, kItemOff, kItemOn,
     kItemOn},
    {"mnuvsLSP", "vs LSP", "", 2, MenuItemKind::AutoRadio, ChartHandlerKind::Toggle, kItemOff, kItemOn, kItemOn},
    {"mnuvsLapDistance", "vs LapDistance", "", 2, MenuItemKind::AutoRadio, ChartHandlerKind::Toggle, kItemOff, kItemOn,
     kItemOn},
    {"mnuGraphAsSpeed", "Graph Speed", "", 0, MenuItemKind::Check, ChartHandlerKind::Toggle, kItemOff, kItemOn,
     kItemOn},
    {"mnuExcludeTow", "Exclude Tow", "", 0, MenuItemKind::Check, ChartHandlerKind::Toggle, kItemOff, kItemOn, kItemOn},
    {"mnuSortByLapTimes", "Sort By Times", "", 0, MenuItemKind::Check, ChartHandlerKind::Toggle, kItemOff, kItemOn,
     kItemOn},
    {"mnuMaxLaps", "Max Laps", "", 0, MenuItemKind::Check, ChartHandlerKind::Toggle, kItemOff, kItemOn, kItemOn},
    {"mnuCautionOffset", "Caution Offset", "", 0, MenuItemKind::Check, ChartHandlerKind::Toggle, kItemOff, kItemOn,
     kItemOn},
    {"mnuLockScale", "Lock Scale", "", 0, MenuItemKind::Auto, ChartHandlerKind::None, kItemOff, kItemOn, kItemOn},
    {"mnuTimeRange", "Time Range", "", 0, MenuItemKind::Check, ChartHandlerKind::TimeRange, kItemOff, kItemOn, kItemOn},
    {"mnuByDriver", "By Driver", "", 0, MenuItemKind::Auto, ChartHandlerKind::Toggle, kItemOff, kItemOn, kItemOn},
    {"mnuvsLapLeader", "vs Lap Leader", "", 3, MenuItemKind::Radio, ChartHandlerKind::Toggle, kItemOff, kItemOff,
     kItemOn},
    {"mnuvsCurrentLeader", "vs Current Leader", "", 3, MenuItemKind::Radio, ChartHandlerKind::Toggle, kItemOff,
     kItemOff, kItemOn},
    {"mnuvsSpecificCar", "vs Specific Car", "", 3, MenuItemKind::Radio, ChartHandlerKind::Toggle, kItemOff, kItemOff,
     kItemOn},
    {"mnuvsAverageLap", "vs Average Lap", "", 3, MenuItemKind::Radio, ChartHandlerKind::Toggle, kItemOff, kItemOff,
     kItemOn},

    {"mnuSynchronizeCarList", "Synchronize Car List", "", 4, MenuItemKind::AutoRadio, ChartHandlerKind::Other, kItemOn,
     kItemOn, kItemOn},
    {"mnuCustomCarList", "Custom Car List", "", 4, MenuItemKind::AutoRadio, ChartHandlerKind::Other, kItemOff, kItemOn,
     kItemOn},
    {"mnuSelectAllCars", "All Cars", "", 4, MenuItemKind::AutoRadio, ChartHandlerKind::Toggle, kItemOff, kItemOn,
     kItemOn},
    {"mnuCarsOnTrack", "Cars On Track", "", 4, MenuItemKind::AutoRadio, ChartHandlerKind::Toggle, kItemOff, kItemOn,
     kItemOn},
    {"mnuMyClass", "My Class", "", 4, MenuItemKind::AutoRadio, ChartHandlerKind::Toggle, kItemOff, kItemOn, kItemOn},
    {"mnuClearAllCars", "Clear All Cars", "", 0, MenuItemKind::Plain, ChartHandlerKind::Toggle, kItemOff, kItemOn,
     kItemOn},
    {"mnuAddVirtualCar", "Add Virtual Car", "", 0, MenuItemKind::Plain, ChartHandlerKind::Other, kItemOff, kItemOn,
     kItemOn},
    {"mnuLapBehindLeader", "Lap behind leader", "", 0, MenuItemKind::Check, ChartHandlerKind::Toggle, kItemOff, kItemOn,
     kItemOn},
    {"mnuExtrapolateLaps", "Extrapolate Laps", "", 0, MenuItemKind::Auto, ChartHandlerKind::Other, kItemOff, kItemOn,
     kItemOn},

    {"mnuTelemetryChannels", "Telemetry Channels", "", 0, MenuItemKind::Plain, ChartHandlerKind::None, kItemOff,
     kItemOff, kItemOn},
    {"mnuSpeed", "Speed", "mnuTelemetryChannels", 0, MenuItemKind::Auto, ChartHandlerKind::Toggle, kItemOff, kItemOn,
     kItemOn},
    {"mnuRPM", "RPM", "mnuTelemetryChannels", 0, MenuItemKind::Auto, ChartHandlerKind::Toggle, kItemOff, kItemOn,
     kItemOn},
    {"mnuSteering", "Steering", "mnuTelemetryChannels", 0, MenuItemKind::Auto, ChartHandlerKind::Toggle, kItemOff,
     kItemOn, kItemOn},
    {"mnuThrottle", "Throttle", "mnuTelemetryChannels", 0, MenuItemKind::Auto, ChartHandlerKind::Toggle, kItemOff,
     kItemOn, kItemOn},
    {"mnuBrake", "Brake", "mnuTelemetryChannels", 0, MenuItemKind::Auto, ChartHandlerKind::Toggle, kItemOff, kItemOn,
     kItemOn},
    {"mnuGear", "Gear", "mnuTelemetryChannels", 0, MenuItemKind::Auto, ChartHandlerKind::Toggle, kItemOff, kItemOn,
     kItemOn},
    {"mnuFuelCount", "Fuel Count", "mnuTelemetryChannels", 0, MenuItemKind::Auto, ChartHandlerKind::Toggle, kItemOff,
     kItemOn, kItemOn},
    {"mnuTireTemperatures", "Tire Temperatures", "mnuTelemetryChannels", 0, MenuItemKind::Plain, ChartHandlerKind::None,
     kItemOff, kItemOn, kItemOn},
    {"mnuFLT", "FLT", "mnuTireTemperatures", 0, MenuItemKind::Auto, ChartHandlerKind::Toggle, kItemOff, kItemOn,
     kItemOn},
    {"mnuFRT", "FRT", "mnuTireTemperatures", 0, MenuItemKind::Auto, ChartHandlerKind::Toggle, kItemOff, kItemOn,
     kItemOn},
    {"mnuRLT", "RLT", "mnuTireTemperatures", 0, MenuItemKind::Auto, ChartHandlerKind::Toggle, kItemOff, kItemOn,
     kItemOn},
    {"mnuRRT", "RRT", "mnuTireTemperatures", 0, MenuItemKind::Auto, ChartHandlerKind::Toggle, kItemOff, kItemOn,
     kItemOn},
    {"mnuTirePressures", "Tire Pressures", "mnuTelemetryChannels", 0, MenuItemKind::Plain, ChartHandlerKind::None,
     kItemOff, kItemOn, kItemOn},
    {"mnuFLP", "FLP", "mnuTirePressures", 0, MenuItemKind::Auto, ChartHandlerKind::Toggle, kItemOff, kItemOn, kItemOn},
    {"mnuFRP", "FRP", "mnuTirePressures", 0, MenuItemKind::Auto, ChartHandlerKind::Toggle, kItemOff, kItemOn, kItemOn},
    {"mnuRLP", "RLP", "mnuTirePressures", 0, MenuItemKind::Auto, ChartHandlerKind::Toggle, kItemOff, kItemOn, kItemOn},
    {"mnuRRP", "RRP", "mnuTirePressures", 0, MenuItemKind::Auto, ChartHandlerKind::Toggle, kItemOff, kItemOn, kItemOn},
    {"mnuWeatherChannels", "Weather Channels", "", 0, MenuItemKind::Plain, ChartHandlerKind::None, kItemOff, kItemOff,
     kItemOn},
    {"mnuAmbientTemp", "Ambient Temp", "mnuWeatherChannels", 0, MenuItemKind::Auto, ChartHandlerKind::None, kItemOff,
     kItemOn, kItemOn},
    {"mnuTrackTemp", "Track Temp", "mnuWeatherChannels", 0, MenuItemKind::Auto, ChartHandlerKind::None, kItemOff,
     kItemOn, kItemOn},
    {"mnuPressure", "Barometric Pressure", "mnuWeatherChannels", 0, MenuItemKind::Auto, ChartHandlerKind::None,
     kItemOff, kItemOn, kItemOn},
    {"mnuHumidity", "Humidity", "mnuWeatherChannels", 0, MenuItemKind::Auto, ChartHandlerKind::None, kItemOff, kItemOn,
     kItemOn},
    {"mnuWindSpeed", "Wind Speed", "mnuWeatherChannels", 0, MenuItemKind::Auto, ChartHandlerKind::None, kItemOff,
     kItemOn, kItemOn},
    {"mnuWindDirection", "Wind Direction", "mnuWeatherChannels", 0, MenuItemKind::Auto, ChartHandlerKind::None,
     kItemOff, kItemOn, kItemOn},

    {"mnuLeaderOnTop", "Leader On Top", "", 0, MenuItemKind::Check, ChartHandlerKind::Toggle, kItemOff, kItemOn,
     kItemOn},
    {"mnuYellowLaps", "Yellow Laps", "", 0, MenuItemKind::Check, ChartHandlerKind::Toggle, kItemOff, kItemOn, kItemOn},
    {"mnuPitStops", "Pit Stops", "", 0, MenuItemKind::Check, ChartHandlerKind::Toggle, kItemOff, kItemOn, kItemOn},
    {"mnuLapStatus", "Lap Status", "", 0, MenuItemKind::Check, ChartHandlerKind::Toggle, kItemOff, kItemOn, kItemOn},
    {"mnuChartDriverName", "Driver Name", "", 0, MenuItemKind::Check, ChartHandlerKind::Toggle, kItemOff, kItemOn,
     kItemOn},
    {"mnuChartMake", "Make", "", 0, MenuItemKind::Auto, ChartHandlerKind::Toggle, kItemOff, kItemOn, kItemOn},
    {"mnuTireType", "Tire Type", "", 0, MenuItemKind::Check, ChartHandlerKind::Toggle, kItemOff, kItemOn, kItemOn},
    {"mnuIncludeOutOfRange", "Include Out Of Range", "", 0, MenuItemKind::Auto, ChartHandlerKind::Toggle, kItemOff,
     kItemOn, kItemOn},
    {"mnuGapAtEachLine", "Gap At Each Line", "", 0, MenuItemKind::Auto, ChartHandlerKind::None, kItemOff, kItemOn,
     kItemOn},
    {"mnuP2PLaps", "P2P Laps", "", 0, MenuItemKind::Auto, ChartHandlerKind::Toggle, kItemOff, kItemOn, kItemOn},
    {"mnuP2PSection", "P2P Section", "", 0, MenuItemKind::Auto, ChartHandlerKind::Toggle, kItemOff, kItemOn, kItemOn},

    {"mnuPause", "Pause", "", 0, MenuItemKind::Auto, ChartHandlerKind::None, kItemOff, kItemOn, kItemOn},
    {"mnuLineWidth", "Line Width", "", 0, MenuItemKind::Plain, ChartHandlerKind::Other, kItemOff, kItemOn, kItemOn},
    {"mnuPointSize", "Point Size", "", 0, MenuItemKind::Plain, ChartHandlerKind::Other, kItemOff, kItemOn, kItemOn},
    {"mnuChartEditor", "Chart Editor", "", 0, MenuItemKind::Plain, ChartHandlerKind::Other, kItemOff, kItemOn, kItemOn},
    {"mnuSetMinMax", "Set Min/Max", "", 0, MenuItemKind::Plain, ChartHandlerKind::Other, kItemOff, kItemOn, kItemOn},
    {"mnuPrint", "Print", "", 0, MenuItemKind::Plain, ChartHandlerKind::Other, kItemOff, kItemOn, kItemOn},
    {"mnuSaveChartSettings", "Save Settings", "", 0, MenuItemKind::Plain, ChartHandlerKind::Other, kItemOff, kItemOn,
     kItemOn},
    {"mnuLoadChartSettings", "Load Settings", "", 0, MenuItemKind::Plain, ChartHandlerKind::Other, kItemOff, kItemOn,
     kItemOn},
    {"mnuCopyDatatoClipboard", "Copy Data to Clipboard", "", 0, MenuItemKind::Plain, ChartHandlerKind::Other, kItemOff,
     kItemOn, kItemOn},
    {"CopyImageToClipboard1", "Copy Image To Clipboard", "", 0, MenuItemKind::Plain, ChartHandlerKind::Other, kItemOff,
     kItemOn, kItemOn},
    {"mnuSaveCSV", "Save CSV", "", 0, MenuItemKind::Plain, ChartHandlerKind::Other, kItemOff, kItemOn, kItemOn},
    {"mnuUseCarNumberImages", "Use CarNumber images", "", 0, MenuItemKind::Auto, ChartHandlerKind::None, kItemOff,
     kItemOn, kItemOn},
    {"mnuTODFilter", "TOD Filter", "", 0, MenuItemKind::Auto, ChartHandlerKind::Toggle, kItemOff, kItemOff, kItemOn},
    {"mnuStayOnTop", "Stay On Top", "", 0, MenuItemKind::Auto, ChartHandlerKind::Other, kItemOff, kItemOn, kItemOn},
    {"mnuHideBorders", "Hide Borders", "", 0, MenuItemKind::Auto, ChartHandlerKind::Other, kItemOff, kItemOn, kItemOn},
    {"mnuDarkMode", "Dark Mode", "", 0, MenuItemKind::Auto, ChartHandlerKind::Other, kItemOff, kItemOn, kItemOn},
    {"mnuTest", "test", "", 0, MenuItemKind::Plain, ChartHandlerKind::Other, kItemOff, kItemOff, kItemOn},
};

} // namespace

// Works in a fixed order: dashes become underscores, blanks go, SafeFileName treats the rest, and
// the prefix is added last. The alias "T1-T2 Exit" reaches SafeFileName as "T1_T2Exit". Saved
// settings are looked up by item name, so changing these steps would make earlier saved section
// checks unreadable.
QString SectionItemName(const QString& alias)
{
    QString name = alias;
    name.replace(QLatin1Char('-'), QLatin1Char('_'));
    name.remove(QLatin1Char(' '));
    return QStringLiteral("mnu") + SafeFileName(name);
}

// Copies the table into items in two passes: first every row, then the sub-menu flags, which can
// only be set once all parent names are known. changed_ starts true, so the first TakeChanged
// reports a change and the window builds its menu.
ChartMenu::ChartMenu()
{
    // Room for the table and 32 more items, so the first 32 sections can be added without moving
    // the items already there.
    items_.reserve(std::size(kMenuRows) + 32);
    for (const MenuRow& row : kMenuRows) {
        ChartMenuItem item;
        item.Name = QString::fromLatin1(row.name);
        item.Caption = QString::fromUtf8(row.caption);
        item.Parent = QString::fromLatin1(row.parent);
        item.Group = row.group;
        // Everything but Plain and Sub can carry a check mark, so a new kind added to the enum
        // becomes checkable unless it is excluded here.
        item.Checkable = row.kind != MenuItemKind::Plain && row.kind != MenuItemKind::Sub;
        // Needed for mnuSelectSection: no row names it as parent, so the scan below would not find
        // it to be a sub-menu before the first section is added.
        item.SubMenu = row.kind == MenuItemKind::Sub;
        // Check and Radio rows stay false here; ApplyOwnClick passes over them and leaves the
        // check to their handler.
        item.AutoCheck = row.kind == MenuItemKind::Auto || row.kind == MenuItemKind::AutoRadio;
        item.Handler = row.handler;
        item.Checked = row.checked;
        item.Visible = row.visible;
        item.Enabled = row.enabled;
        items_.push_back(std::move(item));
    }
    // A sub-menu is an item that others name as their parent.
    for (ChartMenuItem& item : items_)
        for (const ChartMenuItem& child : items_)
            if (child.Parent == item.Name) {
                // One child is enough, hence the break. mnuSelectBaseLap is marked because
                // mnuBaseLapBestLap names it. Items with an empty parent mark nothing, since no
                // row has an empty name.
                item.SubMenu = true;
                break;
            }
}

// Linear search with an exact, case-sensitive match, so "mnuVsLap" and "mnuvsLap" would be
// different items. The pointer leads into items_ and may dangle once AddSectionItem makes the
// vector grow; fetch it again after adding sections.
const ChartMenuItem* ChartMenu::Find(const QString& name) const
{
    for (const ChartMenuItem& item : items_)
        if (item.Name == name)
            return &item;
    return nullptr;
}

// Writable access for the setters, sharing the search in Find. The const_cast is valid because
// this method runs on a non-const menu whose items are not const themselves. Callers must set
// changed_ themselves when they alter something.
ChartMenuItem* ChartMenu::Item(const QString& name)
{
    return const_cast<ChartMenuItem*>(std::as_const(*this).Find(name));
}

// An unknown name counts as unchecked, so a caller cannot tell a misspelt name from an item that
// is off. The same holds for Shown and Enabled below.
bool ChartMenu::On(const QString& name) const
{
    const ChartMenuItem* item = Find(name);
    return item && item->Checked;
}

// Gives the item's own flag without looking at its parent: mnuSpeed answers true even while
// mnuTelemetryChannels is hidden.
bool ChartMenu::Shown(const QString& name) const
{
    const ChartMenuItem* item = Find(name);
    return item && item->Visible;
}

// Describes the item's state only; Check does not consult it, so a disabled item can still be
// checked by code or by loaded settings.
bool ChartMenu::Enabled(const QString& name) const
{
    const ChartMenuItem* item = Find(name);
    return item && item->Enabled;
}

// An unknown name gives a null QString, which also counts as empty.
QString ChartMenu::Caption(const QString& name) const
{
    const ChartMenuItem* item = Find(name);
    return item ? item->Caption : QString();
}

// The central place for changing a check, used by ApplyOwnClick and LoadChecks as well. Checking a
// radio item clears its siblings first; unchecking touches the item alone, so a group can end up
// with nothing checked. With mnuLapTimeAnalysis checked, Check("mnuGapAnalysis", true) clears the
// former, as both have group 1 and parent mnuType, and then sets the latter.
void ChartMenu::Check(const QString& name, bool on)
{
    // Unknown names are ignored without raising changed_. The pointer stays good through the loop
    // below, which changes flags but never the size of items_.
    ChartMenuItem* item = Item(name);
    if (!item)
        return;
    // Group 0 is left out because it is shared by all the items that are not radio items; without
    // this test, checking mnuPitStops would clear mnuYellowLaps.
    if (on && item->Group != 0)
        for (ChartMenuItem& other : items_)
            if (&other != item && other.Group == item->Group && other.Parent == item->Parent && other.Checked) {
                // The item itself is skipped by the condition above. Otherwise checking an item
                // that is already checked would clear and set it again, and report a change where
                // there was none.
                other.Checked = false;
                changed_ = true;
            }
    // Repeating the present state leaves changed_ alone and so spares the window a needless
    // mirroring.
    if (item->Checked != on) {
        item->Checked = on;
        changed_ = true;
    }
}

// Changes this item's flag only; children keep theirs and its check stays, so a hidden option that
// is checked still answers true to On.
void ChartMenu::Show(const QString& name, bool on)
{
    if (ChartMenuItem* item = Item(name); item && item->Visible != on) {
        item->Visible = on;
        changed_ = true;
    }
}

// Like Show, it leaves the check mark as it is: disabling a checked radio item does not move the
// check to a sibling.
void ChartMenu::Enable(const QString& name, bool on)
{
    if (ChartMenuItem* item = Item(name); item && item->Enabled != on) {
        item->Enabled = on;
        changed_ = true;
    }
}

// For a section item the caption is also its alias: AddSectionItem compares new aliases with it
// and CheckedSection returns it. A changed caption therefore changes both answers.
void ChartMenu::SetCaption(const QString& name, const QString& caption)
{
    if (ChartMenuItem* item = Item(name); item && item->Caption != caption) {
        item->Caption = caption;
        changed_ = true;
    }
}

// True for items the handler checks as well as for those the menu checks, since only the group
// counts. A section item added with group 0 would not be one.
bool ChartMenu::IsRadio(const QString& name) const
{
    const ChartMenuItem* item = Find(name);
    return item && item->Group != 0;
}

// Covers both toggling items and radio items checked by the menu; combine it with IsRadio to tell
// them apart.
bool ChartMenu::IsAutoCheck(const QString& name) const
{
    const ChartMenuItem* item = Find(name);
    return item && item->AutoCheck;
}

// Meant to run before the item's handler, which can then read the new state from the menu. Items
// without AutoCheck pass through unchanged.
void ChartMenu::ApplyOwnClick(const QString& name)
{
    const ChartMenuItem* item = Find(name);
    if (!item || !item->AutoCheck)
        return;
    // A radio item always gets true, any other item the opposite of its state. Clicking
    // mnuTelemetry twice leaves it checked; clicking mnuLockScale twice brings it back to where it
    // was.
    Check(name, item->Group != 0 || !item->Checked);
}

// Appends to the end of items_ whatever the place of mnuSelectSection, as the parent name alone
// puts it in that sub-menu. Growth of the vector can invalidate pointers handed out by Find and
// SectionItems.
bool ChartMenu::AddSectionItem(const QString& alias, int group)
{
    // Only section items are compared, so an alias may equal the caption of a table item such as
    // "Speed". A refused alias leaves the existing item with its check and group, and changed_ as
    // it was.
    for (const ChartMenuItem& item : items_)
        if (item.Section && item.Caption == alias)
            return false;
    ChartMenuItem item;
    item.Name = SectionItemName(alias);
    item.Caption = alias;
    item.Parent = QStringLiteral("mnuSelectSection");
    item.Group = group;
    item.Checkable = true;
    // AutoCheck keeps its default of false, so a click is not checked by ApplyOwnClick; the toggle
    // handler has to do it.
    item.Handler = ChartItemHandler::Toggle;
    item.Section = true;
    items_.push_back(std::move(item));
    changed_ = true;
    return true;
}

// The pointers lead into items_, so use them before the next AddSectionItem. Sections are only
// ever appended, which is why menu order is also the order of addition.
std::vector<const ChartMenuItem*> ChartMenu::SectionItems() const
{
    std::vector<const ChartMenuItem*> sections;
    for (const ChartMenuItem& item : items_)
        if (item.Section)
            sections.push_back(&item);
    return sections;
}

// Stops at the first checked section. This is the sole one when the sections share a radio group
// other than 0 and are checked through Check.
QString ChartMenu::CheckedSection() const
{
    for (const ChartMenuItem& item : items_)
        if (item.Section && item.Checked) {
            QString alias = item.Caption;
            // Qt menus use "&" to mark a shortcut letter, and such a mark is not part of the
            // alias: "&S1" gives "S1". Later ones stay, so "&A&B" gives "A&B".
            if (const qsizetype amp = alias.indexOf(QLatin1Char('&')); amp >= 0)
                alias.remove(amp, 1);
            return alias;
        }
    return QString();
}

// Applies the saved states one by one through Check, so groups stay exclusive. If mnuGapAnalysis
// and mnuLapTimeAnalysis are both saved as true, the second stands later in the menu and wins. If
// only mnuGapAnalysis has a key, its true clears the initial check of mnuLapTimeAnalysis. Section
// items take part only if they were added before this call.
void ChartMenu::LoadChecks(const std::function<std::optional<bool>(const QString& name)>& read)
{
    // Goes by index with the size read again each time, and copies the name, so nothing in the
    // loop holds a pointer into items_ while the callback runs.
    for (qsizetype i = 0; i < static_cast<qsizetype>(items_.size()); ++i) {
        const QString name = items_[static_cast<size_t>(i)].Name;
        if (const std::optional<bool> on = read(name))
            Check(name, *on);
    }
}

// Reads and clears in one step, so it suits a single consumer: a second caller would get false and
// miss the change.
bool ChartMenu::TakeChanged()
{
    return std::exchange(changed_, false);
}
