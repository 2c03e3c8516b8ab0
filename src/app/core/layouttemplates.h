#pragma once

// The layout templates: ini files that hold the display part of the settings for one kind of
// session on one kind of track (columns, fonts, colours, thresholds, panel sizes and which windows
// are open with their own settings), the championship points read with every template load, the
// live-sections layout of the track kind, and the save of a template.
//
// The computing runs here over AppSettings, the race model, the options and the window registry;
// what needs a window (dialogs, showing, hiding, docking, creating windows, applying fonts and
// sizes to widgets) goes through LayoutTemplateSteps, which the main window fills. An unset step
// is skipped: the window it would act on does not exist yet.

#include "app/core/appsettings.h"
#include "app/core/windowregistry.h"

#include <QString>

#include <functional>
#include <optional>
#include <span>

class IniFile;
class OptionSet;
class ProgramSettingsStore;
class RaceModel;
class UserRegistry;
enum class ProgramOption : int;

// --- File names and the template items ---------------------------------------------------------

// The program settings file, then the file of the checked template item when one is checked
// (template items tested in the order Race Oval, Practice Oval, Qualifying Oval, Race Road,
// Practice Road, Qualifying Road; a later checked item wins). `programSettings` is the first file:
// the file to read (settings-file rule) or the one the writers write.
QString CheckedTemplateFile(const OptionSet& options, const QString& programSettings);
// The checked template item, if any (same order).
std::optional<ProgramOption> CheckedTemplateItem(const OptionSet& options);
// "P", "Q" or "R" for a practice, qualifying or race item; empty for any other item name.
QString TemplateRunType(const QString& itemName);
// Whether the item is one of the oval templates, one of the road templates, or neither.
std::optional<bool> TemplateIsOval(const QString& itemName);

// --- Points.txt ------------------------------------------------------------------------------

// Reads section "Points": P1, P2, ... up to the first absent position into PointsByPosition
// (index 0 is position 1), LapLed and MostLed. A missing file leaves every value 0.
void ReadPointsTable(const IniFile& ini, RaceModel& model);
// DataFolder + "Points.txt".
QString PointsFile();

// --- Map folder --------------------------------------------------------------------------------

// MapsFolder from TrackMap Path; when that is no folder, from the user registry's Application
// MapPath under the program's key (no registry or no value: the program's folder + "Maps"). A TrackMapFileName that
// is empty is read from TrackMap filename; when the file it names does not exist, it becomes
// MapsFolder + the file-name part of TrackMap filename.
void ReadMapFolder(const IniFile& ini, AppSettings& settings, const UserRegistry* registry);

// --- The analysis windows a template shows or hides ----------------------------------------------

struct TemplateWindowWish
{
    enum class Reread {
        Always,      // its settings are read after the toggle
        WhenVisible, // ... only when it is visible after the toggle
        ProgramFile, // ... when visible, from the program settings file (not the template)
        Never,       // nothing is read
    };
    const char* windowName; // object name = the ini section of its state ("F1", "frmLineChart")
    const char* item;       // the "PopUps" item that shows or hides it; null: only ever shown
    bool undockFirst;       // a visible docked window is undocked before it is hidden
    Reread reread;
};
// The analysis windows in the order a template walks them. The legend, the post-pit window and
// the position chart's second pass have no item: a template only ever shows them.
std::span<const TemplateWindowWish> TemplateWindowWishes();
// The wish to show a window: Visible of its section, else Docked (both default false).
bool TemplateWantsVisible(const IniFile& ini, const QString& windowName);

// --- The window side -------------------------------------------------------------------------

struct LayoutTemplateSteps
{
    // The open and save dialogs ("Display Template", folder DataFolder, ".ini"): the chosen file, or
    // the empty text when the user cancels. Unset: cancelled.
    std::function<QString(const QString& proposedFile)> chooseTemplateToLoad;
    std::function<QString(const QString& proposedFile)> chooseTemplateToSave;
    // Puts a text on top of the announcement list.
    std::function<void(const QString& text)> announce;
    // The main window's caption during the save.
    std::function<void(const QString& text)> caption;

    // Hides and destroys every timing, custom, extra map and extra graph window (their registry
    // entries are emptied by the loader afterwards).
    std::function<void()> freeGroupWindows;
    // "Docking Locked" is checked and the main window's form style becomes normal.
    std::function<void()> lockDocking;
    // The settings read so far reach the widgets: fonts and colours (with `programSettings`, the
    // program settings file loaded as a template), panel sizes, the status grid, the columns.
    std::function<void(bool programSettings)> applySettings;
    // The default results columns of the session type (the results grid); the loader calls it when
    // a template names no results column.
    std::function<void()> setDefaultResultsColumns;

    // Window state by object name.
    std::function<bool(const QString& windowName)> isDocked;
    std::function<void(const QString& windowName)> undock;
    // The "PopUps" command of the item (shows or hides its window).
    std::function<void(const QString& itemName)> togglePopUps;
    // Shows a window (its tab activated, its holder shown and restored).
    std::function<void(const QString& windowName)> showWindow;
    // "Scoreboard": a timing window in the next slot; false (or an exception) when it failed.
    std::function<bool()> openTimingWindow;
    // A new window of a group (custom, map or graph) in `index`, registered there and shown;
    // null when it cannot be made.
    std::function<AnalysisWindow*(WindowGroup group, qsizetype index)> createGroupWindow;
    // An extra time card made again under its saved name, reading where it sat and its cars from
    // the template; nothing happens when a card of that name is open.
    std::function<void(const QString& name, const IniFile& ini)> reopenTimeCard;
    // The analysis map's show command (creates it when missing).
    std::function<void(const QString& key)> showAnalysisMap;
    // The primary map window's popup menu check states from or into its own section.
    std::function<void(const IniFile& ini)> loadPrimaryMapMenuChecks;
    std::function<void(IniFile& ini)> savePrimaryMapMenuChecks;
    // The main tab control shows its first page; the dock host is shown or hidden by its pages.
    std::function<void()> showDefaultTab;
    std::function<void()> updateDockHost;

    // The session status panel's "To Go" heading as it shows (unset: the settings' value).
    std::function<QString()> toGoTitle;
    // The main window's form settings (placement, no labels); grid column files go to `folder`.
    std::function<bool(IniFile& ini, const QString& folder, QString* error)> saveMainFormSettings;
    // Lets pending window messages run (before each extra graph window is written).
    std::function<void()> processPendingMessages;
};

// Who asked for a load or a save.
enum class TemplateSender {
    MainWindow,   // start-up with no checked item: the program settings file as a template
    LoadCommand,  // Layout > Load: a file chosen in the dialog
    TemplateItem, // one of the six template items (a click or "Auto")
    SaveCommand,  // Layout > Save: a file chosen in the dialog
    Shutdown,     // no sender: the program settings first, then the checked template with fonts
    Other,        // another sender: the checked template without dialog
};

class LayoutTemplates
{
public:
    LayoutTemplates(AppSettings& settings, RaceModel& model, OptionSet& options, WindowRegistry& windows);

    LayoutTemplateSteps steps;
    // The program settings save that a shut-down save runs first. Unset: skipped.
    ProgramSettingsStore* Store = nullptr;
    // The user registry that holds the maps folder. Unset: the program's folder + "Maps".
    const UserRegistry* Registry = nullptr;

    // Loads a template in its 24 steps; `item` names the template item for TemplateItem.
    // Returns the file loaded, or none when the dialog was cancelled.
    std::optional<QString> LoadTemplate(TemplateSender sender, const QString& item = QString());

    // The template "Auto" chose for a new session kind: the item is checked and its file loaded,
    // unless that file (the program settings file when the item's own is missing) is the one the
    // last load read, which is not read a second time. Returns the file.
    QString LoadAutomaticTemplate(const QString& item);

    // The plain load without windows: the settings, the columns and the points of `ini` (steps 6 to
    // 13 and 22). Used by LoadTemplate; kept apart to be measured.
    void ReadTemplate(const IniFile& ini, bool programSettings);

    // Saves the template; false, with the reason in `error`, when a write failed. A cancelled
    // dialog saves nothing and returns true.
    bool SaveTemplate(TemplateSender sender, QString* error = nullptr);

    // The live-sections layout and digits of the checked template (the oval flag of the track set
    // from its type letter, then from the checked item), the file written back (created when it
    // was absent). Returns the file.
    QString LoadLiveSectionLayout();

private:
    void ShowTemplateWindows(const IniFile& ini);
    void OpenGroupWindows(const IniFile& ini);
    void LoadMapWindows(const IniFile& ini);

    AppSettings& settings_;
    RaceModel& model_;
    OptionSet& options_;
    WindowRegistry& windows_;
    QString lastLoaded_; // the file of the last template load
};

// The fewest columns the grids keep after a template load.
inline constexpr int kMinimumResultsColumns = 5;
inline constexpr int kMinimumLiveSectionColumns = 12;
