/*
 * Lists the rows that the main window's menu bar and popup menus are made from. Small helpers fill
 * in the rows, and the one for program options looks up the name, caption, default and radio group
 * on the option's side, so these are written down once. The rows are strung together in display
 * order, and each names the menu it belongs to by object name. The finished list is built on the
 * first request and shared by later callers, while the question whether a radio group may be empty
 * is passed on to the option set.
 */
#include "app/mainmenus.h"

#include "shared/optionset.h"

// The main window's menu items. The option items take their name, caption, check state before any
// settings are read and radio group from the program options (shared/optionset.h); other check
// items carry theirs here. Items marked hidden or disabled are the ones start-up hides or disables
// (the settings may still hold their check state). Items without a handler yet are placed here so
// that their saved states round-trip and the parts that own them find them by name.

namespace {

using K = MenuItemEntry;

using P = ProgramOption;

// Radio groups of check items that are not options (the options' groups are OptionGroup's).
constexpr int kTelemetryAlignment = OptionGroup::Last + 1;
// Counting on from OptionGroup::Last keeps both numbers clear of the options' groups as long as
// Last is the highest of them: with a Last of 7 they would be 8 and 9. Check items with equal
// numbers exclude each other, so a number used twice would join two unrelated groups into one. A
// further group made here takes Last + 3.
constexpr int kTelemetrySortOrder = OptionGroup::Last + 2;

// Makes the row of a menu or sub-menu. `name` is in turn what the rows inside it give as their
// menu, so "mnuTelemetrySortOrder" here has to match the first argument of the three sort-order
// rows. Only the visibility can be chosen and the row is enabled in any case, which is why Track
// Status, hidden and disabled at once, is written as a plain brace list in the table.
MenuItemEntry Menu(const char* parent, const char* name, const char* caption, bool visible = true)
{
    // The values go in by position, in the order in which MenuItemEntry declares its fields.
    // Several neighbours share a type, the four strings as well as the last two flags, so swapping
    // two such fields in the struct would still compile and quietly change what the rows mean. A
    // new field order has to be carried into the helpers with a brace list and into the Track
    // Status row.
    return {K::SubMenu, parent, name, caption, "", false, 0, visible, true};
}
// Makes the row of a plain command, unchecked and in no radio group. The shortcut stands before
// the two flags, so a hidden item without one has to pass an empty string first, as Pelkan Bridge
// does. The flags are independent: Main passes "Home" and false and ends up hidden but enabled,
// while Upload Logfile passes false twice and is both hidden and disabled.
MenuItemEntry Item(const char* menu, const char* name, const char* caption, const char* shortcut = "",
                   bool visible = true, bool enabled = true)
{
    return {K::Command, menu, name, caption, shortcut, false, 0, visible, enabled};
}
// Makes a check item's row from values given in full. The argument order differs from Item's: the
// check state is fourth and the shortcut comes last. A string literal converts to bool without an
// error, so a shortcut put in fourth place would compile, start the item checked and leave it
// without a shortcut. In the Top Left row, false, kTelemetryAlignment, false means unchecked, in
// the alignment group, hidden and, by default, enabled.
MenuItemEntry Check(const char* menu, const char* name, const char* caption, bool checked, int radio = 0,
                    bool visible = true, bool enabled = true, const char* shortcut = "")
{
    return {K::Check, menu, name, caption, shortcut, checked, radio, visible, enabled};
}
// Makes the check item of a program option. The caller chooses only the menu, the two flags and
// the shortcut, so the menu and the option agree on the object name under which the check state is
// saved. The third argument is a flag, so a shortcut put there would be read as true and be lost:
// ConnectTimingScoring therefore spells out true, true before "Shift+F10".
MenuItemEntry Opt(const char* menu, ProgramOption option, bool visible = true, bool enabled = true,
                  const char* shortcut = "")
{
    // The row keeps pointers to the option's name and caption, not copies of the text, and the
    // table lives until the program ends. The strings behind Info() have to last just as long;
    // text built on the fly there would leave the rows pointing at freed memory.
    const ProgramOptionInfo& info = OptionSet::Info(option);
    return Check(menu, info.itemName, info.caption, info.defaultChecked, info.radioGroup, visible, enabled, shortcut);
}
// Makes a dividing line in the given menu. It has no name, so it can be repeated freely, and its
// place follows only from where the row stands among the other rows of the same menu.
MenuItemEntry Separator(const char* menu)
{
    return {K::Separator, menu, "", "", "", false, 0, true, true};
}
// Shows an item that has a row of its own in a second menu too. Caption, shortcut and check state
// stay empty because they belong to the item's own row. The fastest-splits popup does this with
// four names that no other row spells out: they have to equal item names that Opt gets from the
// option set, and the compiler does not notice when one is renamed there.
MenuItemEntry AlsoIn(const char* menu, const char* name)
{
    return {K::AlsoIn, menu, name, "", "", false, 0, true, true};
}

// Returns the rows in the order they are to appear. Only the order within one menu counts, so a
// sub-menu's rows can stand in the middle of its parent's: GREEN and YELLOW go into
// mnuTrackStatus, and the separator after them carries on with mnuOptions. A sub-menu's own row
// comes before the rows inside it, and new rows should keep to that. The popup menus' names, such
// as ppmLiveSections, have no row of their own, and mnuNew has no rows inside it here.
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
        // Alt+W is the Window Manager's: the Windows menu opens with Alt+I.
        Menu("", "mnuWindows", "W&indows"),
        Menu("", "mnuHelp", "&Help"),
        Opt("", P::DisableDocking),
        Item("", "mnuMinimize", "Minimize"),
        Item("", "mnuMain", "Main", "Home", false),

        // --- File
        Menu("mnuFile", "mnuNew", "New"),
        Opt("mnuFile", P::ConnectTimingScoring, true, true, "Shift+F10"),
        Check("mnuFile", "mnuRelayServer", "Relay Server (9000)", false),
        Opt("mnuFile", P::VexaWebSocket),
        Separator("mnuFile"),
        Item("mnuFile", "mnuSaveStream", "Save Session", "Ctrl+S"),
        Item("mnuFile", "mnuLoadStream", "Load Session", "Ctrl+L"),
        Item("mnuFile", "mnuGetSession", "Get Session", "Ctrl+G"),
        Separator("mnuFile"),
        Item("mnuFile", "mnuLoadSettings", "Load Settings"),
        Item("mnuFile", "mnuCopyDatabase", "Copy Database"),
        Item("mnuFile", "mnuRestoreSession", "Restore Session", "Ctrl+R"),
        Item("mnuFile", "mnuGetEntryList", "Get Entry List"),
        Item("mnuFile", "mnuSaveEntryList", "Save Entry List"),
        Item("mnuFile", "mnuSaveCSV", "Save CSV"),
        Item("mnuFile", "mnuUploadLogfile", "Upload Logfile", "Ctrl+U", false, false),
        Opt("mnuFile", P::AccLoop, false, false),
        Item("mnuFile", "mnuPelkanBridge", "Pelkan Bridge", "", false, false),
        Item("mnuFile", "mnuDurmoV2", "Durmo V2", "", false, false),
        Separator("mnuFile"),
        Item("mnuFile", "mnuConfig", "Configuration", "Alt+C"),
        Item("mnuFile", "mnuTrackEditor", "Track Editor", "Ctrl+T"),
        Item("mnuFile", "mnuImport", "Import", "Ctrl+I"),
        Item("mnuFile", "mnuExcelExport", "Export to Excel", "Ctrl+E"),
        Item("mnuFile", "mnuQuickPrint", "Quick Print", "Ctrl+P"),
        Item("mnuFile", "mnuPrintSetup", "Print Setup"),
        Separator("mnuFile"),
        Item("mnuFile", "mnuReset", "Reset"),
        Item("mnuFile", "mnuUnstickCars", "Unstick Cars", "Ctrl+Shift+F5"),
        Item("mnuFile", "mnuCreateTimeCardtable", "Create TimeCard table"),
        Separator("mnuFile"),
        Item("mnuFile", "mnuExit", "Exit"),

        // --- Replay (the replay commands join these)
        Opt("mnuReplay", P::IgnoreNewSessionPrompt),
        Opt("mnuReplay", P::DisableDB),

        // --- Options
        Opt("mnuOptions", P::ShowMinutes),
        Opt("mnuOptions", P::ShadeRows),
        Opt("mnuOptions", P::CarColorRows),
        Opt("mnuOptions", P::GridBorders),
        Opt("mnuOptions", P::UseAlternateSectionNames),
        Opt("mnuOptions", P::DeltaPercentage),
        Opt("mnuOptions", P::SectionRankByPercent),
        Opt("mnuOptions", P::ExcludeOtherClasses),
        Opt("mnuOptions", P::Metric),
        Separator("mnuOptions"),
        Opt("mnuOptions", P::TimeDistanceRace),
        Opt("mnuOptions", P::DistanceRace),
        Opt("mnuOptions", P::TimedRace),
        Separator("mnuOptions"),
        Opt("mnuOptions", P::UseIndividualMaxLaps),
        Opt("mnuOptions", P::CombineQ),
        Opt("mnuOptions", P::CalculateQRollingLapAverage, false, false),
        Opt("mnuOptions", P::TowFilter),
        Opt("mnuOptions", P::HideInactive),
        Opt("mnuOptions", P::UpdateLineChart),
        Opt("mnuOptions", P::IgnoreXElapsedTime),
        Opt("mnuOptions", P::MergePitLane, false, false),
        Opt("mnuOptions", P::UseSystemClock),
        Opt("mnuOptions", P::SortScoreboard),
        Opt("mnuOptions", P::LiveGapOnTrack),
        Opt("mnuOptions", P::BasicCSV),
        Opt("mnuOptions", P::AutoSaveCSV),
        Opt("mnuOptions", P::ValidateTimelines),
        Opt("mnuOptions", P::ResetFlagTimesOnFirstFlag, false, false),
        Opt("mnuOptions", P::MonitorDataFeed, false, false),
        Check("mnuOptions", "mnuUpdateElapsedTime", "Update ElapsedTime", false, 0, false, false),
        {K::SubMenu, "mnuOptions", "mnuTrackStatus", "Track Status", "", false, 0, false, false},
        Item("mnuTrackStatus", "mnuFlagGREEN", "GREEN"),
        Item("mnuTrackStatus", "mnuFlagYELLOW", "YELLOW"),
        Separator("mnuOptions"),
        Opt("mnuOptions", P::HideFastestSplits),
        Opt("mnuOptions", P::HideTeamCar),
        Opt("mnuOptions", P::HideDeltaRank),
        Opt("mnuOptions", P::HideLiveTeam),
        Separator("mnuOptions"),
        Item("mnuOptions", "mnuSetTeamCar", "Set Team Car(s)"),
        Item("mnuOptions", "mnuSetFuelEconomy", "Set Fuel Economy"),
        Item("mnuOptions", "mnuOverRideAverageLaptime", "OverRide Average Laptime"),
        Item("mnuOptions", "mnuHideAllCars", "Hide All Cars"),

        // --- Layout
        Item("mnuLayout", "mnuLoadTemplate", "Load"),
        Item("mnuLayout", "mnuSaveTemplate", "Save"),
        Separator("mnuLayout"),
        Opt("mnuLayout", P::AutoTemplate),
        Opt("mnuLayout", P::PracticeOval),
        Opt("mnuLayout", P::QualifyingOval),
        Opt("mnuLayout", P::RaceOval),
        Opt("mnuLayout", P::PracticeRoad),
        Opt("mnuLayout", P::QualifyingRoad),
        Opt("mnuLayout", P::RaceRoad),
        Separator("mnuLayout"),
        Opt("mnuLayout", P::HideAnnouncements),
        Opt("mnuLayout", P::DarkTheme),
        Item("mnuLayout", "mnuResetFonts", "Reset Fonts"),
        Separator("mnuLayout"),
        Item("mnuLayout", "mnuExportSettings", "Export Settings"),
        Item("mnuLayout", "mnuImportSettings", "Import Settings"),

        // --- Telemetry (hidden at start-up)
        Item("mnuTelemetryMenu", "mnuTelemetryPopup", "Add Display", "", false),
        Item("mnuTelemetryMenu", "mnuTelemetryTable", "Table"),
        Item("mnuTelemetryMenu", "mnuLoadTelemetry", "Load Telemetry"),
        Item("mnuTelemetryMenu", "mnuSaveTelemetry", "Save Telemetry"),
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
        Opt("mnuTelemetryMenu", P::TelemetryGrouped),
        Opt("mnuTelemetryMenu", P::LogTelemetry, false),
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
        Item("mnuPopUps", "mnuLapGraph", "Lap Chart Graph", "Shift+F7"),
        Item("mnuPopUps", "mnuPostPitSettings", "Post Pit Settings", "Ctrl+Alt+P"),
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
        Item("mnuHelp", "mnuPackageAndSend", "Package and Send configuration and log files"),
        Item("mnuHelp", "mnuOpenAllPopups", "Open all popups", "", false),
        Item("mnuHelp", "mnuRenderColorList", "Render ColorList"),
        Item("mnuHelp", "mnuPopulateLapData", "Populate Lap Data"),
        Item("mnuHelp", "mnuFixMap", "Fix Map"),
        Item("mnuHelp", "est1", "Test"),
        Item("mnuHelp", "mnuCleanRegistry", "Clean Registry"),
        Separator("mnuHelp"),
        Item("mnuHelp", "mnuLaunchDocumentation", "Documentation"),
        Item("mnuHelp", "mnuLaunchLogfiles", "Replay Files"),
        Item("mnuHelp", "mnuLaunchMaps", "Maps"),
        Item("mnuHelp", "mnuLaunchWebSite", "Web Site"),
        Separator("mnuHelp"),
        Item("mnuHelp", "mnuAbout", "About"),
        Opt("mnuHelp", P::UseThread, false, false),
        Opt("mnuHelp", P::DisplayRenderTimes, false),

        // --- Results grid popup
        Opt("ppmSessionResults", P::FullName),
        Opt("ppmSessionResults", P::SessionTime),
        Opt("ppmSessionResults", P::ResultsShowAsSpeed),
        Opt("ppmSessionResults", P::SortByNTR),
        Opt("ppmSessionResults", P::SortByQRank),
        Opt("ppmSessionResults", P::SortByQRankPlus, false),
        Opt("ppmSessionResults", P::IncludeTowCar),
        Opt("ppmSessionResults", P::HeatMap),
        Opt("ppmSessionResults", P::FlipWithTrackMap),
        Opt("ppmSessionResults", P::SortColumnTitles),
        Item("ppmSessionResults", "mnuSetLapFactor", "Set Lap Factor"),
        Item("ppmSessionResults", "mnuRefresh", "Refresh"),
        Item("ppmSessionResults", "mnuRefreshAll", "Refresh All"),
        Item("ppmSessionResults", "AutoSizeResultsColumns1", "AutoSize Columns"),
        Item("ppmSessionResults", "mnuResultsFont", "Font"),
        // The grids' picture copies: each grid holds Ctrl+Shift+C for itself while it has the focus.
        Item("ppmSessionResults", "mnuCopyGraphicToClipboard", "Copy Graphic To Clipboard", "Ctrl+Shift+C"),
        Menu("ppmSessionResults", "mnuClasses", "Classes"),
        Check("mnuClasses", "mnuAllClasses", "All", false),
        Check("mnuClasses", "mnuMyClass", "My Class", false),
        Menu("ppmSessionResults", "mnuLapTimeRemaining", "Lap Time Remaining"),
        Opt("mnuLapTimeRemaining", P::LTRAverageLap),
        Opt("mnuLapTimeRemaining", P::LTRBestLap),
        Opt("mnuLapTimeRemaining", P::LTRLastLap),
        Opt("mnuLapTimeRemaining", P::LTRP1AverageLap),
        Opt("mnuLapTimeRemaining", P::LTRP1BestLap),
        Opt("mnuLapTimeRemaining", P::LTRP1LastLap),
        Separator("ppmSessionResults"),
        Item("ppmSessionResults", "mnuEditColumn", "Edit Column"),
        Item("ppmSessionResults", "mnuAddColumn", "Insert Column"),
        Item("ppmSessionResults", "mnuDeleteColumn", "Delete Column"),
        Separator("ppmSessionResults"),
        Item("ppmSessionResults", "mnuResultsSelectAll", "Select All"),
        Item("ppmSessionResults", "mnuResultsClearAll", "Clear All"),
        Item("ppmSessionResults", "mnuFindCar", "Find Car", "Ctrl+F"),
        Separator("ppmSessionResults"),
        Item("ppmSessionResults", "mnuCopyToClipboard", "Copy To Clipboard", "Ctrl+C"),
        Item("ppmSessionResults", "mnuCopytoClipboardCSV", "Copy to Clipboard (CSV)"),
        Item("ppmSessionResults", "mnuPrintResults", "Print"),

        // --- Live sections popup
        Opt("ppmLiveSections", P::TrackSections),
        Opt("ppmLiveSections", P::Intermediates),
        Opt("ppmLiveSections", P::LogicalSections),
        Opt("ppmLiveSections", P::PitSections),
        Opt("ppmLiveSections", P::SpeedSections),
        Opt("ppmLiveSections", P::CustomSections),
        Opt("ppmLiveSections", P::TelemetryFields, false, false),
        Opt("ppmLiveSections", P::BasicFieldsOnly),
        Separator("ppmLiveSections"),
        Item("ppmLiveSections", "mnuResetLiveSectionColumns", "Reset Columns"),
        Item("ppmLiveSections", "mnuResetSectionColumns", "Reset Section Columns"),
        Item("ppmLiveSections", "mnuShowColumnAsSpeed", "Show Column As Speed"),
        Item("ppmLiveSections", "mnuHideColumn", "Hide Column"),
        Item("ppmLiveSections", "mnuFreezeColumns", "Freeze Columns"),
        Item("ppmLiveSections", "mnuLiveSectionsFont", "Font"),
        Item("ppmLiveSections", "mnuCopyLiveSectionsToClipboard", "Copy to Clipboard", "Ctrl+C"),
        Item("ppmLiveSections", "mnuCopyLiveSectionsGraphicToClipboard", "Copy Graphic To Clipboard", "Ctrl+Shift+C"),
        Separator("ppmLiveSections"),
        Opt("ppmLiveSections", P::ResetOnNewSession),
        Opt("ppmLiveSections", P::ShowAllLiveSections),
        Opt("ppmLiveSections", P::LiveSectionsExcludeOtherClasses),
        Opt("ppmLiveSections", P::AllAsSpeed),
        Opt("ppmLiveSections", P::HideDeltas),
        Opt("ppmLiveSections", P::OnlyDeltas),
        Opt("ppmLiveSections", P::ClearSectionsOnNewLap),
        Opt("ppmLiveSections", P::HideSections),
        Opt("ppmLiveSections", P::LiveSectionsByTrackPosition),
        Opt("ppmLiveSections", P::LiveSectionsByProjRank),
        Opt("ppmLiveSections", P::UseProjTimeForP1),
        Opt("ppmLiveSections", P::IncludeProjTimes),
        Menu("ppmLiveSections", "mnuLiveSectionsClasses", "Classes"),
        Check("mnuLiveSectionsClasses", "mnuLiveSectionsAllClasses", "All", false),
        Check("mnuLiveSectionsClasses", "mnuLiveSectionsMyClass", "My Class", false),
        Item("ppmLiveSections", "mnuHideCompetitor", "Hide Competitor", "Ctrl+H"),
        Separator("ppmLiveSections"),
        Opt("ppmLiveSections", P::VsBestSplits),
        Opt("ppmLiveSections", P::VsBestLap),
        Opt("ppmLiveSections", P::VsP1),
        Opt("ppmLiveSections", P::VsCarBestSplits, false),
        Opt("ppmLiveSections", P::VsCarBestLap, false),

        // --- Fastest-splits popup
        AlsoIn("ppmFastestSplits", "mnuHideFastestSplits"),
        AlsoIn("ppmFastestSplits", "mnuHideTeamCar"),
        AlsoIn("ppmFastestSplits", "mnuHideDeltaRank"),
        AlsoIn("ppmFastestSplits", "mnuHideLiveTeam"),
        Separator("ppmFastestSplits"),
        Opt("ppmFastestSplits", P::VsOptimal),
        Opt("ppmFastestSplits", P::VsP1Optimal),
        Opt("ppmFastestSplits", P::ShowLoss),
        Opt("ppmFastestSplits", P::FLTAsPercentage),
        Separator("ppmFastestSplits"),
        Item("ppmFastestSplits", "mnuCopyFastestSplitsToClipboard", "Copy to Clipboard", "Ctrl+C"),
        Item("ppmFastestSplits", "mnuCopyFastestSplitsGraphicToClipboard", "Copy Graphic To Clipboard", "Ctrl+Shift+C"),

        // --- Announcement list popup
        Item("ppmAnnouncements", "mnuClearAnnouncements", "Clear"),
        Item("ppmAnnouncements", "mnuSaveAnnouncements", "Save Announcements"),
        Opt("ppmAnnouncements", P::MonitorSteering, false, false),
    };
}

} // namespace

// Gives callers a reference to one read-only list, which stays valid until static objects are
// destroyed at exit. They can keep the reference, or pointers to its rows, without making a copy.
const QList<MenuItemEntry>& MainMenuTable()
{
    // A local static is built when the first call reaches this line, and the language guards that
    // against two threads arriving at once. BuildTable asks the option set for its definitions, so
    // building this late avoids depending on the order in which static objects of different source
    // files are set up before main(). The definitions are looked up that one time; the rows do not
    // follow a later change of a default or group.
    static const QList<MenuItemEntry> table = BuildTable();
    return table;
}

// Passes the number on unchanged, whether it belongs to an option group or to a telemetry group. A
// caller going through the table's groups also arrives with OptionGroup::Last + 1 and + 2, so
// GroupAllowsNone has to cope with numbers above Last. None of the alignment and sort-order rows
// is checked by default, so those two groups start out with no item checked.
bool RadioGroupAllowsNone(int radioGroup)
{
    return OptionSet::GroupAllowsNone(radioGroup);
}
