#include "trackmap/mapmenu.h"

#include <vector>

namespace {

struct Row
{
    const char* name;
    const char* caption;
    MapItemKind kind;
    const char* shortcut = "";
    bool checked = false;
    bool visible = true;
    const char* group = "";
};

constexpr MapItemKind Cmd = MapItemKind::Command;
constexpr MapItemKind Chk = MapItemKind::Check;
constexpr MapItemKind Rad = MapItemKind::Radio;
constexpr MapItemKind Sub = MapItemKind::SubMenu;
constexpr MapItemKind Sep = MapItemKind::Separator;

struct Menu
{
    const char* parent;
    std::vector<Row> rows;
};

QList<MapMenuItem> BuildItems()
{
    const std::vector<Menu> menus = {
        {"",
         {
             {"mnuDockMap", "UnDock", Cmd},
             {"mnuStayOnTop", "StayOnTop", Chk, "", true},
             {"mnuCircleTrack", "Circle Track", Chk},
             {"mnuCounterClockwise", "Counter Clockwise", Chk},
             {"mnuLoadMap", "Load Map", Cmd},
             {"mnuShowLegend", "Legend", Cmd},
             {"Save1", "Save", Sub},
             {"mnuLoadLabels", "Load Labels", Cmd},
             {"mnuLoadSettings", "Load Settings", Cmd},
             {"mnuPrint", "Print", Cmd},
             {"mnuCopytoClipboard", "Copy to Clipboard", Cmd, "Ctrl+C"},
             {"mnuDisplayType", "Display Type", Sub},
             {"N2", "-", Sep},
             {"mnuSetCars", "Set Cars", Sub},
             {"SetTrack1", "Set Track", Sub},
             {"mnuTrackStatus", "Track Status", Sub},
             {"mnuRefreshInterval", "Refresh Interval", Cmd},
             {"mnuHighlightCar", "Highlight Car", Cmd},
             {"mnuCautionSpeed", "Set Caution Speed", Cmd},
             {"mnuTransparency", "Transparency", Cmd},
             {"N1", "-", Sep},
             {"mnuHideCar", "Hide Car", Cmd, "Ctrl+H"},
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
             {"mnuSections", "Sections", Sub},
             {"mnuUnstickCars", "Unstick Cars", Cmd, "Ctrl+U"},
             {"mnuShowOverTake", "Show OverTake", Chk, "", true},
             {"mnuValidateTrackmap", "Validate Trackmap", Cmd},
             {"mnuDisplayWhenTrackCOLD", "Display When Track COLD", Chk, "", true, false},
             {"mnuGPS", "Draw GPS Cars", Chk, "Alt+G"},
         }},
        {"Save1", {{"mnuSaveBitmap", "Image", Cmd}, {"mnuSaveSettings", "Settings", Cmd}}},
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
             {"mnuSetCarColors", "Set Car Colors", Sub},
             {"mnuCarTransparency", "Transparency", Cmd},
             {"mnuSetCarFont", "Set Font", Cmd},
             {"N5", "-", Sep},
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
             {"mnuMinSpacing", "> Minimum Spacing", Cmd},
             {"mnuPostPitCar1", "Post Pit Car", Sub},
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
             {"mnuQualifyingColors", "Qualifying Colors", Sub},
             {"mnuStintShapes", "Stint Shapes", Sub, "", false, false},
             {"mnuTelemetryDivider", "-", Sep},
             {"mnuTelemetryCar", "Car", Rad, "Alt+C", false, true, "Telemetry"},
             {"mnuTelemetrySpeed", "Speed", Rad, "Alt+S", false, true, "Telemetry"},
             {"mnuTelemetryGear", "Gear", Rad, "Alt+G", false, true, "Telemetry"},
             {"mnuTelemetryThrottle", "Throttle", Rad, "Alt+T", false, true, "Telemetry"},
             {"mnuTelemetryBrake", "Brake", Rad, "Alt+B", false, true, "Telemetry"},
             {"mnuGPSAllCars", "GPS All Cars", Chk, "Ctrl+Alt+G"},
             {"mnuGPSInPit", "GPS In Pit", Chk},
             {"mnuGPSCarSize", "GPS Car Size", Cmd},
             {"mnuGPSSpeedThreshold", "GPS Speed Threshold", Cmd},
         }},
        {"mnuSetCarColors",
         {
             {"mnuSetDefaultCar", "Default Color", Cmd},
             {"mnuSetTeam", "Team Color", Cmd},
             {"mnuSetSlowCar", "Slow Color", Cmd},
             {"mnuSetLeader", "Leader Color", Cmd},
             {"mnuSetPPS", "Post Pit Color", Cmd},
             {"mnuSetCustomCarColor", "Set Custom Car Color", Cmd},
             {"mnuResetCarColors", "Reset Car Colors", Cmd},
             {"mnuAlternateTireColor", "Alternate Tire Color", Cmd},
         }},
        {"mnuPostPitCar1",
         {
             {"mnuDisplayPostPitCar", "Display Post Pit Car", Chk, "", true},
             {"mnuPostPitSettings", "> Post Pit Settings", Cmd},
             {"mnuPostPitSize", "> Post Pit Size", Cmd},
         }},
        {"mnuQualifyingColors",
         {
             {"mnuFast6Colors", "Fast 6 Colors", Chk, "", true},
             {"mnusetOthersColor", "- set Others Color", Cmd},
             {"mnuSetTop6Color", "- set Top 6 Color", Cmd},
             {"mnusetBumpColor", "- set Bump Color", Cmd},
             {"mnuProjP1Color", "- set Projected P1 Color", Cmd},
         }},
        {"mnuStintShapes", {{"mnuEnableStintShapes", "Enable Stint Shapes", Chk}}},
        {"SetTrack1",
         {
             {"mnuAutoresize", "Auto resize", Chk, "", true},
             {"mnuTrackWidth", "Track Width", Cmd},
             {"mnuSetSF", "Set S/F", Cmd},
             {"mnuSmoothing", "Smoothing", Cmd},
             {"mnuMapFont", "Map Font", Cmd},
             {"mnuCustomLabelFont", "Custom Label Font", Cmd},
             {"mnuTrackTemperatureFont", "Track Temperature Font", Cmd},
             {"N4", "-", Sep},
             {"mnuLabels", "Labels", Sub},
             {"mnuBackground", "Background", Sub},
             {"mnuSetTrackColor", "Track Color", Cmd},
             {"mnuPitColor", "Pit Color", Cmd},
             {"mnuCautionColor", "Caution Color", Cmd},
             {"mnuSetLabelColor", "Label Color", Cmd},
             {"mnuTrackFlag", "Track Color=Flag", Chk},
             {"mnuTrackDataPoints", "Track Data Points", Chk},
             {"N6", "-", Sep},
             {"mnuSetAllDeltaColors", "Set All Delta Colors", Cmd},
             {"mnuDeltaR1", "Delta R1", Cmd},
             {"mnuDeltaR2", "Delta R2", Cmd},
             {"mnuDeltaR3", "Delta R3", Cmd},
             {"mnuDeltaR", "Delta R", Cmd},
             {"mnuDeltaG", "Delta G", Cmd},
         }},
        {"mnuLabels",
         {
             {"mnuAddCustom", "Add Custom", Cmd},
             {"mnuClearCustomLabels", "Clear Custom Labels", Cmd},
             {"N3", "-", Sep},
             {"mnuSectionLabels", "Sections", Chk, "", true},
             {"mnuTimeLineLabels", "Time Lines", Chk, "", true},
             {"mnuTrackTemperatures", "Track Temperatures", Chk, "", true},
             {"mnuTrapSpeeds", "Trap Speeds", Chk},
             {"mnuShowCustomLabels", "Custom Labels", Chk, "", true},
             {"N7", "-", Sep},
             {"mnuFlipTimelineLabels", "Flip Timeline Labels", Chk},
         }},
        {"mnuBackground",
         {
             {"mnuSetBackgroundColor", "Color", Cmd},
             {"mnuBackgroundImage", "Image", Cmd},
             {"mnuClearBackgroundImage", "Clear Image", Cmd},
         }},
        {"mnuTrackStatus",
         {
             {"mnuEnableTrackStatusFlag", "Enable", Chk},
             {"mnuFlagTransparency", "Tranparency", Cmd},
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
    for (const Menu& menu : menus)
        for (const Row& row : menu.rows)
            items.append(MapMenuItem{QString::fromLatin1(row.name), QString::fromLatin1(row.caption), row.kind,
                                     QString::fromLatin1(row.shortcut), row.checked, row.visible,
                                     QString::fromLatin1(menu.parent), QString::fromLatin1(row.group)});
    return items;
}

} // namespace

const QList<MapMenuItem>& MapMenuItems()
{
    static const QList<MapMenuItem> items = BuildItems();
    return items;
}

const MapMenuItem* FindMapMenuItem(const QString& name)
{
    for (const MapMenuItem& item : MapMenuItems())
        if (item.Name == name)
            return &item;
    return nullptr;
}

const QList<MapMenuCreationRule>& MapMenuCreationRules()
{
    static const QList<MapMenuCreationRule> rules = [] {
        QList<MapMenuCreationRule> list;
        const auto add = [&list](std::initializer_list<const char*> names, bool hide, bool disable, bool uncheck,
                                 bool check) {
            for (const char* name : names)
                list.append({QString::fromLatin1(name), hide, disable, uncheck, check});
        };
        add({"mnuTrackDataPoints", "mnuDisplayWhenTrackCOLD", "mnuBlueFlagEligible", "mnuGPSSpeedThreshold",
             "mnuGPSInPit", "mnuTrackTemperatureFont"},
            true, false, false, false);
        add({"mnuTelemetryLapDistance", "mnuTelemetryCarSpeed", "mnuGPS", "mnuGPSCarSize", "mnuGPSAllCars"}, true, true,
            false, false);
        add({"mnuShowOverTake", "mnuTrackTemperatures", "mnuTireType", "mnuQualifyingColors"}, true, false, true,
            false);
        add({"mnuPassAround"}, true, true, true, false);
        add({"mnuAutoresize"}, true, false, false, true);
        return list;
    }();
    return rules;
}
