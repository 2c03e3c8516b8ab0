#pragma once

// What an option change does (the main window's shared handler of its option items,
// toggleMenuItem): the option flags of the race model follow the items, the radio and exclusive
// items are put right, the class filter is saved, docking is locked or unlocked, the bests and
// deltas are recomputed and the windows refreshed. Called with the item that changed (its state
// already changed), or with no item to apply every option (start-up, a loaded settings file, the
// class commands).
//
// The steps run in a fixed order; steps that name an item act only when the change came from
// that item, the others on every call. Steps that act on windows go through the hooks, which the
// windows fill when they exist; an unset hook skips its step.

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class ClassFilter;
class DockSites;
class OptionSet;
enum class ProgramOption : int;
class RaceModel;
class RefreshDispatchers;
class TTallyrig;
struct UserPrompts;

// The item names of the "Classes" commands of the results popup.
namespace ClassCommand {
inline const QString All = QStringLiteral("mnuAllClasses");
inline const QString MyClass = QStringLiteral("mnuMyClass");
} // namespace ClassCommand

class OptionToggle
{
public:
    struct Context
    {
        OptionSet& Options;
        RaceModel& Model;
        ClassFilter& Classes;
        DockSites& Docks;
        const UserPrompts& Prompts;
        RefreshDispatchers* Dispatchers = nullptr; // null: no dispatcher runs
        TTallyrig* Decoder = nullptr;              // null: no decoder switch is set
    };

    struct Hooks
    {
        // An item's caption ("Docking Locked" / "Docking Unlocked").
        std::function<void(const QString& itemName, const QString& caption)> setItemCaption;
        // An item's visibility ("Log Telemetry" is hidden on every call).
        std::function<void(const QString& itemName, bool visible)> setItemVisible;
        // The "Classes" sub-menu of the results popup is shown (unset: it is when the class table
        // holds more than one class).
        std::function<bool()> classesMenuVisible;
        // Where the class states are written (unset: ClassFilter::FileName()).
        std::function<QString()> classFilterFile;
        // The race kind changed to a distance race: the status panel forgets the total laps it saw.
        std::function<void()> resetLastTotalLaps;
        // The results grid repainted; the live sections titles rewritten for the item; one display
        // refresh.
        std::function<void()> repaintResults;
        std::function<void(const QString& itemName)> updateLiveSectionTitles;
        std::function<void()> updateDisplays;
        // The announcement list (and its splitter) shown or hidden.
        std::function<void(bool visible)> showAnnouncements;
        // The track map placed right (true) or left of the results.
        std::function<void(bool right)> placeTrackMap;
        // The results grid's lines drawn (width 1) or not (0).
        std::function<void(bool lines)> setResultsGridLines;
        // The track map window's own "Hide Inactive" item.
        std::function<void(bool hide)> setTrackMapHideInactive;
        // The live sections columns laid out again for the item.
        std::function<void(const QString& itemName)> layOutLiveSectionColumns;
        // Title of the session status grid's column 1: "Session" or "Elapsed".
        std::function<void(const QString& title)> setSessionStatusTitle;
        // The settings dialog re-reads the options when it is visible.
        std::function<void()> refreshSettingsDialog;
        // The column-title list of the results grid refilled, sorted or in catalogue order.
        std::function<void(bool sorted)> fillColumnTitles;
    };

    explicit OptionToggle(const Context& context);

    // The option items whose click runs Toggle (the others have handlers of their own or none).
    static const std::vector<ProgramOption>& ToggleOptions();

    Hooks hooks;

    // The car number the deltas "vs Car" compare with; empty until asked.
    QString CompareCarNumber;

    // Applies the change of the item `itemName` (an option item, a class item of the results
    // popup, "All" or "My Class"); empty: every option.
    void Toggle(const QString& itemName = QString());

private:
    Context c_;
};

// The live-sections items whose change lays out the live sections columns again.
const QStringList& LiveSectionLayoutItems();
