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
    Count
};

struct ProgramOptionInfo
{
    ProgramOption option;
    const char* itemName; // object name of the menu item and key of its saved state ("mnuUseThread")
    const char* caption;  // the item's caption ("Use ProcessInputThread")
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
