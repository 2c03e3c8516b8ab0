#pragma once

// The program options: the checked states of the main window's option items, held in core so
// that the input loop, the replay and other core code read them without a window.
//
// One OptionSet serves the program (TheOptionSet()); tests build their own. The main window's
// check items mirror it both ways: toggling an item calls setChecked() here, and every change
// made here (by the item, by a loaded template, by core code) is announced once through
// changed(), which the window connects to check or uncheck its item. Items are matched by their
// object name (ProgramOptionInfo::itemName), which is also the key under which the main window
// saves the checked state with its menu check states (load()/save() read and write the same keys).
//
// Options of one radio group (the six layout-template items) exclude each other: checking one
// unchecks the others of its group; unchecking leaves the group with none checked.
//
// Threads: isChecked() may be called from any thread (the decoding worker reads options too);
// setChecked() and the changed() signal belong to the thread that owns the object (the main thread).
//
// New options are added to the ProgramOption enum and to the table in optionset.cpp.

#include <QObject>
#include <QString>

#include <array>
#include <atomic>
#include <optional>
#include <span>

class IniFile;

enum class ProgramOption : int {
    UseThread,                   // "Use ProcessInputThread": the input tick starts the decoding worker
    VexaWebSocket,               // "Vexa WebSocket": the web-socket feed applies its own data; the tick decodes nothing
    IgnoreNewSessionPrompt,      // "Ignore New Session Prompt": a replayed new session clears without asking
    AutoTemplate,                // "Auto": the layout template follows the session kind and track kind
    PracticeOval,                // "Practice Oval" (layout template)
    QualifyingOval,              // "Qualifying Oval" (layout template)
    RaceOval,                    // "Race Oval" (layout template)
    PracticeRoad,                // "Practice Road" (layout template)
    QualifyingRoad,              // "Qualifying Road" (layout template)
    RaceRoad,                    // "Race Road" (layout template)
    MergePitLane,                // "Merge Pit Lane": the track order counts the pit lane with the track
    MonitorSteering,             // "Monitor Steering": steering notes of line crossings are listed
    ResetOnNewSession,           // "Reset on NewSession": the live sections grid goes back to its standard layout
    SortByQRank,                 // "Sort by QRank": the overall rank order follows the qualifying rank
    CalculateQRollingLapAverage, // "Calculate Q Rolling Lap Average"
    ConnectTimingScoring,        // "Connect T&&S": connected to the timing and scoring server (restored at start-up)

    // --- Options menu
    ShowMinutes,               // "m:ss.nnn": time texts as minutes and seconds
    ShadeRows,                 // "Shade Rows"
    CarColorRows,              // "Car Color Rows"
    GridBorders,               // "Grid borders": the results grid draws its lines
    UseAlternateSectionNames,  // "Use Alternate Section Names": section aliases shown instead of names
    DeltaPercentage,           // "Delta %": deltas shown as percentages
    SectionRankByPercent,      // "Section Rank By %"
    ExcludeOtherClasses,       // "Exclude Other Classes": bests and comparisons within the team car's class
    Metric,                    // "Metric (L, Km)"
    TimeDistanceRace,          // "Time/Distance Race" (race kind)
    DistanceRace,              // "Distance Race" (race kind)
    TimedRace,                 // "Timed Race" (race kind)
    UseIndividualMaxLaps,      // "Use Individual MaxLaps": pit laps planned with each car's own stint
    CombineQ,                  // "Combine Q Sessions"
    TowFilter,                 // "Tow Filter": towed laps left out of the bests
    HideInactive,              // "Hide Inactive": cars that are not active are hidden
    UpdateLineChart,           // "Update LineChart": the line chart follows every crossing
    IgnoreXElapsedTime,        // "Ignore $X ElapsedTime": the decoder ignores the elapsed times of $X
    UseSystemClock,            // "Use System Clock"
    SortScoreboard,            // "Sort Scoreboard"
    LiveGapOnTrack,            // "LiveGapOnTrack"
    BasicCSV,                  // "Basic CSV"
    AutoSaveCSV,               // "AutoSave CSV"
    ValidateTimelines,         // "Validate Timelines"
    ResetFlagTimesOnFirstFlag, // "Reset Flag Times on First Flag" (hidden)
    MonitorDataFeed,           // "Monitor Data Feed" (hidden)
    HideFastestSplits,         // "Hide Fastest Splits" (also in the fastest-splits popup)
    HideTeamCar,               // "Hide Team Car"
    HideDeltaRank,             // "Hide Delta Rank"
    HideLiveTeam,              // "Hide Team Live"
    DisableDocking,            // "Docking Locked" (menu bar): no window docks or undocks while checked
    DisableDB,                 // "Disable DB" (Replay menu)
    AccLoop,                   // "AccLoop" (File, hidden)
    DisplayRenderTimes,        // "Display Render Times" (Help, hidden)

    // --- Layout and Telemetry menus
    HideAnnouncements, // "Hide Announcements": the announcement list is hidden
    DarkTheme,         // "Dark Theme"
    LogTelemetry,      // "Log Telemetry" (hidden; always off)
    TelemetryGrouped,  // "Grouped" (hidden Telemetry menu)

    // --- Results grid popup
    FullName,           // "Full Name"
    SessionTime,        // "Session Time": the status panel shows the session time instead of the elapsed time
    ResultsShowAsSpeed, // "Show As Speed"
    SortByNTR,          // "Sort By Non-Tow Rank"
    SortByQRankPlus,    // "Sort by QRank+" (hidden): checked exactly while the QRank lap is 0 or more
    IncludeTowCar,      // "Include Tow Car"
    HeatMap,            // "Heat Map"
    FlipWithTrackMap,   // "Flip with Track Map": the track map on the right of the results
    SortColumnTitles,   // "Sort Column Titles"
    LTRAverageLap,      // "Average Lap" (reference lap of the "LTR" column)
    LTRBestLap,         // "Best Lap"
    LTRLastLap,         // "Last Lap"
    LTRP1AverageLap,    // "P1 Average Lap"
    LTRP1BestLap,       // "P1 Best Lap"
    LTRP1LastLap,       // "P1 Last Lap"

    // --- Live sections popup
    TrackSections,                   // "Track Sections (Sn/Tn)"
    Intermediates,                   // "Intermediates (In)"
    LogicalSections,                 // "Logical Sections (Ln)"
    PitSections,                     // "Pit Sections (Pn/Pxx)"
    SpeedSections,                   // "Speed Sections (SPn)"
    CustomSections,                  // "Custom Sections"
    TelemetryFields,                 // "Telemetry Fields" (hidden)
    BasicFieldsOnly,                 // "Basic Fields Only"
    ShowAllLiveSections,             // "Show All Cars"
    LiveSectionsExcludeOtherClasses, // "Exclude Other Classes" (live sections)
    AllAsSpeed,                      // "Show as Speed" (live sections)
    HideDeltas,                      // "Hide Deltas"
    OnlyDeltas,                      // "Only Deltas"
    ClearSectionsOnNewLap,           // "ClearSectionsOnNewLap"
    HideSections,                    // "Hide Sections"
    LiveSectionsByTrackPosition,     // "Live Sections By Track Position"
    LiveSectionsByProjRank,          // "Live Sections by ProjRank"
    UseProjTimeForP1,                // "± P1 = Proj - P1 Time"
    IncludeProjTimes,                // "P+ Include Proj. Times"
    VsBestSplits,                    // "Delta vs BestSplits" (live delta reference)
    VsBestLap,                       // "Delta vs Best Lap"
    VsP1,                            // "Delta vs P1 Lap"
    VsCarBestSplits,                 // "Delta vs Car BestSplits" (invisible): against CompareCarNumber
    VsCarBestLap,                    // "Delta vs Car Best Lap" (invisible): against CompareCarNumber

    // --- Fastest-splits popup
    VsOptimal,       // "vs Session Optimal" (fastest-splits reference)
    VsP1Optimal,     // "vs P1 Optimal"
    ShowLoss,        // "% Loss"
    FLTAsPercentage, // "FLT %"
    Count
};

// Radio groups of the options: the options of one group exclude each other.
namespace OptionGroup {
inline constexpr int None = 0;
inline constexpr int LayoutTemplate = 1;         // the six layout templates; may have none checked
inline constexpr int RaceKind = 2;               // Time/Distance, Distance, Timed race
inline constexpr int LapTimeRemaining = 3;       // reference lap of the "LTR" column
inline constexpr int LiveDelta = 4;              // delta reference of the live sections
inline constexpr int FastestSplitsReference = 5; // session or P1 optimal
inline constexpr int Last = FastestSplitsReference;
} // namespace OptionGroup

struct ProgramOptionInfo
{
    ProgramOption option;
    const char* itemName; // object name of the menu item and key of its saved state ("mnuUseThread")
    const char* caption;  // the item's caption in UTF-8, "&&" for a plain "&" ("Use ProcessInputThread")
    bool defaultChecked;  // checked state before any settings are read
    int radioGroup;       // 0: none; items with the same number exclude each other
};

class OptionSet : public QObject
{
    Q_OBJECT

public:
    explicit OptionSet(QObject* parent = nullptr);

    static const ProgramOptionInfo& Info(ProgramOption option);
    // Every option, in enum order.
    static std::span<const ProgramOptionInfo> All();
    // The option whose item has this object name (compared without regard to case).
    static std::optional<ProgramOption> FindByItemName(const QString& itemName);
    // True for the radio groups that may have no option checked (the layout templates, which "Auto"
    // unchecks all at once); the others always keep one.
    static bool GroupAllowsNone(int radioGroup) { return radioGroup == OptionGroup::LayoutTemplate; }
    // The six layout-template options, in the order their items are tested at start-up: Race Oval,
    // Practice Oval, Qualifying Oval, Race Road, Practice Road, Qualifying Road.
    static const std::array<ProgramOption, 6>& TemplateOptions();

    bool isChecked(ProgramOption option) const
    {
        return checked_[static_cast<size_t>(option)].load(std::memory_order_relaxed);
    }
    // Sets the option; changed() follows for it and for every radio partner it unchecked. Nothing
    // happens (and nothing is announced) when the state is already the one asked for.
    void setChecked(ProgramOption option, bool checked);

    // Every option back to its default, each change announced.
    void resetToDefaults();

    // Reads the checked states from `section` of `ini` (keys = item names, "1"/"0"); an option
    // without a key keeps its state.
    void load(const IniFile& ini, const QString& section);
    // Writes every option's checked state to `section`; false when a write failed.
    bool save(IniFile& ini, const QString& section) const;

signals:
    void changed(ProgramOption option, bool checked);

private:
    std::array<std::atomic<bool>, static_cast<size_t>(ProgramOption::Count)> checked_;
};

// The program's options; made on first use, living for the process.
OptionSet& TheOptionSet();
