#include "app/mainmenus.h"

// The main window's menu items. Check items carry their check state before any settings are read;
// items marked hidden or disabled are the ones start-up hides or disables (the settings may still
// hold their check state). Items without a handler yet are placed here so that their saved states
// round-trip and the parts that own them find them by name.

namespace {

using K = MenuItemEntry;

// Radio groups.
constexpr int kRaceKind = 1;
constexpr int kLayoutTemplate = 2;
constexpr int kLapTimeRemaining = 3;
constexpr int kLiveDelta = 4;
constexpr int kFastestSplitsReference = 5;
constexpr int kTelemetryAlignment = 6;
constexpr int kTelemetrySortOrder = 7;

MenuItemEntry Menu(const char* parent, const char* name, const char* caption, bool visible = true)
{
    return {K::SubMenu, parent, name, caption, "", false, 0, visible, true};
}
MenuItemEntry Item(const char* menu, const char* name, const char* caption, const char* shortcut = "",
                  bool visible = true, bool enabled = true)
{
    return {K::Command, menu, name, caption, shortcut, false, 0, visible, enabled};
}
MenuItemEntry Check(const char* menu, const char* name, const char* caption, bool checked, int radio = 0,
                   bool visible = true, bool enabled = true, const char* shortcut = "")
{
    return {K::Check, menu, name, caption, shortcut, checked, radio, visible, enabled};
}
MenuItemEntry Separator(const char* menu)
{
    return {K::Separator, menu, "", "", "", false, 0, true, true};
}
MenuItemEntry AlsoIn(const char* menu, const char* name)
{
    return {K::AlsoIn, menu, name, "", "", false, 0, true, true};
}

QList<MenuItemEntry> BuildTable()
{
    return {
        // --- Menu bar
        Menu("", "mnuFile", "&File"),
        Menu("", "mnuReplay", "&Replay"),
        Menu("", "mnuOptions", "&Options"),
        Menu("", "mnuLayout", "&Layout"),
        Menu("", "mnuTelemetryMenu", "&Telemetry", false),
        Menu("", "mnuPopUps", "&PopUps"),
        Menu("", "mnuWindows", "&Windows"),
        Menu("", "mnuHelp", "&Help"),
        Check("", "mnuDisableDocking", "Docking Locked", true),
        Item("", "mnuMinimize", "Minimize"),
        Item("", "mnuMain", "Main", "Home", false),

        // --- File
        Menu("mnuFile", "mnuNew", "New"),
        Check("mnuFile", "mnuConnecttoTimingScoring", "Connect T&&S", false, 0, true, true, "Shift+F10"),
        Check("mnuFile", "mnuRelayServer", "Relay Server (9000)", false),
        Check("mnuFile", "mnuVexaWebSocket", "Vexa WebSocket", false),
        Separator("mnuFile"),
        Item("mnuFile", "mnuLoadSettings", "Load Settings"),
        Item("mnuFile", "mnuUploadLogfile", "Upload Logfile", "Ctrl+U", false, false),
        Check("mnuFile", "mnuAccLoop", "AccLoop", false, 0, false, false),
        Item("mnuFile", "mnuPelkanBridge", "Pelkan Bridge", "", false, false),
        Separator("mnuFile"),
        Item("mnuFile", "mnuExit", "Exit"),

        // --- Replay (the replay commands join these)
        Check("mnuReplay", "mnuIgnoreNewSessionPrompt", "Ignore New Session Prompt", false),
        Check("mnuReplay", "mnuDisableDB", "Disable DB", false),

        // --- Options
        Check("mnuOptions", "mnuShowMinutes", "m:ss.nnn", true),
        Check("mnuOptions", "mnuShadeRows", "Shade Rows", true),
        Check("mnuOptions", "mnuCarColorRows", "Car Color Rows", false),
        Check("mnuOptions", "mnuGridborders", "Grid borders", true),
        Check("mnuOptions", "mnuUseAlternateSectionNames", "Use Alternate Section Names", false),
        Check("mnuOptions", "mnuDeltaPercentage", "Delta %", false),
        Check("mnuOptions", "mnuSectionRankByPercent", "Section Rank By %", false),
        Check("mnuOptions", "mnuExcludeOtherClasses", "Exclude Other Classes", true),
        Check("mnuOptions", "mnuMetric", "Metric (L, Km)", false),
        Separator("mnuOptions"),
        Check("mnuOptions", "mnuTimeDistanceRace", "Time/Distance Race", true, kRaceKind),
        Check("mnuOptions", "mnuDistanceRace", "Distance Race", false, kRaceKind),
        Check("mnuOptions", "mnuTimedRace", "Timed Race", false, kRaceKind),
        Separator("mnuOptions"),
        Check("mnuOptions", "mnuUseIndividualMaxLaps", "Use Individual MaxLaps", false),
        Check("mnuOptions", "mnuCombineQ", "Combine Q Sessions", false),
        Check("mnuOptions", "mnuCalculateQRollingLapAverage", "Calculate Q Rolling Lap Average", false, 0, false,
              false),
        Check("mnuOptions", "mnuTowFilter", "Tow Filter", false),
        Check("mnuOptions", "mnuHideInactive", "Hide Inactive", false),
        Check("mnuOptions", "mnuUpdateLineChart", "Update LineChart", false),
        Check("mnuOptions", "mnuIgnoreXElapsedTIme", "Ignore $X ElapsedTime", false),
        Check("mnuOptions", "mnuMergePitLane", "Merge Pit Lane", false, 0, false, false),
        Check("mnuOptions", "mnuUseSystemClock", "Use System Clock", false),
        Check("mnuOptions", "mnuSortScoreboard", "Sort Scoreboard", false),
        Check("mnuOptions", "mnuLiveGapOnTrack", "LiveGapOnTrack", false),
        Check("mnuOptions", "mnuBasicCSV", "Basic CSV", false),
        Check("mnuOptions", "mnuAutoSaveCSV", "AutoSave CSV", false),
        Check("mnuOptions", "mnuValidateTimelines", "Validate Timelines", false),
        Check("mnuOptions", "mnuResetFlagTimesonFirstFlag", "Reset Flag Times on First Flag", false, 0, false, false),
        Check("mnuOptions", "mnuMonitorDataFeed", "Monitor Data Feed", false, 0, false, false),
        Check("mnuOptions", "mnuUpdateElapsedTime", "Update ElapsedTime", false, 0, false, false),
        {K::SubMenu, "mnuOptions", "mnuTrackStatus", "Track Status", "", false, 0, false, false},
        Item("mnuTrackStatus", "mnuFlagGREEN", "GREEN"),
        Item("mnuTrackStatus", "mnuFlagYELLOW", "YELLOW"),
        Separator("mnuOptions"),
        Check("mnuOptions", "mnuHideFastestSplits", "Hide Fastest Splits", false),
        Check("mnuOptions", "mnuHideTeamCar", "Hide Team Car", false),
        Check("mnuOptions", "mnuHideDeltaRank", "Hide Delta Rank", false),
        Check("mnuOptions", "mnuHideLiveTeam", "Hide Team Live", false),
        Separator("mnuOptions"),
        Item("mnuOptions", "mnuSetTeamCar", "Set Team Car(s)"),
        Item("mnuOptions", "mnuSetFuelEconomy", "Set Fuel Economy"),
        Item("mnuOptions", "mnuOverRideAverageLaptime", "OverRide Average Laptime"),

        // --- Layout
        Item("mnuLayout", "mnuLoadTemplate", "Load"),
        Item("mnuLayout", "mnuSaveTemplate", "Save"),
        Separator("mnuLayout"),
        Check("mnuLayout", "mnuAutoTemplate", "Auto", true),
        Check("mnuLayout", "mnuPracticeOval", "Practice Oval", false, kLayoutTemplate),
        Check("mnuLayout", "mnuQualifyingOval", "Qualifying Oval", false, kLayoutTemplate),
        Check("mnuLayout", "mnuRaceOval", "Race Oval", false, kLayoutTemplate),
        Check("mnuLayout", "mnuPracticeRoad", "Practice Road", false, kLayoutTemplate),
        Check("mnuLayout", "mnuQualifyingRoad", "Qualifying Road", false, kLayoutTemplate),
        Check("mnuLayout", "mnuRaceRoad", "Race Road", false, kLayoutTemplate),
        Separator("mnuLayout"),
        Check("mnuLayout", "mnuHideAnnouncements", "Hide Announcements", false),
        Check("mnuLayout", "mnuDarkTheme", "Dark Theme", false),

        // --- Telemetry (hidden at start-up)
        Item("mnuTelemetryMenu", "mnuTelemetryPopup", "Add Display", "", false),
        Item("mnuTelemetryMenu", "mnuTelemetryTable", "Table"),
        Item("mnuTelemetryMenu", "mnuTelemetryAllCars", "Include All Cars", "", false),
        Item("mnuTelemetryMenu", "mnuSetWindowSize", "Set Window Size", "", false),
        Menu("mnuTelemetryMenu", "mnuTelemetryAlignment", "Alignment", false),
        Check("mnuTelemetryAlignment", "mnuTelemetryTopLeft", "Top Left", false, kTelemetryAlignment, false),
        Check("mnuTelemetryAlignment", "mnuTelemetryTopRight", "Top Right", false, kTelemetryAlignment, false),
        Check("mnuTelemetryAlignment", "mnuTelemetryCenter", "Center", false, kTelemetryAlignment, false),
        Check("mnuTelemetryAlignment", "mnuTelemetryBottomLeft", "Bottom Left", false, kTelemetryAlignment, false),
        Check("mnuTelemetryAlignment", "mnuTelemetryBottomRight", "Bottom Right", false, kTelemetryAlignment, false),
        Menu("mnuTelemetryMenu", "mnuTelemetrySortOrder", "Sort Order", false),
        Check("mnuTelemetrySortOrder", "mnuTelemetryByCarNumber", "By Car Number", false, kTelemetrySortOrder, false),
        Check("mnuTelemetrySortOrder", "mnuTelemetryByTrackPosition", "By Track Position", false, kTelemetrySortOrder,
              false),
        Check("mnuTelemetrySortOrder", "mnuTelemetryByRank", "By Rank", false, kTelemetrySortOrder, false),
        Check("mnuTelemetryMenu", "mnuTelemetryGrouped", "Grouped", true),
        Check("mnuTelemetryMenu", "mnuLogTelemetry", "Log Telemetry", false, 0, false),
        Item("mnuTelemetryMenu", "mnuSetDecryptionKey", "Set Decryption Key", "", false),

        // --- PopUps
        Item("mnuPopUps", "mnuFastestSplits", "Best Splits", "F1"),
        Item("mnuPopUps", "mnuTrapSpeeds", "Trap Speeds", "F2"),
        Item("mnuPopUps", "mnuLapTimes", "Lap Times", "F3"),
        Item("mnuPopUps", "mnuFastestLaps", "Best Laps", "F4"),
        Item("mnuPopUps", "mnuScoreboard", "Scoreboard", "F7"),
        Item("mnuPopUps", "mnuLapChart", "Lap Chart", "F8"),
        Item("mnuPopUps", "mnuRunningOrder", "Running Order", "F9"),
        Separator("mnuPopUps"),
        Item("mnuPopUps", "mnuStintReport", "Stint Report", "Alt+F2"),
        Item("mnuPopUps", "mnuDriveTimes", "Drive Times", "Ctrl+F2"),
        Item("mnuPopUps", "mnuPitStopAnalysis", "Pit Stop Analysis", "Shift+F2"),
        Item("mnuPopUps", "mnuPitWindows", "Pit Windows", "Ctrl+Shift+F2"),
        Item("mnuPopUps", "mnuDriverPerformanceReport", "Driver Performance Report", "Ctrl+F4"),
        Item("mnuPopUps", "mnuFlagTimes", "Flag Times", "Ctrl+F3"),
        Item("mnuPopUps", "mnuLineAudit", "Line Audit", "Ctrl+F9"),
        Item("mnuPopUps", "mnuLineChart", "Line Chart β", "Shift+F9"),
        Item("mnuPopUps", "mnuPitLaneMonitor", "Pit Lane Monitor", "Alt+F9"),
        Item("mnuPopUps", "mnuLinearMap", "Linear Map β", "Ctrl+Alt+F9"),
        Separator("mnuPopUps"),
        Item("mnuPopUps", "mnuTimeCard", "Time Card"),
        Item("mnuPopUps", "mnuCompare2Laps", "Compare 2 Laps"),
        Separator("mnuPopUps"),
        Item("mnuPopUps", "mnuBestLapMap", "Best Lap Map", "Shift+F4"),
        Item("mnuPopUps", "mnuFastestSplitsMap", "Best Splits Map", "Shift+F1"),
        Item("mnuPopUps", "mnuBestRollingLapMap", "Best Rolling Lap Map", "Ctrl+Shift+F1"),
        Item("mnuPopUps", "mnuMapLegend", "Map Legend"),
        Separator("mnuPopUps"),
        Item("mnuPopUps", "mnuAddCustom", "Add Custom Popup", "Ctrl+Alt+C"),
        Item("mnuPopUps", "mnuAddGraph", "Add Graph", "Ctrl+Shift+F3"),
        Item("mnuPopUps", "mnuAddMap", "Add Map", "Ctrl+Alt+M"),
        Item("mnuPopUps", "mnuWindowManager", "Window Manager", "Alt+W"),
        Separator("mnuPopUps"),
        Item("mnuPopUps", "mnuUndockAll", "Undock All"),
        Item("mnuPopUps", "mnuCloseAllPopups", "Close All Popups"),
        Item("mnuPopUps", "mnuStartAudit", "Start Audit", "", false, false),
        Item("mnuPopUps", "mnuRestartAnalysis", "Restart Analysis", "", false, false),

        // --- Windows (the floating windows are listed when it opens)
        Item("mnuWindows", "mnuResetWindowLocations", "Reset"),

        // --- Help
        Item("mnuHelp", "mnuRecalculatePasses", "Recalculate Passes"),
        Item("mnuHelp", "mnuOpenAllPopups", "Open all popups", "", false),
        Check("mnuHelp", "mnuUseThread", "Use ProcessInputThread", false, 0, false, false),
        Check("mnuHelp", "mnuDisplayRenderTimes", "Display Render Times", false, 0, false),

        // --- Results grid popup
        Check("ppmSessionResults", "mnuFullName", "Full Name", true),
        Check("ppmSessionResults", "mnuSessionTime", "Session Time", false),
        Check("ppmSessionResults", "mnuResultsShowAsSpeed", "Show As Speed", false),
        Check("ppmSessionResults", "mnuSortByNTR", "Sort By Non-Tow Rank", false),
        Check("ppmSessionResults", "mnuSortbyQRank", "Sort by QRank", false),
        Check("ppmSessionResults", "mnuSortByQRankPlus", "Sort by QRank+", false, 0, false),
        Check("ppmSessionResults", "mnuIncludeTowCar", "Include Tow Car", false),
        Check("ppmSessionResults", "mnuHeatMap", "Heat Map", false),
        Check("ppmSessionResults", "mnuFlipwithTrackMap", "Flip with Track Map", false),
        Check("ppmSessionResults", "mnuSortColumnTitles", "Sort Column Titles", false),
        Item("ppmSessionResults", "mnuSetLapFactor", "Set Lap Factor"),
        Item("ppmSessionResults", "mnuRefresh", "Refresh"),
        Item("ppmSessionResults", "mnuRefreshAll", "Refresh All"),
        Menu("ppmSessionResults", "mnuClasses", "Classes"),
        Check("mnuClasses", "mnuAllClasses", "All", false),
        Check("mnuClasses", "mnuMyClass", "My Class", false),
        Menu("ppmSessionResults", "mnuLapTimeRemaining", "Lap Time Remaining"),
        Check("mnuLapTimeRemaining", "mnuLTR_AverageLap", "Average Lap", true, kLapTimeRemaining),
        Check("mnuLapTimeRemaining", "mnuLTR_BestLap", "Best Lap", false, kLapTimeRemaining),
        Check("mnuLapTimeRemaining", "mnuLTR_LastLap", "Last Lap", false, kLapTimeRemaining),
        Check("mnuLapTimeRemaining", "mnuLTR_P1AverageLap", "P1 Average Lap", false, kLapTimeRemaining),
        Check("mnuLapTimeRemaining", "mnuLTR_P1BestLap", "P1 Best Lap", false, kLapTimeRemaining),
        Check("mnuLapTimeRemaining", "mnuLTR_P1LastLap", "P1 Last Lap", false, kLapTimeRemaining),

        // --- Live sections popup
        Check("ppmLiveSections", "mnuSnTn", "Track Sections (Sn/Tn)", true),
        Check("ppmLiveSections", "mnuIn", "Intermediates (In)", false),
        Check("ppmLiveSections", "mnuLn", "Logical Sections (Ln)", false),
        Check("ppmLiveSections", "mnuPn", "Pit Sections (Pn/Pxx)", false),
        Check("ppmLiveSections", "mnuSpeedSections", "Speed Sections (SPn)", false),
        Check("ppmLiveSections", "mnuCustomSections", "Custom Sections", false),
        Check("ppmLiveSections", "mnuTelemetry", "Telemetry Fields", false, 0, false, false),
        Check("ppmLiveSections", "mnuBasicFieldsOnly", "Basic Fields Only", true),
        Separator("ppmLiveSections"),
        Check("ppmLiveSections", "mnuResetonNewSession", "Reset on NewSession", true),
        Check("ppmLiveSections", "mnuShowAllLiveSections", "Show All Cars", true),
        Check("ppmLiveSections", "mnuLiveSectionsExcludeOtherClasses", "Exclude Other Classes", true),
        Check("ppmLiveSections", "mnuAllAsSpeed", "Show as Speed", false),
        Check("ppmLiveSections", "mnuHideDeltas", "Hide Deltas", true),
        Check("ppmLiveSections", "mnuOnlyDeltas", "Only Deltas", false),
        Check("ppmLiveSections", "mnuClearSectionsonNewLap", "ClearSectionsOnNewLap", true),
        Check("ppmLiveSections", "mnuHideSections", "Hide Sections", false),
        Check("ppmLiveSections", "mnuLiveSectionsByTrackPosition", "Live Sections By Track Position", false),
        Check("ppmLiveSections", "mnuLiveSectionsbyProjRank", "Live Sections by ProjRank", false),
        Check("ppmLiveSections", "mnuUseProjTimeForP1", "± P1 = Proj - P1 Time", true),
        Check("ppmLiveSections", "mnuIncludeProjTimes", "P+ Include Proj. Times", true),
        Separator("ppmLiveSections"),
        Check("ppmLiveSections", "mnuVsBS", "Delta vs BestSplits", false, kLiveDelta),
        Check("ppmLiveSections", "mnuVsBL", "Delta vs Best Lap", true, kLiveDelta),
        Check("ppmLiveSections", "mnuVsP1", "Delta vs P1 Lap", false, kLiveDelta),
        Check("ppmLiveSections", "mnuVsCarBestSplits", "Delta vs Car BestSplits", false, kLiveDelta, false),
        Check("ppmLiveSections", "mnuvsCarBestLap", "Delta vs Car Best Lap", false, kLiveDelta, false),

        // --- Fastest-splits popup
        AlsoIn("ppmFastestSplits", "mnuHideFastestSplits"),
        AlsoIn("ppmFastestSplits", "mnuHideTeamCar"),
        AlsoIn("ppmFastestSplits", "mnuHideDeltaRank"),
        AlsoIn("ppmFastestSplits", "mnuHideLiveTeam"),
        Separator("ppmFastestSplits"),
        Check("ppmFastestSplits", "mnuvsOptimal", "vs Session Optimal", true, kFastestSplitsReference),
        Check("ppmFastestSplits", "mnuvsP1Optimal", "vs P1 Optimal", false, kFastestSplitsReference),
        Check("ppmFastestSplits", "mnuShowLoss", "% Loss", false),
        Check("ppmFastestSplits", "mnuFLTAsPercentage", "FLT %", false),

        // --- Announcement list popup
        Item("ppmAnnouncements", "mnuClearAnnouncements", "Clear"),
        Item("ppmAnnouncements", "mnuSaveAnnouncements", "Save Announcements"),
        Check("ppmAnnouncements", "mnuMonitorSteering", "Monitor Steering", false, 0, false, false),
    };
}

} // namespace

const QList<MenuItemEntry>& MainMenuTable()
{
    static const QList<MenuItemEntry> table = BuildTable();
    return table;
}

bool RadioGroupAllowsNone(int radioGroup)
{
    return radioGroup == kLayoutTemplate;
}
