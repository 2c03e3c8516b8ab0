/*
 * Holds the map window's popup menu as a table and turns it into a flat list of items. Each block
 * of rows names the sub-menu it belongs to, and flattening copies that name into every item, so
 * the tree can be rebuilt from the list in one pass. The list is built once on first use and then
 * shared by lookups and by the window that creates the menu. A second table lists, by the same
 * item names, what window creation changes on the designed states.
 */
#include "trackmap/mapmenu.h"

#include <vector>

namespace {

// One table line. Rows are filled by position, so the member order is the column order, and a
// later column can be given only with all those before it: a checked item without a shortcut needs
// "" first, as in {"mnuStayOnTop", "StayOnTop", Chk, "", true}.
struct Row
{
    // Also the key for lookups, creation rules and check states, so it must be unique in the whole
    // table, separators included (N1, N2 and so on).
    const char* name;
    // Converted with fromLatin1 like the other texts, so characters outside Latin-1 would come out
    // wrong.
    const char* caption;
    MapItemKind kind;
    const char* shortcut = "";
    bool checked = false;
    // Independent of `checked`: mnuDisplayWhenTrackCOLD is designed checked but invisible.
    bool visible = true;
    // Needed on radio rows only. Items with the same text exclude each other; the groups in the
    // table are DisplayType, Telemetry and Sections.
    const char* group = "";
};

// Short names for the kind column. A Grp row only announces a sub-menu; its contents are in the
// block whose parent is that row's name.
constexpr MapItemKind Act = MapItemKind::Command;
constexpr MapItemKind Chk = MapItemKind::Check;
constexpr MapItemKind Rad = MapItemKind::Radio;
constexpr MapItemKind Grp = MapItemKind::SubMenu;
// Separator rows carry the caption "-" and still need a name of their own.
constexpr MapItemKind Bar = MapItemKind::Separator;

struct Menu
{
    // The name of a Grp row, or "" for the top level. Nothing here checks it, so a misspelt parent
    // would leave its rows pointing to an item that does not exist.
    const char* parent;
    std::vector<Row> rows;
};

// Flattens the blocks in the order written. An item's path is found by following Parent:
// mnuSetTeam sits in mnuSetCarColors, that in mnuSetCars, and that at the top level, where Parent
// is empty.
QList<MapMenuItem> BuildItems()
{
    // A block must come after the one holding its Grp row, because the list promises sub-menus
    // before their items: mnuLabels is announced in SetTrack1 and filled in further down. Within a
    // block, the row order is the order in the menu. DisplayType and Sections each start with one
    // radio item checked, Telemetry with none.
    const std::vector<Menu> menus = {
        {"",
         {
             {"mnuDockMap", "UnDock", Act},
             {"mnuStayOnTop", "StayOnTop", Chk, "", true},
             {"mnuCircleTrack", "Circle Track", Chk},
             {"mnuCounterClockwise", "Counter Clockwise", Chk},
             {"mnuLoadMap", "Load Map", Act},
             {"mnuShowLegend", "Legend", Act},
             {"Save1", "Save", Grp},
             {"mnuLoadLabels", "Load Labels", Act},
             {"mnuLoadSettings", "Load Settings", Act},
             {"mnuPrint", "Print", Act},
             {"mnuCopytoClipboard", "Copy to Clipboard", Act, "Ctrl+C"},
             {"mnuDisplayType", "Display Type", Grp},
             {"N2", "-", Bar},
             {"mnuSetCars", "Set Cars", Grp},
             {"SetTrack1", "Set Track", Grp},
             {"mnuTrackStatus", "Track Status", Grp},
             {"mnuRefreshInterval", "Refresh Interval", Act},
             {"mnuHighlightCar", "Highlight Car", Act},
             {"mnuCautionSpeed", "Set Caution Speed", Act},
             {"mnuTransparency", "Transparency", Act},
             {"N1", "-", Bar},
             {"mnuHideCar", "Hide Car", Act, "Ctrl+H"},
             {"mnuHideInactive", "Hide Inactive", Chk, "", true},
             {"mnuHideSpeedTraps", "Hide Speed Traps", Chk},
             {"mnuHidePitCars", "Hide Pit Cars", Chk},
             {"mnuHideAllCars", "Hide All Cars", Chk},
             {"mnuHidePercent", "Hide %", Chk},
             {"mnuCompare2Cars", "Compare 2 cars", Chk},
             {"mnuVsP1", "vs P1", Chk},
             {"mnuShowSpeed", "Show Speed", Chk},
             {"mnuHideBorders", "Hide Borders", Chk},
             {"mnuDisplayTypeSummary", "Summary Format", Chk},
             {"mnuSections", "Sections", Grp},
             {"mnuUnstickCars", "Unstick Cars", Act, "Ctrl+U"},
             {"mnuShowOverTake", "Show OverTake", Chk, "", true},
             {"mnuValidateTrackmap", "Validate Trackmap", Act},
             {"mnuDisplayWhenTrackCOLD", "Display When Track COLD", Chk, "", true, false},
             {"mnuGPS", "Draw GPS Cars", Chk, "Alt+G"},
         }},
        {"Save1", {{"mnuSaveBitmap", "Image", Act}, {"mnuSaveSettings", "Settings", Act}}},
        {"mnuDisplayType",
         {
             {"mnuDisplayTypeDefault", "Default", Rad, "Alt+Shift+D", true, true, "DisplayType"},
             {"mnuDisplayTypeVsBestLap", "Vs. Best Lap", Rad, "", false, true, "DisplayType"},
             {"mnuDisplayTypeVsBestSplits", "Vs. Best Splits", Rad, "", false, true, "DisplayType"},
             {"mnuDisplayTypeVsBestRollingLap", "Vs. Best Rolling Lap", Rad, "", false, true, "DisplayType"},
             {"mnuCompare2Laps", "Compare 2 Laps", Rad, "", false, true, "DisplayType"},
             {"mnuDisplayTypeTelemetry", "Telemetry", Rad, "Alt+Shift+T", false, true, "DisplayType"},
         }},
        {"mnuSetCars",
         {
             {"mnuSetCarColors", "Set Car Colors", Grp},
             {"mnuCarTransparency", "Transparency", Act},
             {"mnuSetCarFont", "Set Font", Act},
             {"N5", "-", Bar},
             {"mnuUseCustomColors", "Use Custom Colors", Chk, "", true},
             {"mnuFlashTeamCar", "Flash Team Car", Chk, "", true},
             {"mnuHighlightTeamCar", "Highlight Team Car", Chk, "", true},
             {"mnuHighlightTeamCars", "Highlight Follow Cars", Chk, "Alt+T"},
             {"mnuHighlightLeaders", "Highlight Leaders", Chk},
             {"mnuFlashLeaderUnderCaution", "Flash Leader Under Caution", Chk, "Alt+F"},
             {"mnuLeaderOnTrack", "Leader On Track", Chk, "Alt+L", true},
             {"mnuHighlightLeaderinPQ", "Highlight Leader in PQ", Chk},
             {"mnuUseClassColor", "Use Class Color", Chk, "", true},
             {"mnuSideBySide", "Side By Side", Chk, "Ctrl+S"},
             {"mnuFreeFlow", "Free Flow", Chk},
             {"mnuSpacing", "Spacing", Chk, "Ctrl+Alt+S"},
             {"mnuMinSpacing", "> Minimum Spacing", Act},
             {"mnuPostPitCar1", "Post Pit Car", Grp},
             {"mnuShowPaceCars", "Show Pace Cars", Chk, "", true},
             {"mnuHighlightSlowCars", "Highlight Slow Cars", Chk, "Alt+H", true},
             {"mnuSlowCarIgnoreClass", "- Ignore Class (Overall Lapped Car)", Chk},
             {"mnuBlueFlagEligible", "Blue Flag Eligible", Chk},
             {"mnuPassAround", "Pass Around Eligible", Chk},
             {"mnuHighlightYellowPitStop", "Highlight Yellow Pit Stop", Chk, "Alt+Y", true},
             {"mnuTelemetryLapDistance", "Telemetry Lap Distance", Chk},
             {"mnuTelemetryCarSpeed", "Telemetry Car Speed", Chk},
             {"mnuHighlightSlowCarsinSection", "Highlight Slow Cars in Section", Chk, "Ctrl+Alt+H", true},
             {"mnuTireType", "Tire Type", Chk, "", true},
             {"mnuPitEntryOrder", "Pit Entry Order", Chk},
             {"mnuQualifyingColors", "Qualifying Colors", Grp},
             {"mnuStintShapes", "Stint Shapes", Grp, "", false, false},
             {"mnuTelemetryDivider", "-", Bar},
             {"mnuTelemetryCar", "Car", Rad, "Alt+C", false, true, "Telemetry"},
             {"mnuTelemetrySpeed", "Speed", Rad, "Alt+S", false, true, "Telemetry"},
             {"mnuTelemetryGear", "Gear", Rad, "Alt+G", false, true, "Telemetry"},
             {"mnuTelemetryThrottle", "Throttle", Rad, "Alt+T", false, true, "Telemetry"},
             {"mnuTelemetryBrake", "Brake", Rad, "Alt+B", false, true, "Telemetry"},
             {"mnuGPSAllCars", "GPS All Cars", Chk, "Ctrl+Alt+G"},
             {"mnuGPSInPit", "GPS In Pit", Chk},
             {"mnuGPSCarSize", "GPS Car Size", Act},
             {"mnuGPSSpeedThreshold", "GPS Speed Threshold", Act},
         }},
        {"mnuSetCarColors",
         {
             {"mnuSetDefaultCar", "Default Color", Act},
             {"mnuSetTeam", "Team Color", Act},
             {"mnuSetSlowCar", "Slow Color", Act},
             {"mnuSetLeader", "Leader Color", Act},
             {"mnuSetPPS", "Post Pit Color", Act},
             {"mnuSetCustomCarColor", "Set Custom Car Color", Act},
             {"mnuResetCarColors", "Reset Car Colors", Act},
             {"mnuAlternateTireColor", "Alternate Tire Color", Act},
         }},
        {"mnuPostPitCar1",
         {
             {"mnuDisplayPostPitCar", "Display Post Pit Car", Chk, "", true},
             {"mnuPostPitSettings", "> Post Pit Settings", Act},
             {"mnuPostPitSize", "> Post Pit Size", Act},
         }},
        {"mnuQualifyingColors",
         {
             {"mnuFast6Colors", "Fast 6 Colors", Chk, "", true},
             {"mnusetOthersColor", "- set Others Color", Act},
             {"mnuSetTop6Color", "- set Top 6 Color", Act},
             {"mnusetBumpColor", "- set Bump Color", Act},
             {"mnuProjP1Color", "- set Projected P1 Color", Act},
         }},
        {"mnuStintShapes", {{"mnuEnableStintShapes", "Enable Stint Shapes", Chk}}},
        {"SetTrack1",
         {
             {"mnuAutoresize", "Auto resize", Chk, "", true},
             {"mnuTrackWidth", "Track Width", Act},
             {"mnuSetSF", "Set S/F", Act},
             {"mnuSmoothing", "Smoothing", Act},
             {"mnuMapFont", "Map Font", Act},
             {"mnuCustomLabelFont", "Custom Label Font", Act},
             {"mnuTrackTemperatureFont", "Track Temperature Font", Act},
             {"N4", "-", Bar},
             {"mnuLabels", "Labels", Grp},
             {"mnuBackground", "Background", Grp},
             {"mnuSetTrackColor", "Track Color", Act},
             {"mnuPitColor", "Pit Color", Act},
             {"mnuCautionColor", "Caution Color", Act},
             {"mnuSetLabelColor", "Label Color", Act},
             {"mnuTrackFlag", "Track Color=Flag", Chk},
             {"mnuTrackDataPoints", "Track Data Points", Chk},
             {"N6", "-", Bar},
             {"mnuSetAllDeltaColors", "Set All Delta Colors", Act},
             {"mnuDeltaR1", "Delta R1", Act},
             {"mnuDeltaR2", "Delta R2", Act},
             {"mnuDeltaR3", "Delta R3", Act},
             {"mnuDeltaR", "Delta R", Act},
             {"mnuDeltaG", "Delta G", Act},
         }},
        {"mnuLabels",
         {
             {"mnuAddCustom", "Add Custom", Act},
             {"mnuClearCustomLabels", "Clear Custom Labels", Act},
             {"N3", "-", Bar},
             {"mnuSectionLabels", "Sections", Chk, "", true},
             {"mnuTimeLineLabels", "Time Lines", Chk, "", true},
             {"mnuTrackTemperatures", "Track Temperatures", Chk, "", true},
             {"mnuTrapSpeeds", "Trap Speeds", Chk},
             {"mnuShowCustomLabels", "Custom Labels", Chk, "", true},
             {"N7", "-", Bar},
             {"mnuFlipTimelineLabels", "Flip Timeline Labels", Chk},
         }},
        {"mnuBackground",
         {
             {"mnuSetBackgroundColor", "Color", Act},
             {"mnuBackgroundImage", "Image", Act},
             {"mnuClearBackgroundImage", "Clear Image", Act},
         }},
        {"mnuTrackStatus",
         {
             {"mnuEnableTrackStatusFlag", "Enable", Chk},
             {"mnuFlagTransparency", "Tranparency", Act},
             {"mnuCenterTrackStatusFlag", "Center", Chk},
         }},
        {"mnuSections",
         {
             {"mnuStandardSections", "Standard", Rad, "", true, true, "Sections"},
             {"mnuIntermediateSections", "Intermediate", Rad, "", false, true, "Sections"},
             {"mnuCustomSections", "Custom", Rad, "", false, true, "Sections"},
         }},
    };
    QList<MapMenuItem> items;
    // Row by row, the block's parent is copied into each item. The values are passed by position,
    // so their order must match the fields of MapMenuItem.
    for (const Menu& menu : menus)
        for (const Row& row : menu.rows)
            items.append(MapMenuItem{QString::fromLatin1(row.name), QString::fromLatin1(row.caption), row.kind,
                                     QString::fromLatin1(row.shortcut), row.checked, row.visible,
                                     QString::fromLatin1(menu.parent), QString::fromLatin1(row.group)});
    return items;
}

} // namespace

// Returns the same list at every call, so references to it and pointers to its items may be kept.
const QList<MapMenuItem>& MapMenuItems()
{
    // Built at the first call; C++ guarantees that this happens once even with several threads.
    // Being const, the list never reallocates, which keeps the pointers from FindMapMenuItem
    // valid.
    static const QList<MapMenuItem> items = BuildItems();
    return items;
}

// A linear search for the exact, case-sensitive name. The pointer refers to the shared list and
// must not be deleted; an unknown or empty name gives null, so callers have to check the result.
const MapMenuItem* FindMapMenuItem(const QString& name)
{
    for (const MapMenuItem& item : MapMenuItems())
        if (item.Name == name)
            return &item;
    return nullptr;
}

// The rules only describe the changes; the caller applies them to its menu. No item appears in
// more than one rule, so the order in which they are applied does not matter.
const QList<MapMenuCreationRule>& MapMenuCreationRules()
{
    // The lambda runs once, at the first call, to fill the constant list.
    static const QList<MapMenuCreationRule> rules = [] {
        QList<MapMenuCreationRule> list;
        // Adds one rule per name, all with the same four flags in the order hide, disable,
        // uncheck, check. A set flag requests a change; a rule with neither uncheck nor check
        // leaves the check state as it is.
        const auto add = [&list](std::initializer_list<const char*> names, bool hide, bool disable, bool uncheck,
                                 bool check) {
            // The names are not compared with the menu table, so a misspelt one raises no error
            // here; it simply matches no item.
            for (const char* name : names)
                list.append({QString::fromLatin1(name), hide, disable, uncheck, check});
        };
        // Hidden only, so the check state survives: mnuDisplayWhenTrackCOLD stays checked as
        // designed, although the user cannot see it.
        add({"mnuTrackDataPoints", "mnuDisplayWhenTrackCOLD", "mnuBlueFlagEligible", "mnuGPSSpeedThreshold",
             "mnuGPSInPit", "mnuTrackTemperatureFont"},
            true, false, false, false);
        // Also disabled. mnuGPS and mnuGPSAllCars have shortcuts, and a disabled action in Qt does
        // not respond to its shortcut.
        add({"mnuTelemetryLapDistance", "mnuTelemetryCarSpeed", "mnuGPS", "mnuGPSCarSize", "mnuGPSAllCars"}, true, true,
            false, false);
        // The first three are designed checked, so hiding them alone would leave their features on
        // with no visible way to turn them off. mnuQualifyingColors is a sub-menu: hiding it takes
        // its items out of reach, but mnuFast6Colors inside it has no rule and keeps its designed
        // check.
        add({"mnuShowOverTake", "mnuTrackTemperatures", "mnuTireType", "mnuQualifyingColors"}, true, false, true,
            false);
        // Designed unchecked already, so the uncheck makes a difference only if the item was
        // checked before the rules are applied.
        add({"mnuPassAround"}, true, true, true, false);
        // The one rule that checks an item: auto resize is on at creation, and with the item
        // hidden the menu offers no way to switch it off.
        add({"mnuAutoresize"}, true, false, false, true);
        return list;
    }();
    return rules;
}
