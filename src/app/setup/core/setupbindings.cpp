/*
 * Holds the constant tables that tie the check boxes of three settings tabs to menu items by
 * object name, together with the tool tip texts, and answers lookups in them. A caller asks for
 * the rows of one tab and gets a view of the table, not a copy. Hints are kept apart from the rows
 * because edits, labels, buttons and radio groups have them too; a name not found here is passed
 * on to the lookup of the Reports tab. The radio helper works only from the values it is given.
 * Nothing here changes at run time, so calls may come in any order.
 */
#include "app/setup/core/setupbindings.h"

#include "app/setup/core/reportbindings.h"

#include <array>
#include <cstring>

namespace {

using M = MirrorKind;
using A = MirrorApply;

// A row with three fields takes the defaults of the struct: the item copies the box's state, the
// box is not inverted, and the apply handler gets the item itself. "ckMetric" therefore sets
// "mnuMetric" to the box's state and has the handler run with that item. "ckLockDocking" differs:
// its item is clicked, so the item's own handler does the work and the box is set from the item
// afterwards. Row order is the order on the tab, so moving a row moves its box.
const OptionBinding GeneralBindings[] = {
    {"ckMetric", "Metric", "mnuMetric"},
    {"ckGridBorders", "Grid Borders", "mnuGridborders"},
    {"ckShowMinutes", "m:ss.zzz", "mnuShowMinutes"},
    {"ckExcludeOtherClasses", "Exclude Other Classes", "mnuExcludeOtherClasses"},
    {"ckShadeRows", "Shade Rows", "mnuShadeRows"},
    {"ckUseAlias", "Alternate Section Names", "mnuUseAlternateSectionNames"},
    {"ckSectionRankByPercent", "Section Rank by %", "mnuSectionRankByPercent"},
    {"ckDeltaPercentage", "Delta %", "mnuDeltaPercentage"},
    {"ckLockDocking", "Lock Docking", "mnuDisableDocking", M::ClickThrough},
};

// Each row here relies on the defaults, so a click copies the box's state to the item and runs the
// apply handler with it. A box that has to turn its item over by a click needs the fourth field
// set, as "ckLockDocking" has in the table above.
const OptionBinding ResultsBindings[] = {
    {"ckFullName", "Full Name", "mnuFullName"},
    {"ckResultsShowAsSpeed", "Show As Speed", "mnuResultsShowAsSpeed"},
    {"ckSortByQRank", "Sort by QRank", "mnuSortbyQRank"},
    {"ckCarColorRows", "Car Color Row", "mnuCarColorRows"},
    {"ckIncludeTowCar", "Include Tow Car", "mnuIncludeTowCar"},
};

// The five section families of the live sections grid come first (the time cards' sub-tab has
// boxes of the same families).
const OptionBinding LiveSectionBindings[] = {
    {"ckTrackSections", "Track Sections (Sn/Tn)", "mnuSnTn"},
    {"ckIntermediateSections", "Intermediates (In)", "mnuIn"},
    {"ckLogicalSections", "Logical Sections (Ln)", "mnuLn"},
    {"ckPitSections", "Pit Sections (Pn/Pxx)", "mnuPn"},
    {"ckSpeedSections", "Speed Traps", "mnuSpeedSections"},
    {"ckCustomSections", "Custom Sections", "mnuCustomSections"},
    {"ckTelemetryFields", "Telemetry Fields", "mnuTelemetry"},
    {"ckBasicFieldsOnly", "Basic Fields Only", "mnuBasicFieldsOnly"},
    {"ckResetOnNewSession", "Reset on New Session", "mnuResetonNewSession"},
    {"ckLiveSectionShowAllCars", "Show All Cars", "mnuShowAllLiveSections"},
    {"ckLiveSectionShowAsSpeed", "Show As Speed", "mnuAllAsSpeed", M::ClickThrough},
    {"ckHideDeltas", "Hide Deltas", "mnuHideDeltas"},
    {"ckOnlyDeltas", "Only Deltas", "mnuOnlyDeltas"},
    {"ckClearSectionsOnNewLap", "Clear Sections on New Lap", "mnuClearSectionsonNewLap"},
    {"ckByTrackPosition", "Sort By Track Position", "mnuLiveSectionsByTrackPosition"},
    {"ckUseProjForP1", "± P1 = Proj - P1 Time", "mnuUseProjTimeForP1"},
    {"ckShowFastestSplits", "Fastest Splits Table", "mnuHideFastestSplits", M::CopyApply, true, A::ShowMinutes},
    {"ckShowTeamCurrentLap", "Team Current Lap Row", "mnuHideLiveTeam", M::CopyApply, true, A::LayOutSplits},
    {"ckShowDeltaRank", "Delta Rank", "mnuHideDeltaRank", M::CopyApply, true, A::LayOutSplits},
    {"ckShowTeamCar", "Team Car Comparisons", "mnuHideTeamCar", M::CopyApply, true, A::LayOutSplits},
};

// One tool tip, found by the object name of its control. Both members point to string literals,
// which live as long as the program, so a lookup can hand out the text pointer without copying or
// freeing anything.
struct Hint
{
    // Compared byte for byte, case included. Renaming a control without renaming it here leaves it
    // without its hint, and no error tells of it.
    const char* control;
    // Set in every row, so a null result from the lookup can only mean that no row matched, not
    // that a row lacks its text.
    const char* text;
};

// The hints as the users know them (spelling included).
const Hint Hints[] = {
    {"edtLogPath", "Where to save log or replay files. Used to replay sessions."},
    {"btnDeleteLogfiles", "Delete old logfiles"},
    {"edtDatabasePath", "Where to save database or session files (used to reload sessions)"},
    {"btnDeleteSessionFiles", "Delete old session files"},
    {"ckMetric", "Display distances and speeds in Metric (Km, kph) instead of Imperial units (mile, mph)"},
    {"ckGridBorders", "Draw lines to separate rows and columns in tables."},
    {"ckShowMinutes", "Display times in minutes and seconds (m:ss.zzz) instead of just seconds (s.zzz)."},
    {"ckExcludeOtherClasses", "Exclude other classes when calculating session best times. Reports use class leader "
                              "instead of overall leader for comparisons."},
    {"ckShadeRows", "Shade even/odd rows in tables. Set Shade Color for even rows."},
    {"ckUseAlias", "Use user defined section names in place of standard section names."},
    {"ckSectionRankByPercent",
     "Rank Section Time Delta by % instead of time lost. Applies to Fastest Splits Summary and Track Map Analysis "
     "color coding. Default Rank by time shows where you are losing the most time while Rank by % shows which "
     "sections you are most off the pace, irregardless of the time lost."},
    {"ckDeltaPercentage",
     "Display Deltas as % instead of time or speed. Setting used in F1 - Best Splits and F4 - Best Lap reports"},
    {"ckLockDocking", "Disable docking and undocking"},
    {"rdoTimeDistance", "Set the type of race, if it's a Timed race, Distance race, or whichever is shorter."},
    {"ckDoubleBuffered", "enable double buffered draw to improve appearance. Every window of this program is drawn "
                         "double-buffered: the box changes nothing."},
    {"edtHighlightCar", "Highlight comma delimited list of cars in reports. First car listed is the Team car, others "
                        "are highlighted in the reports using the Follow Cars Color."},
    {"edtRowsToShade", "Number of rows to group for shading."},
    {"edtLapsToAverage", "Laps to use to calculate the Average Laptime used for calculating Laps To Go"},
    {"edtMaxLapTime", "Used to filter out slow laps from average calculations. Laptimes above Max Laptime are "
                      "ignored for average laptime calculations."},
    {"edtTowThreshold", "Seconds behind previous car to use to classify if the lap was tow assisted."},
    {"edtReportDigits", "Precision to display in Reports"},
    {"btnApply", "Apply T&S Server IP and Port changes and reconnect to the data feed."},
    {"btnResetInput", "Apply T&S Server IP and Port changes and reconnect to the data feed."},
    {"edtAddress", "Apply to ADD, CTRL+DEL to delete"},
    {"edtPort", "Port number of Timing and Scoring data feed"},
    {"cbxLocalAddr", "Apply to ADD, CTRL+DEL to delete"},
    {"edtSessionFilter", "Only process data for the specified session. Clear to disable filter."},
    {"labTitleColor", "Double click to set table column title color"},
    {"labTeamColor",
     "Double click to set Team Color, used to highlight the first car in the Follow Cars list (aka Team Car)."},
    {"labHighlightColor", "Double click to set highlight color, used to highlight cars in the Follow  Cars list"},
    {"labLappedCarColor",
     "Double Click to set Lapped Car Color. Used to highlight Lap/Gap fields of lapped cars during a race."},
    {"labAnnouncements", "Double click to set Announcement Hightlight color. Announcement area changes to this color "
                         "when new announcements are received."},
    {"labShadeColor", "Double click to set Shade Color for even rows when Shade Rows optin is enabled. Odd numbered "
                      "rows use the background color."},
    {"labSessionBestColor",
     "Double click to set Session Best (P1) color, used to highlight times that are P1 or Better"},
    {"labPersonalBestColor",
     "Double click to set Personal Best color, used to highlight times that are personal best or better."},
    {"labSetBackgroundColor", "Double Click to set the Application background color"},
    {"labFlashColor", "Double Click to set the Flash Color, used to highlight team car that needs to pit"},
    {"labResultsFont", "Double Click to set the Results Font"},
    {"ckFullName", "Display First and Last Name instead of First Initial and Last Name."},
    {"ckResultsShowAsSpeed", "Show times as Speed for fields that don't have corresponding Speed columns, ie. Pace,  "
                             "Proj and Q Lap time/speeds"},
    {"ckSortByQRank", "Show competitors in Qualifying Rank order, overriding the default order. "},
    {"ckCarColorRows", "Use Defined Car Colors if available."},
    {"ckIncludeTowCar", "Include car providing Tow in TowFL and TowLL columns."},
    {"edtResultsDigits", "Precision to display times in Results table"},
    {"edtHoldTime", "Time in seconds to highlight a S/F crossing. Set to zero to disable."},
    {"edtTopLaps", "Average of top lap times"},
    {"labLiveSectionsFont", "Double Click to set Live Sections Font."},
    {"edtLiveSectionDigits", "Number of digits (Precision) to display in Live Sections table"},
    {"ckTrackSections", "Display Physical Track sections. Use Track Editor to view/edit section types."},
    {"ckIntermediateSections", "Display Intermediate track sections (grouped physical sections to reduce the number "
                               "of sections to analyze). Use Track Editor to view/edit section types."},
    {"ckLogicalSections", "Display Logical Sections. Use Track Editor to view/edit section types."},
    {"ckPitSections", "Display Pit Lane sections. Use Track Editor to view/edit section types."},
    {"ckSpeedSections", "Display Speed Traps. Use Track Editor to view/edit section types."},
    {"ckCustomSections", "Display user defined sections. Use Track Editor to add custom sections."},
    {"ckTelemetryFields", "Display Telemetry data fields"},
    {"ckBasicFieldsOnly", "Only display a subset of the Live Section columns."},
    {"ckResetOnNewSession",
     "Reset columns on new session. Automatically adjusts for any changes in track configuration between sessions."},
    {"ckLiveSectionShowAllCars", "Show All Competitors even if a subset is selected."},
    {"ckLiveSectionShowAsSpeed", "Show as speed instead of time."},
    {"ckHideDeltas", "Hide Section Delta columns"},
    {"ckOnlyDeltas", "Show only Delta times, hide section times."},
    {"ckClearSectionsOnNewLap", "Clear section times with each new lap instead of keeping old section times visible. "
                                "Current section times  underlined in blue if disabled."},
    {"ckByTrackPosition", "List competitors based on track position instead of rank."},
    {"ckUseProjForP1",
     "Calculate ± P1 using projected laptime instead of comparing time to line versus P1's best lap."},
    {"rdoDeltaCalculation", "Select type of Delta to display. Also applies to how live sections are highlighted, "
                            "compared to best laps or best splits."},
    {"rdoFastestSplits", "Define Best Splits to display, either the session's optimal lap or P1's optimal lap."},
    {"ckShowFastestSplits", "Display Fastest Splits summary table above Live Sections table."},
    {"ckShowTeamCurrentLap", "Display Team Car's current lap section deltas versus comparison lap."},
    {"ckShowDeltaRank", "Display Team Car's Optimal and Fast Lap delta and rank for each section."},
    {"ckShowTeamCar", "Display Team Car rows in Fastest Splits Summary Table."},
    {"edtPaceThreshold", "Seconds off pace to start highlighting"},
    {"edtBrakeThreshold", "Brake Threshold to determine brake is applied. Values below threshold are ignored."},
    {"edtThrottleThreshold",
     "Throttle Threshold to determine when the throttle is applied. Values below the threshold are ignored."},
    {"edtSteeringThreshold",
     "Threshold to determine when to consider a rapid change in steering as a 'Driving Moment'."},
};

} // namespace

// The returned span points into a static table, so it stays valid for the whole run and the caller
// must not try to change its rows. An array converts to a span together with its length, so a row
// added to a table reaches the caller with no count to update here.
std::span<const OptionBinding> OptionBindings(SetupTab tab)
{
    // There is no default branch: a tab added to the enum needs its own case, or it falls through
    // to the empty span below and shows no option boxes.
    switch (tab) {
    case SetupTab::General:
        return GeneralBindings;
    case SetupTab::Results:
        return ResultsBindings;
    // The last four rows of this table are inverted, because the box says "Show" while the item
    // says "Hide". With "mnuHideTeamCar" checked, "ckShowTeamCar" is shown unchecked, and checking
    // the box must uncheck the item. Those rows also name a different follow-up step: the first
    // runs the apply handler with "mnuShowMinutes", the other three lay the splits strip out
    // again.
    case SetupTab::LiveSections:
        return LiveSectionBindings;
    }
    // Reached only for a value that has no case. An empty span lets a caller loop over the rows
    // without a special check.
    return {};
}

// Turns the checked states of a group's items into the index of the button to show. With three
// items and states off, on, on the loop sets 1 and then 2, so 2 is returned; with all three off
// the result is whatever was passed as current. The array parameter is really a pointer, so its
// length is not checked: the caller must supply at least as many states as the group's count, and
// the count must not exceed 3.
int RadioIndexFor(const RadioBinding& radio, const bool checked[3], int current)
{
    // Starting from the present index keeps the selection when no item is checked, instead of
    // jumping to the first button.
    int index = current;
    // The bound is the group's own count, not 3: the fastest-splits group has two buttons and an
    // empty third name, so its third state is never read. The loop does not stop at the first hit,
    // which is what makes the last checked item win.
    for (int i = 0; i < radio.count; ++i)
        if (checked[i])
            index = i;
    // The index is not limited to the group's range. When nothing is checked, a current value of
    // -1 comes back as -1, so a caller that passes such a value must be ready to get it back.
    return index;
}

// Looks through this file's hints first and the Reports tab's second, so a name present in both
// gets the text from here. The name must not be null, since it goes straight into a string
// comparison.
const char* SetupHint(const char* control)
{
    // A plain scan in table order, where the first match ends the search. If a control were listed
    // twice, the later row would never be used.
    for (const Hint& hint : Hints)
        if (std::strcmp(hint.control, control) == 0)
            return hint.text;
    // The null that stands for "no hint" can only come from this call, so a caller has to test the
    // result before using it as text.
    return ReportHint(control);
}
