/*
 * Keeps the on/off state of the program's options and moves it to and from a section of an ini
 * file. OptionTable supplies the item names, defaults and radio groups; its rows stand in enum
 * order, so an option's number indexes both the table and the atomic flags in checked_. The
 * constructor fills the flags silently, while load() and resetToDefaults() go through
 * setChecked(), which clears the radio partners of an option being switched on and emits changed()
 * for each flag that flips. Item names double as ini keys, so renaming one cuts the option off
 * from its stored value.
 */
#include "shared/optionset.h"

#include "shared/inifile.h"

namespace {

// Radio groups for the last column of the table. A group's number must not be 0, since
// setChecked() takes 0 to mean an option without partners.
constexpr int TemplateGroup = OptionGroup::LayoutTemplate;
constexpr int RaceKind = OptionGroup::RaceKind;
constexpr int Ltr = OptionGroup::LapTimeRemaining;
constexpr int LiveDelta = OptionGroup::LiveDelta;
constexpr int SplitsRef = OptionGroup::FastestSplitsReference;
using P = ProgramOption;

// In enum order (checked by a static assertion below).
constexpr ProgramOptionInfo OptionTable[] = {
    {ProgramOption::UseThread, "mnuUseThread", "Use ProcessInputThread", false, 0},
    {ProgramOption::VexaWebSocket, "mnuVexaWebSocket", "Vexa WebSocket", false, 0},
    {ProgramOption::IgnoreNewSessionPrompt, "mnuIgnoreNewSessionPrompt", "Ignore New Session Prompt", false, 0},
    {ProgramOption::AutoTemplate, "mnuAutoTemplate", "Auto", true, 0},
    {ProgramOption::PracticeOval, "mnuPracticeOval", "Practice Oval", false, TemplateGroup},
    {ProgramOption::QualifyingOval, "mnuQualifyingOval", "Qualifying Oval", false, TemplateGroup},
    {ProgramOption::RaceOval, "mnuRaceOval", "Race Oval", false, TemplateGroup},
    {ProgramOption::PracticeRoad, "mnuPracticeRoad", "Practice Road", false, TemplateGroup},
    {ProgramOption::QualifyingRoad, "mnuQualifyingRoad", "Qualifying Road", false, TemplateGroup},
    {ProgramOption::RaceRoad, "mnuRaceRoad", "Race Road", false, TemplateGroup},
    {ProgramOption::MergePitLane, "mnuMergePitLane", "Merge Pit Lane", false, 0},
    {ProgramOption::MonitorSteering, "mnuMonitorSteering", "Monitor Steering", false, 0},
    {ProgramOption::ResetOnNewSession, "mnuResetonNewSession", "Reset on NewSession", true, 0},
    {ProgramOption::SortByQRank, "mnuSortbyQRank", "Sort by QRank", false, 0},
    {ProgramOption::CalculateQRollingLapAverage, "mnuCalculateQRollingLapAverage", "Calculate Q Rolling Lap Average",
     false, 0},
    {ProgramOption::ConnectTimingScoring, "mnuConnecttoTimingScoring", "Connect T&&S", false, 0},

    {P::ShowMinutes, "mnuShowMinutes", "m:ss.nnn", true, 0},
    {P::ShadeRows, "mnuShadeRows", "Shade Rows", true, 0},
    {P::CarColorRows, "mnuCarColorRows", "Car Color Rows", false, 0},
    {P::GridBorders, "mnuGridborders", "Grid borders", true, 0},
    {P::UseAlternateSectionNames, "mnuUseAlternateSectionNames", "Use Alternate Section Names", false, 0},
    {P::DeltaPercentage, "mnuDeltaPercentage", "Delta %", false, 0},
    {P::SectionRankByPercent, "mnuSectionRankByPercent", "Section Rank By %", false, 0},
    {P::ExcludeOtherClasses, "mnuExcludeOtherClasses", "Exclude Other Classes", true, 0},
    {P::Metric, "mnuMetric", "Metric (L, Km)", false, 0},
    {P::TimeDistanceRace, "mnuTimeDistanceRace", "Time/Distance Race", true, RaceKind},
    {P::DistanceRace, "mnuDistanceRace", "Distance Race", false, RaceKind},
    {P::TimedRace, "mnuTimedRace", "Timed Race", false, RaceKind},
    {P::UseIndividualMaxLaps, "mnuUseIndividualMaxLaps", "Use Individual MaxLaps", false, 0},
    {P::CombineQ, "mnuCombineQ", "Combine Q Sessions", false, 0},
    {P::TowFilter, "mnuTowFilter", "Tow Filter", false, 0},
    {P::HideInactive, "mnuHideInactive", "Hide Inactive", false, 0},
    {P::UpdateLineChart, "mnuUpdateLineChart", "Update LineChart", false, 0},
    {P::IgnoreXElapsedTime, "mnuIgnoreXElapsedTIme", "Ignore $X ElapsedTime", false, 0},
    {P::UseSystemClock, "mnuUseSystemClock", "Use System Clock", false, 0},
    {P::SortScoreboard, "mnuSortScoreboard", "Sort Scoreboard", false, 0},
    {P::LiveGapOnTrack, "mnuLiveGapOnTrack", "LiveGapOnTrack", false, 0},
    {P::BasicCSV, "mnuBasicCSV", "Basic CSV", false, 0},
    {P::AutoSaveCSV, "mnuAutoSaveCSV", "AutoSave CSV", false, 0},
    {P::ValidateTimelines, "mnuValidateTimelines", "Validate Timelines", false, 0},
    {P::ResetFlagTimesOnFirstFlag, "mnuResetFlagTimesonFirstFlag", "Reset Flag Times on First Flag", false, 0},
    {P::MonitorDataFeed, "mnuMonitorDataFeed", "Monitor Data Feed", false, 0},
    {P::HideFastestSplits, "mnuHideFastestSplits", "Hide Fastest Splits", false, 0},
    {P::HideTeamCar, "mnuHideTeamCar", "Hide Team Car", false, 0},
    {P::HideDeltaRank, "mnuHideDeltaRank", "Hide Delta Rank", false, 0},
    {P::HideLiveTeam, "mnuHideLiveTeam", "Hide Team Live", false, 0},
    {P::DisableDocking, "mnuDisableDocking", "Docking Locked", true, 0},
    {P::DisableDB, "mnuDisableDB", "Disable DB", false, 0},
    {P::AccLoop, "mnuAccLoop", "AccLoop", false, 0},
    {P::DisplayRenderTimes, "mnuDisplayRenderTimes", "Display Render Times", false, 0},

    {P::HideAnnouncements, "mnuHideAnnouncements", "Hide Announcements", false, 0},
    {P::DarkTheme, "mnuDarkTheme", "Dark Theme", false, 0},
    {P::LogTelemetry, "mnuLogTelemetry", "Log Telemetry", false, 0},
    {P::TelemetryGrouped, "mnuTelemetryGrouped", "Grouped", true, 0},

    {P::FullName, "mnuFullName", "Full Name", true, 0},
    {P::SessionTime, "mnuSessionTime", "Session Time", false, 0},
    {P::ResultsShowAsSpeed, "mnuResultsShowAsSpeed", "Show As Speed", false, 0},
    {P::SortByNTR, "mnuSortByNTR", "Sort By Non-Tow Rank", false, 0},
    {P::SortByQRankPlus, "mnuSortByQRankPlus", "Sort by QRank+", false, 0},
    {P::IncludeTowCar, "mnuIncludeTowCar", "Include Tow Car", false, 0},
    {P::HeatMap, "mnuHeatMap", "Heat Map", false, 0},
    {P::FlipWithTrackMap, "mnuFlipwithTrackMap", "Flip with Track Map", false, 0},
    {P::SortColumnTitles, "mnuSortColumnTitles", "Sort Column Titles", false, 0},
    {P::LTRAverageLap, "mnuLTR_AverageLap", "Average Lap", true, Ltr},
    {P::LTRBestLap, "mnuLTR_BestLap", "Best Lap", false, Ltr},
    {P::LTRLastLap, "mnuLTR_LastLap", "Last Lap", false, Ltr},
    {P::LTRP1AverageLap, "mnuLTR_P1AverageLap", "P1 Average Lap", false, Ltr},
    {P::LTRP1BestLap, "mnuLTR_P1BestLap", "P1 Best Lap", false, Ltr},
    {P::LTRP1LastLap, "mnuLTR_P1LastLap", "P1 Last Lap", false, Ltr},

    {P::TrackSections, "mnuSnTn", "Track Sections (Sn/Tn)", true, 0},
    {P::Intermediates, "mnuIn", "Intermediates (In)", false, 0},
    {P::LogicalSections, "mnuLn", "Logical Sections (Ln)", false, 0},
    {P::PitSections, "mnuPn", "Pit Sections (Pn/Pxx)", false, 0},
    {P::SpeedSections, "mnuSpeedSections", "Speed Sections (SPn)", false, 0},
    {P::CustomSections, "mnuCustomSections", "Custom Sections", false, 0},
    {P::TelemetryFields, "mnuTelemetry", "Telemetry Fields", false, 0},
    {P::BasicFieldsOnly, "mnuBasicFieldsOnly", "Basic Fields Only", true, 0},
    {P::ShowAllLiveSections, "mnuShowAllLiveSections", "Show All Cars", true, 0},
    {P::LiveSectionsExcludeOtherClasses, "mnuLiveSectionsExcludeOtherClasses", "Exclude Other Classes", true, 0},
    {P::AllAsSpeed, "mnuAllAsSpeed", "Show as Speed", false, 0},
    {P::HideDeltas, "mnuHideDeltas", "Hide Deltas", true, 0},
    {P::OnlyDeltas, "mnuOnlyDeltas", "Only Deltas", false, 0},
    {P::ClearSectionsOnNewLap, "mnuClearSectionsonNewLap", "ClearSectionsOnNewLap", true, 0},
    {P::HideSections, "mnuHideSections", "Hide Sections", false, 0},
    {P::LiveSectionsByTrackPosition, "mnuLiveSectionsByTrackPosition", "Live Sections By Track Position", false, 0},
    {P::LiveSectionsByProjRank, "mnuLiveSectionsbyProjRank", "Live Sections by ProjRank", false, 0},
    {P::UseProjTimeForP1, "mnuUseProjTimeForP1", "± P1 = Proj - P1 Time", true, 0},
    {P::IncludeProjTimes, "mnuIncludeProjTimes", "P+ Include Proj. Times", true, 0},
    {P::VsBestSplits, "mnuVsBS", "Delta vs BestSplits", false, LiveDelta},
    {P::VsBestLap, "mnuVsBL", "Delta vs Best Lap", true, LiveDelta},
    {P::VsP1, "mnuVsP1", "Delta vs P1 Lap", false, LiveDelta},
    {P::VsCarBestSplits, "mnuVsCarBestSplits", "Delta vs Car BestSplits", false, LiveDelta},
    {P::VsCarBestLap, "mnuvsCarBestLap", "Delta vs Car Best Lap", false, LiveDelta},

    {P::VsOptimal, "mnuvsOptimal", "vs Session Optimal", true, SplitsRef},
    {P::VsP1Optimal, "mnuvsP1Optimal", "vs P1 Optimal", false, SplitsRef},
    {P::ShowLoss, "mnuShowLoss", "% Loss", false, 0},
    {P::FLTAsPercentage, "mnuFLTAsPercentage", "FLT %", false, 0},
};

// Compares each row's position with its enum value, at compile time. A row that is missing,
// doubled or out of place in the middle shows up as a mismatch; rows missing at the end are caught
// by the comparison with ProgramOption::Count, which therefore has to stay the last enumerator.
constexpr bool TableInEnumOrder()
{
    for (size_t i = 0; i < std::size(OptionTable); ++i) {
        if (static_cast<size_t>(OptionTable[i].option) != i)
            return false;
    }
    return std::size(OptionTable) == static_cast<size_t>(ProgramOption::Count);
}
// Info() and the flags in checked_ are indexed by enum value without a search, so a row in the
// wrong place would give an option the name, default and group of another. A new option needs its
// enumerator and its row at the same position.
static_assert(TableInEnumOrder(), "the option table lists every option once, in enum order");

} // namespace

// Stores the defaults directly instead of calling setChecked(), so no signal is emitted and no
// radio group is enforced. The table itself must therefore have at most one default per group
// switched on.
OptionSet::OptionSet(QObject* parent) : QObject(parent)
{
    for (const ProgramOptionInfo& info : OptionTable)
        checked_[static_cast<size_t>(info.option)].store(info.defaultChecked, std::memory_order_relaxed);
}

// The option must be below ProgramOption::Count, as the index is not checked. The reference points
// into the constant table and stays valid for the whole run.
const ProgramOptionInfo& OptionSet::Info(ProgramOption option)
{
    return OptionTable[static_cast<size_t>(option)];
}

// The span views the constant table, in enum order, so a position in it equals the option's
// number.
std::span<const ProgramOptionInfo> OptionSet::All()
{
    return OptionTable;
}

// Walks the table and compares without regard to case, so "MNUSHADEROWS" finds ShadeRows. The item
// name is the column to search by because the descriptive texts are not unique: "Exclude Other
// Classes" stands in two rows. An unknown or empty name gives nullopt.
std::optional<ProgramOption> OptionSet::FindByItemName(const QString& itemName)
{
    for (const ProgramOptionInfo& info : OptionTable) {
        if (itemName.compare(QLatin1String(info.itemName), Qt::CaseInsensitive) == 0)
            return info.option;
    }
    return std::nullopt;
}

const std::array<ProgramOption, 6>& OptionSet::TemplateOptions()
{
    // This order differs from the table, where practice comes first. Ovals take places 0 to 2 and
    // roads 3 to 5 in the same sequence, so adding 3 to an oval's place gives the road template of
    // the same kind: RaceOval is 0, RaceRoad is 3.
    static constexpr std::array<ProgramOption, 6> order = {
        ProgramOption::RaceOval, ProgramOption::PracticeOval, ProgramOption::QualifyingOval,
        ProgramOption::RaceRoad, ProgramOption::PracticeRoad, ProgramOption::QualifyingRoad,
    };
    return order;
}

// Sets one flag and, when it goes on, clears the rest of its radio group. Switching a radio option
// off picks no replacement, so a group can end up with nothing checked; the layout templates start
// that way. Slots connected directly run inside this call.
void OptionSet::setChecked(ProgramOption option, bool checked)
{
    std::atomic<bool>& state = checked_[static_cast<size_t>(option)];
    // Setting the present state again emits nothing, which also ends the loop when a slot of
    // changed() writes the same value back.
    if (state.load(std::memory_order_relaxed) == checked)
        return;
    // The new flag is set before the partners are cleared, so a slot called for a partner going
    // off already finds its successor on. Relaxed order makes each flag whole by itself but orders
    // no other data: a thread that sees the flag must not conclude that anything else written
    // earlier is visible.
    state.store(checked, std::memory_order_relaxed);
    const int group = Info(option).radioGroup;
    if (checked && group != 0) {
        for (const ProgramOptionInfo& partner : OptionTable) {
            // exchange() returns the previous state, so only a partner that really was on is
            // announced. Going from VsBestLap to VsP1 emits changed(VsBestLap, false) and then,
            // below, changed(VsP1, true); the other members of the group stay silent.
            if (partner.option != option && partner.radioGroup == group &&
                checked_[static_cast<size_t>(partner.option)].exchange(false, std::memory_order_relaxed))
                emit changed(partner.option, false);
        }
    }
    emit changed(option, checked);
}

// Signals only the options that differ from their default. One pass in table order is enough
// because no group has two defaults switched on; with two, the later row would clear the earlier
// one here, though the constructor would start with both.
void OptionSet::resetToDefaults()
{
    for (const ProgramOptionInfo& info : OptionTable)
        setChecked(info.option, info.defaultChecked);
}

// Applies the stored states on top of the current ones. An option without a key is not set from
// the file, yet it can still be switched off when a checked partner of its radio group is read. If
// the file has two options of a group checked, the later table row wins: with both mnuVsBL and
// mnuVsP1 at 1, VsP1 stays on.
void OptionSet::load(const IniFile& ini, const QString& section)
{
    // Unchecked items first, so that the checked item of a radio group is the one left standing.
    for (const bool pass : {false, true}) {
        for (const ProgramOptionInfo& info : OptionTable) {
            const QString key = QLatin1String(info.itemName);
            if (!ini.ValueExists(section, key))
                continue;
            // The current state is the default, so a value that is not a number leaves the option
            // as it is.
            const bool checked = ini.ReadBool(section, key, isChecked(info.option));
            // Each key is read in both passes but acted on only in the pass that matches its
            // value.
            if (checked == pass)
                setChecked(info.option, checked);
        }
    }
}

// Writes every option, also those at their default, so that loading the section restores the full
// state whatever was set before. With a buffered IniFile the values stay in memory until the
// caller runs UpdateFile(), and a true result does not mean that they are on disk.
bool OptionSet::save(IniFile& ini, const QString& section) const
{
    bool written = true;
    // The &= does not short-circuit: after a refused write the remaining options are still
    // written, and the result is false if even one failed.
    for (const ProgramOptionInfo& info : OptionTable)
        written &= ini.WriteBool(section, QLatin1String(info.itemName), isChecked(info.option));
    return written;
}

// The first call creates the object, once even if several threads arrive together, and the QObject
// then belongs to the thread that made that call. Callers share this one instance and must not
// delete it.
OptionSet& TheOptionSet()
{
    static OptionSet* options = new OptionSet; // lives until the process ends, like the model
    return *options;
}
