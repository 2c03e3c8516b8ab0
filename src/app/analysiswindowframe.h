#pragma once

// The window every report sits in (the split, trap-speed, lap-time and best-lap analyses, and the
// later reports, graphs and maps): a stay-on-top window that floats, docks as a tab of the main
// window or into the dock host, keeps its options as check items of its popup menu "ppmMenu",
// saves its settings section and puts its content out (print, CSV, clipboard, image).
//
// The frame knows nothing of the report in it. The report gives
// - the window's fixed values (AnalysisWindowDesign: name, caption, size, close key, the kinds of
//   the display tick's change set it reads, how its settings section differs);
// - its content: any widget behind the small output interface AnalysisOutput;
// - its calls (AnalysisReportCalls): the rebuild from the model, the update with a tick's change
//   set, its own settings keys, what a font change or a print job needs of it.
//
// Refresh. The rebuild entry runs when the window shows (or its tab comes forward), on "Refresh"
// (F5), on a dispatcher's Refresh(RefreshEvent::Rebuild), and when the tick's change set says the
// data behind the views were replaced (a session reset, a reopened session database, a replay
// jump or Live). The update runs at most once per tick, with the tick's set, when the set holds a
// kind the report reads or a dispatcher called the frame with a feed event since the last tick. A
// window that cannot be seen (hidden, or docked on a tab that is not showing) runs nothing and
// rebuilds when it shows.

#include "app/core/refreshdispatchers.h"
#include "app/core/windowregistry.h"
#include "model/changeset.h"

#include <QFont>
#include <QImage>
#include <QKeySequence>
#include <QMainWindow>
#include <QPointer>
#include <QSize>
#include <QString>

#include <functional>

class DockManager;
class DockSites;
class IniFile;
class PrintCanvas;
class QAction;
class QHideEvent;
class QMenu;

// What a frame's content offers for the frame's output commands.
class AnalysisOutput
{
public:
    AnalysisOutput() = default;
    AnalysisOutput(const AnalysisOutput&) = delete;
    AnalysisOutput& operator=(const AnalysisOutput&) = delete;
    virtual ~AnalysisOutput() = default;

    // The widget the frame shows (its central widget; the frame takes it over).
    virtual QWidget* Widget() = 0;
    // Prints the content below `top` (device pixels of the canvas) under `title`.
    virtual void Print(PrintCanvas& canvas, const QString& title, int top) = 0;
    // Writes the content to a comma-separated file; false, with the reason, when it cannot.
    virtual bool SaveCsv(const QString& fileName, QString* error) = 0;
    // The content as text for the clipboard.
    virtual QString ClipboardText() = 0;
    // The content's values as text for the clipboard, as the content holds them (with the marker
    // characters its cells are drawn by): the same as ClipboardText() where it shows them as they are.
    virtual QString RawClipboardText() { return ClipboardText(); }
    // A picture of the content.
    virtual QImage Image() = 0;
    virtual QFont ContentFont() const = 0;
    virtual void SetContentFont(const QFont& font) = 0;
};

struct AnalysisWindowDesign
{
    QString Name;    // "F1": object name, settings section and registry key
    QString Caption; // "F1 -  Split Analysis (Fastest Splits)"
    QSize ClientSize;
    QKeySequence CloseKey; // the window's own function key closes it
    // The kinds of the tick's change set the report updates on.
    CarChanges CarKinds = 0;
    SessionChanges SessionKinds = 0;
    // A dock site while it floats, whatever "Docking Locked" says (else only while unlocked).
    bool DockSiteWhenLocked = false;
    enum class Settings : uint8_t {
        Standard,     // the form settings with placement, then the frame's keys
        OwnPlacement, // "Left", "Top", "Width", "Height" and the menu checks read by the frame itself
        OwnKeysFirst, // the frame's keys written before the form settings, which prevail
        // No form settings: "Left", "Top", "Width", "Height", "Font", "FontSize" and "Visible" in
        // PlacementSection (shared by every window of the kind), "Docked", "DockSite" and the menu
        // checks in the window's own section.
        PlacementSection,
    };
    Settings SettingsStyle = Settings::Standard;
    QString PlacementSection; // Settings::PlacementSection
    // The popup starts with the frame's items (Refresh ... Close); false: the report adds its own.
    bool StandardItems = true;
    // Saves its settings into the program settings file whenever it is hidden.
    bool SaveWhenHidden = false;
    // Kept on the desktop after its settings are read.
    bool KeepOnDesktopAfterLoad = false;
    QString CsvTitle = QStringLiteral("Save CSV");
    // The CSV dialog starts in LogFolder.
    bool CsvInLogFolder = false;
    QString CsvFilter = QStringLiteral("CSV|*.csv|All Files|*.*");

    // How the live windows (the timing windows, the running order, the pit-lane monitor, the line
    // chart, the time-line audit, the flag-times window, the custom windows) differ:
    // A tool window of the main window under "detach" too (no taskbar entry of its own).
    bool ToolWindowUnderDetach = false;
    // A window dropped onto it while it floats takes both into the dock host (its docking
    // handler); false: it docks only by being dragged onto a dock site.
    bool TakesDrops = true;
    // The user docks it by dragging it by its title, and takes it out by its tab.
    bool DocksByDragging = true;
    // Whether it is a dock site is settled each time it shows (floating and docking not locked)
    // rather than followed as "Docking Locked" changes.
    bool DockSiteSetOnShow = false;
    // The running order: saved as docked into "frmMain" or "pnlTop" it docks into the running-order
    // site, and there it writes "pnlTop"; while docked anywhere it writes its size too.
    bool RunningOrderDocking = false;
    // The popup item "Copy Image To Clipboard" (Ctrl+Shift+C): a picture of the control the popup
    // was opened on.
    bool CopyImageItem = false;
    // "Close" hides it only while it floats.
    bool ClosesOnlyFloating = false;
    // Saves its settings into the program settings file when it is destroyed (SaveOnDestroy).
    bool SaveWhenDestroyed = false;
    // Its form settings keep the column files of data-aware grids in the settings folder (the
    // folder of SettingsPath), named by path; else in the process's current folder.
    bool ColumnFilesInSettingsFolder = false;
};

// What the report does for the frame; every member may be unset.
struct AnalysisReportCalls
{
    // Rebuilds the content from the model (the views).
    std::function<void()> rebuild;
    // Brings the content up to date with one tick's change set.
    std::function<void(const ModelChangeSet& changes)> update;
    // Sees every tick's change set first, whether the window updates, rebuilds or does nothing at
    // that tick (a report that updates from what changed since its last computation).
    std::function<void(const ModelChangeSet& changes)> note;
    // Whether the report takes a dispatcher's event now (unset: it does).
    std::function<bool(RefreshEvent event)> follows;
    // The report's own keys of the window's section.
    std::function<void(const IniFile& ini, const QString& section)> loadSettings;
    std::function<void(IniFile& ini, const QString& section)> saveSettings;
    // The content's font was changed by "Set Font".
    std::function<void()> fontChanged;
    // Around a print job: true before the first page, false after the last.
    std::function<void(bool printing)> printing;
};

// Services of the main window that the frame uses; each may be null or unset.
struct AnalysisFrameServices
{
    DockManager* Docks = nullptr;
    DockSites* DockLocks = nullptr; // "Docking Locked"
    QPointer<QWidget> MainWindow;   // gets the focus when a window is hidden
    // The session's event and track for the print title ("event-track").
    std::function<QString()> EventAndTrack;
    // The program settings file (SaveWhenHidden).
    std::function<QString()> SettingsFile;
};

class AnalysisWindowFrame : public QMainWindow, public AnalysisWindow, public RefreshTarget
{
    Q_OBJECT

public:
    // `parent` null: a top-level window of its own ("detach"); else a tool window of the parent.
    AnalysisWindowFrame(AnalysisWindowDesign design, AnalysisFrameServices services, QWidget* parent);
    ~AnalysisWindowFrame() override;

    const AnalysisWindowDesign& Design() const { return design_; }
    // The content (the frame does not own the output object; the widget becomes its child).
    void SetContent(AnalysisOutput* output);
    AnalysisOutput* Content() const { return output_; }
    AnalysisReportCalls report;

    // The popup menu "ppmMenu" and its items. AddItem adds an item whose shortcut acts only while
    // the frame (or its content) has the focus.
    QMenu* Popup() const { return popup_; }
    QAction* AddItem(const QString& name, const QString& caption, const QKeySequence& shortcut,
                     std::function<void()> handler);
    QAction* Item(const QString& name) const;
    // The check state of an item (false when there is no such item); setting it on a missing item
    // does nothing.
    bool Checked(const QString& itemName) const;
    void SetChecked(const QString& itemName, bool checked);

    // --- AnalysisWindow
    // Open: shown while it floats or sits in a panel; docked as a tab, as long as it has its tab,
    // whether the tab is in front or not (the layout templates and the window lists count it).
    bool IsVisible() const override;
    bool SaveSettings(IniFile& ini, const QString& section, QString* error) override;
    void LoadSettings(const IniFile& ini, const QString& section) override;

    // --- RefreshTarget
    bool Follows(RefreshEvent event) const override;
    void Refresh(RefreshEvent event) override;
    void TickChanges(const ModelChangeSet& changes) override;

    // The rebuild entry: runs the report's rebuild now when the window can be seen, else at its
    // next show.
    void Rebuild();
    // Visible, not minimised, and when docked on the tab that is showing.
    bool CanBeSeen() const;
    // During the report's update: a dispatcher called the frame since the last tick (the update
    // runs for that whatever the change set holds).
    bool UpdateAskedByDispatcher() const { return updateAsked_; }
    bool Docked() const { return !isWindow(); }
    // Whether a hide closes the window: not the system's (minimised), not a docked window's tab
    // going behind another, not the hide that moving it into or out of a dock site brings.
    bool ClosedBy(const QHideEvent* event) const;
    // Whether a window dropped onto this one would dock with it.
    bool IsDockSite() const;
    // Another window dropped onto this one: both go into the dock host.
    bool DockClient(QWidget* dropped);
    // Floats a docked window back to where it was before it docked.
    void UnDock();
    // Writes its settings into the program settings file (hide, destruction).
    void SaveToProgramSettings();
    // Cleared when the user chose not to save the settings at shut-down (SaveWhenDestroyed).
    bool SaveOnDestroy = true;

    // The popup commands.
    void PrintContent();
    void SaveCsv();
    void CopyToClipboard();
    void CopyRawToClipboard();
    void CopyGraphic();
    void SetContentFont();
    void CloseWindow();

    // A floating window without a place of its own opens beside its parent (once, at its first show).
    void setVisible(bool visible) override;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    // The place its settings gave it is none of the user's: it opens beside its parent as a window
    // without a place does.
    void ForgetOwnPlace();

private:
    void AddStandardItems();
    // The section of the placement and font keys.
    QString PlacementSectionFor(const QString& own) const;
    bool Reads(const ModelChangeSet& changes) const;
    void ShowPopup(const QPoint& at);
    void SaveOwnKeys(IniFile& ini, const QString& section);
    void FocusMainWindow();
    // Where the form settings keep grid column files (ColumnFilesInSettingsFolder).
    QString ColumnFolder() const;

    AnalysisWindowDesign design_;
    AnalysisFrameServices services_;
    AnalysisOutput* output_ = nullptr;
    QMenu* popup_ = nullptr;
    bool dockingAllowed_ = false;
    bool dockSiteFlag_ = false; // DockSiteSetOnShow: settled at the last show
    bool updateDue_ = false;    // a dispatcher called since the last tick
    bool updateAsked_ = false;  // updateDue_ as the running tick took it
    bool rebuildDue_ = true;    // the content is stale until the next rebuild
    bool rebuilding_ = false;   // inside the report's rebuild
    bool ownPlace_ = false;     // its settings gave it a place
    bool placedBeside_ = false; // placed beside its parent once
};

// Line printed at the head and foot of a report's pages after the application title.
QString ReportPrintHeader();
