/*
 * Describes the menus of the four analysis windows as constant tables and hands out the one for a
 * window's key. Small constexpr builders make the entries, and wrappers around them change single
 * flags. A submenu's children are linked to it by name and not by nesting. The last two functions
 * turn the number of laps to average into text and read it back from the user's answer.
 */
#include "reports/analyses/core/analysismenus.h"

#include <QLocale>

namespace {

using MenuKind = AnalysisMenuItem::Kind;

// Relies on the default values of AnalysisMenuItem standing for a separator; changing those
// defaults changes each Sep() in the tables.
constexpr AnalysisMenuItem Sep()
{
    return {};
}
// The values are passed by position, so the order here must follow the fields of AnalysisMenuItem.
// An empty parent puts the item at the top level.
constexpr AnalysisMenuItem Cmd(const char* name, const char* caption, const char* shortcut = "",
                               const char* parent = "")
{
    return {MenuKind::Command, name, caption, false, shortcut, parent};
}
// `checked` is the state the table gives the option to begin with, and it differs between windows:
// "Engine" is on in F1 and F2 but off in F4.
constexpr AnalysisMenuItem Opt(const char* name, const char* caption, bool checked, const char* shortcut = "",
                               const char* parent = "")
{
    return {MenuKind::Option, name, caption, checked, shortcut, parent};
}
// A check item whose click runs a command of its own (or nothing).
constexpr AnalysisMenuItem Check(const char* name, const char* caption)
{
    // The check mark is left at the struct's default, as no starting state can be passed in; an
    // item that needs one has to use Opt.
    AnalysisMenuItem item{MenuKind::Option, name, caption};
    item.runsToggle = false;
    return item;
}
// The children carry this entry's name as their parent. In each table the submenu stands before
// its children, an order to keep when adding items.
constexpr AnalysisMenuItem Sub(const char* name, const char* caption)
{
    return {MenuKind::SubMenu, name, caption};
}
// Works on a copy, like the other wrappers, so the calls can be nested around Opt or Cmd. It marks
// options whose check is not simply flipped by their own click, such as "All" under Classes in F1
// and F4.
constexpr AnalysisMenuItem NotSelf(AnalysisMenuItem item)
{
    item.checksItself = false;
    return item;
}
// There is one group number, 1, so all Radio items of a table exclude each other; a second set in
// the same menu would need a number of its own. The default item should also be the one that
// starts checked, as "Vs. Optimal" is.
constexpr AnalysisMenuItem Radio(AnalysisMenuItem item, bool isDefault = false)
{
    item.radioGroup = 1;
    item.defaultItem = isDefault;
    return item;
}
// A hidden item stays in the table with its name and starting state.
constexpr AnalysisMenuItem Hidden(AnalysisMenuItem item)
{
    item.hidden = true;
    return item;
}

// Names must be matched letter for letter, and they vary between windows: "mnuShowbyDrivers" here
// is "mnuShowByDrivers" in F2 and F4. The heat-map caption ends in the two UTF-8 bytes of β, so
// captions have to be read as UTF-8. A hex digit typed straight after that escape would become
// part of it.
constexpr AnalysisMenuItem kF1[] = {
    Cmd("mnuHideColumn", "Hide Column"),
    Cmd("mnuShowAllColumns", "Show All Columns"),
    Opt("mnuHideDeltas", "Hide Deltas", false),
    Opt("mnuHideSectionRank", "Hide Section Rank", false),
    Opt("mnuHideSectionTimes", "Hide Section Times", false),
    Opt("mnuIncludeLap", "Include Lap", false),
    Opt("mnuIncludeElapsedTime", "Include ElapsedTime", false),
    Opt("mnuIncludeTOD", "Include TOD", false),
    Opt("mnuEngine", "Engine", true),
    Sep(),
    Opt("mnuStandardSections", "Standard Sections", true),
    Opt("mnuIntermediateSections", "Intermediate Sections", false),
    Opt("mnuLogicalSections", "Logical Sections", false),
    Opt("mnuSpeedTraps", "Speed Traps", false),
    Opt("mnuPitSections", "Pit Sections", false),
    Opt("mnuCustomSections", "Custom Sections", false),
    Sep(),
    Opt("mnuShowAll", "Show All Competitors", false),
    Opt("mnuShowbyDrivers", "Show by Drivers", false),
    Sub("mnuRatings", "Driver Ratings"),
    Opt("mnuAllRatings", "All", true, "", "mnuRatings"),
    Opt("mnuExcludeOtherClasses", "Exclude Other Classes", true, "X"),
    Sub("mnuClasses", "Classes"),
    NotSelf(Opt("mnuAllClasses", "All", false, "", "mnuClasses")),
    Sep(),
    Opt("mnuSortbyIndividualSections", "Sort by Individual Sections", false),
    Sep(),
    Radio(Opt("mnuVsOptimal", "Vs. Optimal", true), true),
    Radio(Opt("mnuVsP1", "Vs. P1", false)),
    Radio(Opt("mnuVsCar", "Vs. Car #", false)),
    Sep(),
    Opt("mnuAverageTimes", "Average Times", false),
    Opt("mnuBestRollingLap", "Best Rolling Lap", false),
    Opt("mnuShowSpeed", "Show as Speed", false),
    Opt("mnuCarColorRows", "Car Color Rows", false),
    Opt("mnuIgnoreInLapSectionTimes", "Ignore In Lap Section Times", false),
    Opt("mnuHeatMap", "Heat Map \xCE\xB2", false),
    Opt("mnuUseDatabase", "Use Database (multisession support)", false),
    Sep(),
    Cmd("mnuPrint", "Print", "Ctrl+P"),
    Cmd("mnuSaveCSV", "Save CSV", "Ctrl+S"),
    Cmd("mnuCopytoClipboard", "Copy to Clipboard", "Ctrl+C"),
    Cmd("mnuCopyGraphicToClipboard", "Copy Graphic To Clipboard", "Ctrl+Shift+C"),
    Cmd("mnuSetFont", "Set Font"),
    Cmd("mnuRefresh", "Refresh", "F5"),
    Cmd("mnuClose", "Close", "F1"),
    Cmd("mnuRecalculate", "Recalculate"),
};

// "All" under Classes is a plain option here, without the NotSelf that F1 and F4 put around
// theirs. The name "mnuSortByTime" belongs to the caption "Sort By Top Speed", so go by the
// caption when looking for that option.
constexpr AnalysisMenuItem kF2[] = {
    Cmd("mnuPrint", "Print", "Ctrl+P"),
    Cmd("mnuSaveCSV", "Save CSV", "Ctrl+S"),
    Cmd("mnuCopytoClipboard", "Copy to Clipboard", "Ctrl+C"),
    Cmd("mnuCopyImageToClipboard", "Copy Image To Clipboard", "Ctrl+Shift+C"),
    Cmd("mnuClose", "Close", "F2"),
    Cmd("mnuRefresh", "Refresh", "F5"),
    Opt("mnuShowPitTraps", "Show Pit Traps", false),
    Opt("mnuShowAll", "Show All", false),
    Opt("mnuShowByDrivers", "Show By Drivers", false),
    Sep(),
    Opt("mnuIncludeLap", "Include Lap", false),
    Opt("mnuIncludeElapsedTime", "Include ElapsedTime", false),
    Opt("mnuIncludeTOD", "Include TOD", false),
    Opt("mnuEngine", "Engine", true),
    Sub("mnuRatings", "Driver Ratings"),
    Opt("mnuAllRatings", "All", true, "", "mnuRatings"),
    Sep(),
    Opt("mnuCarColorRows", "Car Color Rows", false),
    Opt("mnuExcludeOtherClasses", "Exclude Other Classes", true),
    Sub("mnuClasses", "Classes"),
    Opt("mnuAllClasses", "All", false, "", "mnuClasses"),
    Cmd("mnuSetFont", "Set Font"),
    Opt("mnuSortByTime", "Sort By Top Speed", false),
    Opt("mnuIncludeInvalidatedLaps", "Include Invalidated Laps", false),
};

// Under Classes this window has two commands where the others have an "All" option, and it is
// "Exclude Other Classes" that is wrapped in NotSelf. "Select Section" has no children in the
// table. The three Check items run something other than the usual toggle when clicked.
constexpr AnalysisMenuItem kF3[] = {
    Opt("mnuSectionAnalysis", "Section Analysis", false),
    Sub("mnuSelectSection", "Select Section"),
    Sep(),
    Opt("mnuShowAll", "Show All", true),
    NotSelf(Opt("mnuExcludeOtherClasses", "Exclude Other Classes", false)),
    Sub("mnuClasses", "Classes"),
    Cmd("mnuMyClass", "My Class", "", "mnuClasses"),
    Cmd("mnuAllClasses", "All Classes", "", "mnuClasses"),
    Sep(),
    Opt("mnuSortByLapTimes", "Sort By LapTimes", false),
    Opt("mnuVsLaps", "Vs. Laps", true, "Alt+L"),
    Opt("mnuTOD", "Time Of Day", false),
    Opt("mnuShowSpeed", "Show as Speed", false, "Alt+S"),
    Opt("mnuShowAverages", "Show Averages", true, "Alt+A"),
    Cmd("mnuLapsToAverage", "# Laps To Average"),
    Opt("mnuTowFilter", "Tow Filter", false, "Alt+T"),
    Opt("mnuHighlightTow", "Highlight Tow Laps", false, "Ctrl+T"),
    Opt("mnuHighlightP2PLaps", "Highlight P2P Laps", false, "Alt+P"),
    Cmd("mnuSetHighlightColor", "Set Highlight Color"),
    Opt("mnuStintAverages", "Stint Averages", false),
    Opt("mnusnn", "1/100th (s.nn)", false),
    Opt("mnuCarColorRows", "Car Color Rows", false),
    Cmd("mnuSetFont", "Set Font"),
    Cmd("mnuInvalidateLap", "Invalidate Lap"),
    Opt("mnuAutoSize", "Auto Size", false),
    Check("mnuExcludeSlowLaps", "Exclude Slow Laps"),
    Check("mnuExcludeShortStint", "Exclude Short Stint"),
    Check("mnuManualUpdate", "Manual Update"),
    Sep(),
    Cmd("mnuCopyToClipboard", "Copy To Clipboard", "Ctrl+C"),
    Cmd("mnuCopyRAWToClipboard", "Copy RAW To Clipboard", "Ctrl+Alt+C"),
    Cmd("mnuCopyGraphicToClipboard", "Copy Graphic To Clipboard", "Ctrl+Shift+C"),
    Cmd("mnuSaveCSV", "Save CSV", "Ctrl+S"),
    Cmd("mnuPrint", "Print", "Ctrl+P"),
    Cmd("mnuClose", "Close", "F3"),
    Cmd("mnuRefresh", "Refresh", "F5"),
};

// "Exclude P2P Laps" is the one hidden entry of the four tables. The graphic copy is spelled
// "mnuCopyGraphicToClipBoard" here, with a capital B that F1 and F3 do not have, so code shared
// between windows cannot use one name for all.
constexpr AnalysisMenuItem kF4[] = {
    Cmd("mnuHideColumn", "Hide Column"),
    Cmd("mnuShowAllColumns", "Show All Columns"),
    Opt("mnuHideDeltas", "Hide Deltas", false),
    Opt("mnuHideSectionTimes", "Hide Section Times", false),
    Opt("mnuHideSectionRank", "Hide Section Rank", false),
    Opt("mnuShowSpeed", "Show As Speed", false),
    Opt("mnuStandardSections", "Standard Sections", true),
    Opt("mnuIntermediateSections", "Intermediate Sections", false),
    Opt("mnuTrapSpeedSections", "Trap Speed Sections", false),
    Opt("mnuCustomSections", "Custom Sections", false),
    Opt("mnuEngine", "Engine", false),
    Sep(),
    Opt("mnuShowAll", "Show All Cars", false),
    Opt("mnuShowByDrivers", "Show By Drivers", false),
    Sub("mnuRatings", "Driver Ratings"),
    Opt("mnuAllRatings", "All", true, "", "mnuRatings"),
    Cmd("mnuRefresh", "Refresh", "F5"),
    Opt("mnuAutosize", "Autosize", false),
    Opt("mnuDeltavsBestSectionTime", "Delta vs Best SectionTime", false),
    Opt("mnuCarColorRows", "Car Color Rows", false),
    Opt("mnuExcludeOtherClasses", "Exclude Other Classes", true),
    Sub("mnuClasses", "Classes"),
    NotSelf(Opt("mnuAllClasses", "All", false, "", "mnuClasses")),
    Cmd("mnuSetFont", "Set Font"),
    Cmd("mnuInvalidateFastLap", "Invalidate Fast Lap"),
    Cmd("mnuResetInvalidatedLaps", "Reset Invalidated Laps"),
    Hidden(Opt("mnuExcludeP2PLaps", "Exclude P2P Laps", false)),
    Opt("mnuHeatMap", "Heat Map \xCE\xB2", false),
    Cmd("mnuPrint", "Print", "Ctrl+P"),
    Cmd("mnuSaveCSV", "Save CSV", "Ctrl+S"),
    Cmd("mnuCopytoClipboard", "Copy to Clipboard", "Ctrl+C"),
    Cmd("mnuCopyGraphicToClipBoard", "Copy Graphic To ClipBoard", "Ctrl+Shift+C"),
    Cmd("mnuClose", "Close", "F4"),
    Opt("mnuUseDatabase", "Use Database (MultiSession)", false),
};

} // namespace

// The key is compared exactly, case included, and an unknown one gives an empty span. The spans
// point at static tables and therefore stay valid for the life of the program.
std::span<const AnalysisMenuItem> AnalysisMenuItems(QStringView window)
{
    if (window == u"F1")
        return kF1;
    if (window == u"F2")
        return kF2;
    if (window == u"F3")
        return kF3;
    if (window == u"F4")
        return kF4;
    return {};
}

// A count above 0 and up to 1 is a share of the laps and a larger one a number of laps: 0.25 gives
// "25%" and 5 gives "5". Exactly 1 falls on the share side and reads "100%".
QString AverageCountText(double count)
{
    if (count > 0 && count <= 1)
        return QString::number(qRound(count * 100)) + QLatin1Char('%');
    return QString::number(qRound64(count));
}

// The counterpart of AverageCountText: "25%" gives 0.25 and "5" gives 5. A percent sign anywhere
// in the answer makes it a share. The range is not checked, so negative numbers and shares over
// 100% reach the caller as they are.
std::optional<double> ParseAverageCount(const QString& answer)
{
    const bool percent = answer.contains(QLatin1Char('%'));
    QString text = answer;
    text.remove(QLatin1Char('%'));
    bool ok = false;
    // Reads the number by the default locale, so where the comma is the decimal sign "12,5%" gives
    // 0.125. Empty or unreadable text gives no value, which the caller can tell from an entered 0.
    const double value = QLocale().toDouble(text.trimmed(), &ok);
    if (!ok)
        return std::nullopt;
    return percent ? value / 100 : value;
}
