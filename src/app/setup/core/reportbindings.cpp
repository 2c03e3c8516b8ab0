/*
 * Describes the report pages and their boxes, lists and number fields as constant tables, and
 * translates between menu item captions and the entries of the class, rating and section lists.
 * Each row of the page, box, list and edit tables names its page, while hints are found by control
 * name alone. Captions go one way through ReportListText into the entries that MergeReportList
 * maintains, and ReportCaptionMatches leads from an entry back to its menu item. The only data
 * changed here is the entry list a caller passes to MergeReportList.
 */
#include "app/setup/core/reportbindings.h"

#include <algorithm>
#include <cstring>

namespace {

using RP = ReportPage;
using RK = ReportBoxKind;

// ReportPageOf uses the page's numeric value as an index into this table, so the rows must stand
// in the order of the ReportPage enum without gaps. The two brace lists in a row run in parallel:
// the button at a position goes with the item at the same position. The open button has an empty
// item on each page, and F6 fills only the font position, so readers must accept empty names. Item
// names are kept per page because they differ: F1 has mnuCopytoClipboard, F3 mnuCopyToClipboard,
// and F9 uses mnuFont where the others use mnuSetFont.
const ReportPageInfo kReportPageRows[] = {
    {RP::F1,
     "tabF1",
     "F1 - Best Splits",
     "F1",
     "F1",
     "mnuFastestSplits",
     {"btnF1OpenWindow", "btnF1SaveCSV", "btnF1CopyToClipboard", "btnF1Print", "btnF1Font"},
     {"", "mnuSaveCSV", "mnuCopytoClipboard", "mnuPrint", "mnuSetFont"},
     true},
    {RP::F2,
     "tabF2",
     "F2 - Best Traps",
     "F2",
     "F2",
     "mnuTrapSpeeds",
     {"btnF2OpenWindow", "btnF2SaveCSV", "btnF2CopyToClipboard", "btnF2Print", "btnF2Font"},
     {"", "mnuSaveCSV", "mnuCopytoClipboard", "mnuPrint", "mnuSetFont"},
     true},
    {RP::F3,
     "tabF3",
     "F3 - Lap Times",
     "F3",
     "F3",
     "mnuLapTimes",
     {"btnF3OpenWindow", "btnF3SaveCSV", "btnF3CopyToClipboard", "btnF3Print", "btnF3Font"},
     {"", "mnuSaveCSV", "mnuCopyToClipboard", "mnuPrint", "mnuSetFont"},
     true},
    {RP::F4,
     "tabF4",
     "F4 - Best Laps",
     "F4",
     "F4",
     "mnuFastestLaps",
     {"btnF4OpenWindow", "btnF4SaveCSV", "btnF4CopyToClipboard", "btnF4Print", "btnF4Font"},
     {"", "mnuSaveCSV", "mnuCopytoClipboard", "mnuPrint", "mnuSetFont"},
     true},
    {RP::F6,
     "tabF6",
     "F6 - Timecards",
     "",
     "",
     "",
     {"", "", "", "", "btnF6Font"},
     {"", "", "", "", "mnuSetFont"},
     false},
    {RP::F8,
     "tabF8",
     "F8 - Lap Chart",
     "frmLapChart",
     "frmLapChart",
     "mnuLapChart",
     {"Button17", "Button18", "Button19", "Button20", "btnF8Font"},
     {"", "mnuSaveCSV", "mnuCopytoClipboard", "mnuPrint", "mnuSetFont"},
     false},
    // The running order's copy is its "Copy Data to Clipboard".
    {RP::F9,
     "tabF9",
     "F9 - Running Order",
     "frmRunningOrder",
     "frmRunningOrder",
     "mnuRunningOrder",
     {"Button21", "Button22", "Button23", "Button24", "btnF9Font"},
     {"", "mnuSaveCSV", "mnuCopyDatatoClipboard", "mnuPrint", "mnuFont"},
     false},
    {RP::VI2,
     "tabVI2",
     "VI2 - Pit Stop Report",
     "frmPitStopAnalysis",
     "frmPitStopAnalysis",
     "mnuPitStopAnalysis",
     {"btnVI2OpenWindow", "btnVI2SaveCSV", "btnVI2CopyToClipboard", "btnVI2Print", "btnVI2Font"},
     {"", "mnuSaveCSV", "mnuCopyToClipboard", "mnuPrint", "mnuSetFont"},
     true},
    {RP::DriverPerformance,
     "tabDriverPerformance",
     "Driver Performance",
     "frmDriverPerformance",
     "frmDriverPerformance",
     "mnuDriverPerformanceReport",
     {"btnDriverPerformanceOpenWindow", "btnDriverPerformanceSaveCSV", "btnDriverPerformanceCopyToClipboard",
      "btnDriverPerformancePrint", "btnDriverPerformanceFont"},
     {"", "mnuSaveCSV", "mnuCopyToClipboard", "mnuPrint", "mnuSetFont"},
     false},
    {RP::Stints,
     "tabStints",
     "Stints",
     "frmDriveTimesReport",
     "frmStintReport",
     "mnuStintReport",
     {"btnStintsOpenWindow", "btnStintsSaveCSV", "btnStintsCopyToClipboard", "btnStintsPrint", "btnStintsFont"},
     {"", "mnuSaveCSV", "mnuCopyToClipboard", "mnuPrint", "mnuSetFont"},
     false},
};

// An item name has meaning only together with its page: mnuShowAll occurs on seven pages, and the
// driver item is mnuShowbyDrivers on F1 but mnuShowByDrivers on F2 and F4. Control names, by
// contrast, must be unique over the whole table, since ReportHint gets no page. Rows that name no
// kind take the default of ReportBox. The card kinds occur on F6 alone, where each row has one of
// them; ClickThrough marks three F1 rows, MainCopyApply the F4 tow filter, and CopyApplyNoSender
// two Stints rows. F8 has no box here, and no list or number field below.
const ReportBox kReportBoxRows[] = {
    // F1
    {RP::F1, "ckF1HideSectionRank", "Hide Section Rank", "mnuHideSectionRank"},
    {RP::F1, "ckF1HideDeltas", "Hide Deltas", "mnuHideDeltas"},
    {RP::F1, "ckF1HideSectionTimes", "Hide Section Times", "mnuHideSectionTimes"},
    {RP::F1, "ckF1ShowAllCompetitors", "Show All Competitors", "mnuShowAll"},
    {RP::F1, "ckF1CustomSections", "Custom Sections", "mnuCustomSections"},
    {RP::F1, "ckF1DefaultSections", "Default Sections", "mnuStandardSections"},
    {RP::F1, "ckF1vsP1", "Delta vs P1", "mnuVsP1", RK::ClickThrough, true, true},
    {RP::F1, "ckF1AverageTimes", "Average Times", "mnuAverageTimes", RK::ClickThrough, true, true},
    {RP::F1, "ckF1ShowAsSpeed", "Show As Speed", "mnuShowSpeed"},
    {RP::F1, "ckF1BestRollingLap", "Best Rolling Lap", "mnuBestRollingLap", RK::ClickThrough, true, true},
    {RP::F1, "ckF1CarColorRow", "Car Color Rows", "mnuCarColorRows"},
    {RP::F1, "ckF1ShowByDrivers", "Show By Drivers", "mnuShowbyDrivers"},
    {RP::F1, "ckF1ExcludeOtherClasses", "Exclude Other Classes", "mnuExcludeOtherClasses"},
    {RP::F1, "ckF1AllRatings", "Include All Ratings", "mnuAllRatings"},
    // F2
    {RP::F2, "ckF2ShowAllCompetitors", "Show All Competitors", "mnuShowAll"},
    {RP::F2, "ckF2CarColorRow", "Car Color Rows", "mnuCarColorRows"},
    {RP::F2, "ckF2ShowPitTraps", "Show Pit Traps", "mnuShowPitTraps"},
    {RP::F2, "ckF2ShowByDrivers", "Show By Drivers", "mnuShowByDrivers"},
    {RP::F2, "ckF2ExcludeOtherClasses", "Exclude Other Classes", "mnuExcludeOtherClasses"},
    {RP::F2, "ckF2AllRatings", "Include All Ratings", "mnuAllRatings"},
    // F3
    {RP::F3, "ckF3ShowAllCompetitors", "Show All Competitors", "mnuShowAll"},
    {RP::F3, "ckF3ShowAsSpeed", "Show As Speed", "mnuShowSpeed"},
    {RP::F3, "ckF3SortByLapTimes", "Sort By Lap Times", "mnuSortByLapTimes"},
    {RP::F3, "ckF3vsLaps", "vs Laps", "mnuVsLaps"},
    {RP::F3, "ckF3TOD", "Time Of Day", "mnuTOD"},
    {RP::F3, "ckF3ShowAverages", "Show Averages", "mnuShowAverages"},
    {RP::F3, "ckF3TowFilter", "Tow Filter", "mnuTowFilter"},
    {RP::F3, "ckF3HighlightTowLaps", "Highlight Tow Laps", "mnuHighlightTow"},
    {RP::F3, "ckF3StintAverages", "Stint Averages", "mnuStintAverages"},
    {RP::F3, "ckF3Snn", "1/100th (s.nn)", "mnusnn"},
    {RP::F3, "ckF3SectionAnalysis", "Section Analysis", "mnuSectionAnalysis"},
    // F4
    {RP::F4, "ckF4HideSectionRank", "Hide Section Rank", "mnuHideSectionRank"},
    {RP::F4, "ckF4HideDeltas", "Hide Deltas", "mnuHideDeltas"},
    {RP::F4, "ckF4HideSectionTimes", "Hide Section Times", "mnuHideSectionTimes"},
    {RP::F4, "ckF4ShowAllCompetitors", "Show All Competitors", "mnuShowAll"},
    {RP::F4, "ckF4CustomSections", "Custom Sections", "mnuCustomSections"},
    {RP::F4, "ckF4DefaultSections", "Default Sections", "mnuStandardSections"},
    {RP::F4, "ckF4ShowAsSpeed", "Show As Speed", "mnuShowSpeed"},
    {RP::F4, "ckF4DeltaVsBestSectionTime", "Delta vs Best Section Time", "mnuDeltavsBestSectionTime"},
    {RP::F4, "ckF4CarColorRows", "Car Color Rows", "mnuCarColorRows"},
    {RP::F4, "ckF4TowFilter", "Tow Filter", "mnuTowFilter", RK::MainCopyApply},
    {RP::F4, "ckF4ShowByDrivers", "Show By Drivers", "mnuShowByDrivers"},
    {RP::F4, "ckF4ExcludeOtherClasses", "Exclude Other Classes", "mnuExcludeOtherClasses"},
    {RP::F4, "ckF4AllRatings", "Include All Ratings", "mnuAllRatings"},
    // F6: the section families first
    {RP::F6, "ckF6TrackSections", "Track Sections (Sn/Tn)", "mnuTrackSections", RK::CardColumns},
    {RP::F6, "ckF6IntermediateSections", "Intermediates (In)", "mnuIntermediateSections", RK::CardColumns},
    {RP::F6, "ckF6LogicalSections", "Logical Sections (Ln)", "mnuLogicalSections", RK::CardColumns},
    {RP::F6, "ckF6PitSections", "Pit Sections (Pn/Pxx)", "mnuPitSections", RK::CardColumns},
    {RP::F6, "ckF6SpeedTraps", "Speed Traps", "mnuTrackTrapSections", RK::CardColumns},
    {RP::F6, "ckF6CustomSections", "Custom Sections", "mnuCustomSections", RK::CardColumns},
    {RP::F6, "ckF6Weather", "Weather data", "mnuWeather", RK::CardColumns},
    {RP::F6, "ckF6LiveUpdate", "Live Update", "mnuLiveUpdate", RK::CardTable},
    {RP::F6, "ckF6IncludeInvalidatedLaps", "Include Invalidated Laps", "mnuIncludeInvalid", RK::CardColumns},
    {RP::F6, "ckF6ExcludeTowLaps", "Exclude Tow Laps", "mnuExcludeTowLaps", RK::CardColumns},
    {RP::F6, "ckF6CarColorRows", "Car Color Rows", "mnuCarColorRows", RK::CardColumns, false},
    {RP::F6, "ckF6ShowAsSpeed", "Show As Speed", "mnuShowSpeed", RK::CardTable, false},
    // F9
    {RP::F9, "ckF9ShowDetails", "Show Details", "mnuShowDetails"},
    {RP::F9, "ckF9HighlightGap", "Highlight Gap", "mnuHighlightGap"},
    {RP::F9, "ckF9ShadedRows", "Shaded Rows", "mnuShadedRows"},
    // VI2
    {RP::VI2, "ckVI2ShowAllCompetitors", "Show All Competitors", "mnuShowAll"},
    {RP::VI2, "ckVI2CarColorRows", "Car Color Rows", "mnuCarColorRows"},
    {RP::VI2, "ckVI2TimeLostVsLeader", "Time Lost versus Leader", "mnuTimelostvsLeader"},
    {RP::VI2, "ckVI2LogicalSections", "Show All Logical Sections", "mnuShowLn"},
    {RP::VI2, "ckVI2PostPitLaptimes", "Show Post Pit Laptimes", "mnuShowPostPitLaptimes"},
    // Driver Performance
    {RP::DriverPerformance, "ckDriverPerformanceShowAllCompetitors", "Show All Competitors", "mnuShowAll"},
    {RP::DriverPerformance, "ckDriverPerformanceCarColorRows", "Car Color Rows", "mnuCarColorRows"},
    {RP::DriverPerformance, "ckDriverPerformanceExcludeOtherClasses", "Exclude Other Classes",
     "mnuExcludeOtherClasses"},
    {RP::DriverPerformance, "ckDriverPerformanceAllRatings", "Include All Ratings", "mnuAllRatings"},
    // Stints (the drive-times report's options)
    {RP::Stints, "ckStintShowAllCompetitors", "Show All Competitors", "mnuShowAll"},
    {RP::Stints, "ckStintsExcludeOtherClasses", "Exclude Other Classes", "mnuExcludeOtherClasses"},
    {RP::Stints, "ckStintReverse", "Reverse Stints", "mnuReverseStints", RK::CopyApplyNoSender},
    {RP::Stints, "ckStintCarColorRows", "Car Color Rows", "mnuCarColorRows"},
    {RP::Stints, "ckStintHidePrevious", "Hide Previous Stints", "mnuHidePreviousStints", RK::CopyApplyNoSender},
    {RP::Stints, "ckStintIncludeAllRatings", "Include All Ratings", "mnuAllRatings"},
};

using RL = ReportListKind;

// The kind and the empty text work together in the functions below. Each Ratings row has "Not
// Rated" for items with no caption, and ReportItemCaption turns exactly that text back into an
// empty caption. Classes rows use "N/A" on F1, F2 and F4 and an empty text elsewhere, so an item
// without a caption then gives an empty entry. Changing such a text changes what the user sees
// and, for ratings, also which entry leads back to the item without a caption.
const ReportList kReportListRows[] = {
    {RP::F1, "lstF1Classes", RL::Classes, "mnuClasses", false, "N/A", false, "Class not found."},
    {RP::F1, "lstF1DriverRatings", RL::Ratings, "mnuRatings", false, "Not Rated", false, ""},
    {RP::F2, "lstF2Classes", RL::Classes, "mnuClasses", false, "N/A", false, "Class not found."},
    {RP::F2, "lstF2DriverRatings", RL::Ratings, "mnuRatings", false, "Not Rated", false, ""},
    {RP::F3, "lstF3Sections", RL::Sections, "mnuSelectSection", false, "", false, "Section not found."},
    {RP::F3, "lstF3Classes", RL::Classes, "mnuClasses", false, "", false, "Class not found."},
    {RP::F4, "lstF4Classes", RL::Classes, "mnuClasses", false, "N/A", false, "Class not found."},
    {RP::F4, "lstF4DriverRatings", RL::Ratings, "mnuRatings", false, "Not Rated", false, ""},
    {RP::DriverPerformance, "lstDriverPerformanceClasses", RL::Classes, "mnuClasses", true, "", false,
     "Class not found."},
    {RP::DriverPerformance, "lstDriverPerformanceRatings", RL::Ratings, "mnuRatings", true, "Not Rated", false,
     "Rating not found."},
    {RP::Stints, "lstStintsClasses", RL::Classes, "mnuClasses", true, "", false, "Class not found."},
    {RP::Stints, "lstStintsRatings", RL::Ratings, "mnuRatings", true, "Not Rated", true, "Rating not found."},
};

// Each field is tied to its own ReportValue, so no two rows edit the same value. Only three pages
// have number fields: one on F3, two on Driver Performance and four on Stints.
const ReportEdit kReportEditRows[] = {
    {RP::F3, "edtF3LapsToAverage", "Laps To Average", ReportValue::F3LapsToAverage},
    {RP::DriverPerformance, "edtDriverPerformanceLapsToCompareA", "1st Laps To Compare", ReportValue::LapsToCompareA},
    {RP::DriverPerformance, "edtDriverPerformanceLapsToCompareB", "2nd Laps To Compare", ReportValue::LapsToCompareB},
    {RP::Stints, "edtStintsMaxTime", "Maximum Time", ReportValue::MaxTime},
    {RP::Stints, "edtStintsMinTime", "Minimum Time", ReportValue::MinTime},
    {RP::Stints, "edtStintsDriveWindow", "Drive Window", ReportValue::DriveTimeWindow},
    {RP::Stints, "edtStintsMaxInWindow", "Max in Window", ReportValue::DriveTimeMax},
};

// Pairs a control's name with its hint. There is no page field, so the name must identify the
// control across all report pages.
struct ReportHintRow
{
    const char* control;
    const char* text;
};

// Wordings shared by several pages are kept once, so an edit here changes the hint on each page
// that uses it. This one serves seven boxes, from F1 to Stints.
const char* const kCarColours = "Shade rows using specified Car colors";
const char* const kShowAll = "Show All Competitors even if a subset is selected.";
// The text refers to a class list "below" the box. Each page that uses it (F1, Driver Performance
// and Stints) has a Classes row in the list table, which is worth checking before giving it to
// another page.
const char* const kExclude = "Exclude other classes from the report. Overrides classes selected below.";
// The same holds here for the ratings list: the five pages that use this text all have a Ratings
// row.
const char* const kAllRatings = "Include All Driver Ratings in report. Overrides Ratings selected below.";
const char* const kSpeed = "Show section times as speed";

// Covers more than the boxes: number fields, some lists and two buttons that appear in no other
// table here (btnF6ApplyToAllTimeCards and btnVI2BaseLapTime) have rows as well. Not each box has
// one, for example ckF1ShowByDrivers, and ReportHint then returns null. A renamed control must be
// renamed here too, because a name that no longer matches loses its hint without any error. If a
// name stood here twice, only the first row would be used.
const ReportHintRow kReportHintRows[] = {
    {"ckF1HideSectionRank", "Hide Section Rank columns"},
    {"ckF1HideDeltas", "Hide Section Delta Columns"},
    {"ckF1HideSectionTimes", "Hide Section Time Columns"},
    {"ckF1ShowAllCompetitors", kShowAll},
    {"ckF1CustomSections", "Include Custom Sections"},
    {"ckF1DefaultSections", "Include default sections"},
    {"ckF1vsP1", "Calculate Theoretical Delta against P1 Theoretical instead of Session Optimal Lap."},
    {"ckF1AverageTimes",
     "Compare average best section times (top x section times) to filter out one-of section times."},
    {"ckF1ShowAsSpeed", kSpeed},
    {"ckF1BestRollingLap", "Compare Best Rolling Lap instead of Optimal Lap"},
    {"ckF1CarColorRow", kCarColours},
    {"ckF1ExcludeOtherClasses", kExclude},
    {"ckF1AllRatings", kAllRatings},
    {"ckF2CarColorRow", kCarColours},
    {"ckF2ShowAllCompetitors", kShowAll},
    {"ckF2ShowPitTraps", "Include Pit Lane Speed Traps"},
    {"ckF2AllRatings", kAllRatings},
    {"ckF3ShowAllCompetitors", kShowAll},
    {"ckF3ShowAsSpeed", kSpeed},
    {"ckF3SortByLapTimes", "Display results Sorted by  Lap times, overrides vs Laps and ElapsedTime order."},
    {"ckF3vsLaps", "Display Results sorted by Lap Number, overrides default ElapsedTime order"},
    {"ckF3TOD", "Display results referenced by Time Of Day (instead of ElapsedTime)"},
    {"ckF3ShowAverages", "Show Averages Summary Table "},
    {"ckF3TowFilter", "Filter out Tow Laps"},
    {"ckF3HighlightTowLaps", "Highlight Tow Laps with red text."},
    {"ckF3StintAverages", "Display Stint Average lap times instead of Pit Lap Time"},
    {"ckF3Snn", "Display laptimes to 1/100th of a second"},
    {"edtF3LapsToAverage", "# of laps to use to calculate the Average Lap Time. Default is all or 100% of laps. "
                           "Enter in either laps or % of laps."},
    {"ckF3SectionAnalysis", "Compare Section times instead of lap times. Select section to compare below."},
    {"ckF4HideSectionRank", "Hide Section Rank columns"},
    {"ckF4HideDeltas", "Hide Section Delta Columns"},
    {"ckF4HideSectionTimes", "Hide Section Time Columns"},
    {"ckF4ShowAllCompetitors", kShowAll},
    {"ckF4CustomSections", "Include Custom Sections"},
    {"ckF4DefaultSections", "Include default sections"},
    {"ckF4ShowAsSpeed", kSpeed},
    {"ckF4DeltaVsBestSectionTime", "Display Deltas versus best section times instead of P1 section times."},
    {"ckF4CarColorRows", kCarColours},
    {"ckF4TowFilter", "Exclude tow laps when calculating Best Laps."},
    {"ckF4AllRatings", kAllRatings},
    {"ckF6CarColorRows", kCarColours},
    {"ckF6ShowAsSpeed", kSpeed},
    {"ckF6LiveUpdate", "Update automatically after each lap"},
    {"ckF6IncludeInvalidatedLaps", "Include Invalidated Laps"},
    {"ckF6ExcludeTowLaps", "Exclude Tow Laps"},
    {"btnF6ApplyToAllTimeCards", "Apply settings to all Time Cards"},
    {"ckF9ShowDetails", "Show line crossing details "},
    {"ckF9HighlightGap", "Highlight when Gap between cars are less than the set amount"},
    {"ckF9ShadedRows", "Shade even/odd rows"},
    {"btnVI2BaseLapTime",
     "Set Base Laptime for calculating Time Lost (instead of versus leader or versus individual laps)"},
    {"ckVI2ShowAllCompetitors", kShowAll},
    {"ckVI2CarColorRows", kCarColours},
    {"ckVI2TimeLostVsLeader",
     "Calculate Time Lost vs Leader (In Lap+Out Lap - 2xLeader Laps) instead of vs Individual laps"},
    {"ckVI2LogicalSections", "Include all Logical Sections, not just standard Pit Stop sections"},
    {"ckVI2PostPitLaptimes", "Display Pit Pit Laptimes"},
    {"lstDriverPerformanceRatings", "Driver Ratings to include in the report."},
    {"ckDriverPerformanceExcludeOtherClasses", kExclude},
    {"ckDriverPerformanceShowAllCompetitors", kShowAll},
    {"ckDriverPerformanceCarColorRows", kCarColours},
    {"edtDriverPerformanceLapsToCompareB", "Number of top laps to average. Second set."},
    {"edtDriverPerformanceLapsToCompareA", "Number of top laps to average. First set."},
    {"ckDriverPerformanceAllRatings", kAllRatings},
    {"lstStintsRatings", "Select Driver Ratings to include in report"},
    {"ckStintsExcludeOtherClasses", kExclude},
    {"lstStintsClasses", "Select Classes to include in Report"},
    {"ckStintReverse", "Reverse display of stints to show latest stint first and the first stint last. Keeps more "
                       "current data towards the left of the table, making it easier to see the key data at once."},
    {"ckStintCarColorRows", kCarColours},
    {"ckStintHidePrevious",
     "Hide previous stints. Don't show non-current stint to reduce the amount of information displayed."},
    {"edtStintsMaxTime", "Maximum amount of time a driver can be in the car on track in the race (or session)."},
    {"edtStintsMinTime", "Minimum amount of time a driver must be on track in the car in the race (or session)."},
    {"edtStintsDriveWindow", "Sliding drive window time used to monitor the Maximum Time in any given block of time. "
                             "(ie. Maximum 3 hours in 4 Hour Drive Window.)"},
    {"edtStintsMaxInWindow", "Maximum amount of time allowed within the Drive Window (ie. 3 hours maximum in any 4 "
                             "hours)"},
    {"ckStintShowAllCompetitors", kShowAll},
    {"ckStintIncludeAllRatings", kAllRatings},
};

// A caption without its accelerator marks: "&&" is a plain "&", a single "&" goes.
QString WithoutAccelerators(const QString& caption)
{
    QString text;
    // The result is never longer than the caption, so this one reservation is enough.
    text.reserve(caption.size());
    for (qsizetype i = 0; i < caption.size(); ++i) {
        // Marks are taken from left to right, a pair before a single one: "&GT && LMP" becomes "GT
        // & LMP", and "&&&A" becomes "&A". The length test comes before the look at the next
        // character, so a lone mark at the end is dropped without reading past the text. For a
        // pair, the inner increment steps onto the second mark and the loop then passes it, so it
        // is not taken for the start of another pair.
        if (caption[i] == QLatin1Char('&')) {
            if (i + 1 < caption.size() && caption[i + 1] == QLatin1Char('&'))
                text += caption[++i];
            continue;
        }
        text += caption[i];
    }
    return text;
}

} // namespace

// This and the other table functions return a view of static data. It stays valid for the whole
// run, costs no copy and keeps the order of the rows.
std::span<const ReportPageInfo> ReportPages()
{
    return kReportPageRows;
}

// Direct lookup with no search and no range check: the argument must be one of the enum values
// that has a row in the page table.
const ReportPageInfo& ReportPageOf(ReportPage page)
{
    return kReportPageRows[static_cast<int>(page)];
}

std::span<const ReportBox> ReportBoxes()
{
    return kReportBoxRows;
}

std::span<const ReportList> ReportLists()
{
    return kReportListRows;
}

std::span<const ReportEdit> ReportEdits()
{
    return kReportEditRows;
}

// Recognises by exact, case-sensitive name the items for all ratings, all classes and the own
// class. MergeReportList does not make this test and turns each item it is given into an entry, so
// a caller that wants these three left out has to filter them beforehand.
bool IsFixedSubMenuItem(const QString& itemName)
{
    return itemName == QLatin1String("mnuAllRatings") || itemName == QLatin1String("mnuAllClasses") ||
           itemName == QLatin1String("mnuMyClass");
}

// Gives the text under which a menu item appears in the list. MergeReportList compares entries in
// this form, so the same caption with and without an accelerator mark leads to the same entry.
QString ReportListText(const ReportList& list, const QString& itemCaption)
{
    QString text = WithoutAccelerators(itemCaption);
    // Trimming has to come before the test for empty: with `trimmed` set, a caption of blanks
    // alone becomes the list's empty text, while without it the blanks stay and count as a
    // caption.
    if (list.trimmed)
        text = text.trimmed();
    if (text.isEmpty())
        return QString::fromLatin1(list.emptyText);
    return text;
}

// The way back from an entry to the caption its item has. Only the Ratings kind is translated:
// "Not Rated" gives an empty string, and "Gold" would stay "Gold". Entries of the other kinds are
// returned unchanged, whatever their empty text. The comparison is case-sensitive, which suits
// entries that ReportListText produced.
QString ReportItemCaption(const ReportList& list, const QString& entryText)
{
    if (list.kind == ReportListKind::Ratings && entryText == QLatin1String(list.emptyText))
        return QString();
    return entryText;
}

// Tests whether a menu item is the one an entry stands for. The item's caption gets the same
// clean-up as in ReportListText but is left empty when nothing remains, because the entry side is
// brought back to an empty caption as well. For a ratings list, an item captioned "" therefore
// matches the entry "Not Rated", while an item really captioned "Not Rated" does not.
bool ReportCaptionMatches(const ReportList& list, const QString& itemCaption, const QString& entryText)
{
    QString caption = WithoutAccelerators(itemCaption);
    // Only the caption is trimmed here. The entry is expected in its listed form, which
    // ReportListText has already trimmed for such a list.
    if (list.trimmed)
        caption = caption.trimmed();
    // Case is ignored, as in MergeReportList, so an entry still finds its item when the two differ
    // only in upper and lower case.
    return caption.compare(ReportItemCaption(list, entryText), Qt::CaseInsensitive) == 0;
}

// Brings the entries up to date with the current menu items without rebuilding the list. Nothing
// is removed or reordered: an entry with no matching item keeps its place and its check state, and
// new texts go to the end. With the entry "GT3" checked and the items "gt3" unchecked and "&LMP2"
// checked, the result is "GT3" unchecked followed by "LMP2" checked.
void MergeReportList(QList<ReportListEntry>& entries, const ReportList& list, const QList<ReportListEntry>& items)
{
    for (const ReportListEntry& item : items) {
        const QString text = ReportListText(list, item.text);
        // The search runs afresh for each item, so texts appended earlier in the same call are
        // found too, and two items with one text share a single entry. It also means that no
        // iterator is kept across an append, which may move the elements.
        auto entry = std::find_if(entries.begin(), entries.end(), [&text](const ReportListEntry& e) {
            return e.text.compare(text, Qt::CaseInsensitive) == 0;
        });
        if (entry == entries.end()) {
            // The cleaned text is stored, not the raw caption, so the next merge finds this entry
            // again.
            entries.append({text, item.checked});
            continue;
        }
        // Only the check state is taken over, and the entry keeps the spelling it was first added
        // with. When several items share a text, the last one decides.
        entry->checked = item.checked;
    }
}

// Looks for the control's exact name and stops at the first match. `control` must be a real
// string, since strcmp reads it. The returned text is a literal that the caller must not free.
const char* ReportHint(const char* control)
{
    for (const ReportHintRow& hint : kReportHintRows)
        if (std::strcmp(hint.control, control) == 0)
            return hint.text;
    // Null means that the control has no hint, which is an ordinary result and has to be checked
    // before the text is used.
    return nullptr;
}
