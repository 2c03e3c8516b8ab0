#pragma once

// The main window's window management: the "PopUps" commands that show or toggle the analysis
// windows, the numbered timing and custom windows, graph and map windows, the three analysis
// maps, "Close All Popups", "Undock All", "Open all popups", the "Windows" menu with "Reset",
// "Main", the dock sites (through the DockManager) with the dock host, and the main window's size
// rules with the track map panel's stored width ("MapWidth").
//
// Installed once on the main window (InstallWindowManagement), before start-up creates the other
// windows: it registers the dock host's factory and fills the enableTrackMap step. The rules it
// applies live in app/core/windowrules.h.

#include "app/core/windowregistry.h"
#include "app/core/windowrules.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <utility>

class DockManager;
class IniFile;
class QAction;
class QWidget;
class TfrmDockHost;
class TfrmMain;
class WindowSet;

class WindowManagement : public QObject
{
    Q_OBJECT

public:
    WindowManagement(TfrmMain& main, WindowSet& windows);
    ~WindowManagement() override;

    DockManager& Docks() { return *docks_; }
    TfrmDockHost* DockHost() const;

    // The window a "PopUps" item shows (the pit stop analysis is made when missing); null when
    // there is none or it could not be made.
    QWidget* PopupWindow(const QString& itemName);
    // The PopUps window items (TfrmMain.togglePopUps).
    void togglePopUps(const QString& itemName);
    // Shows, toggles or brings forward a window by where it sits.
    void ShowOrToggleWindow(QWidget* window);

    // "Scoreboard": saves the results layout, then opens a timing window in the first free slot.
    QWidget* OpenTimingWindow();
    // "Add Custom Popup": a new custom window in a new slot.
    QWidget* AddCustom();
    // "Add Graph": the first graph window slot that is empty or holds a hidden window (a hidden
    // window is shown again with its chart and lists), else a new slot at the end; the window reads
    // DataFolder + "Graph_" + slot + ".ini" (never written) and is shown.
    QWidget* NewGraphWindow();
    // "Add Map": a new map window.
    QWidget* AddMap();
    // The analysis maps; `command` false for a layout-template load (visibility from the settings).
    QWidget* ShowAnalysisMap(const QString& key, bool command);

    // A window of a group (custom, graph or map) made in `slot`, named and tagged with it and shown;
    // null for the other groups or when it cannot be made (layout templates).
    AnalysisWindow* MakeGroupWindow(WindowGroup group, qsizetype slot);
    // Hides and frees every timing, custom, extra map and extra graph window (layout templates).
    void FreeTemplateWindows();

    void CloseAllPopups();
    void UndockAll();
    // Clicks the PopUps items one after the other (10 ms apart).
    void OpenAllPopups();
    // The "Windows" menu as it opens: one item per visible floating window.
    void updateWindowsList();
    // An item of the "Windows" menu was clicked.
    void SelectWindow(const QString& itemCaption);
    void ResetWindowLocation();
    void mnuMainClick();

    // The primary track map window is made (start-up) and watched for floating.
    void EnableTrackMap();
    // The main window was resized: its maximum height.
    void FormResize();
    // The track map panel follows the primary map window: emptied while it floats visible (its
    // width kept as "MapWidth"), given back its width when it returns.
    void pnlTrackMapResize();

    // "Load Settings": the timing, custom, graph and map windows, time cards and analysis maps
    // re-read their settings from the image (each timing window its "TimingWindow_" section).
    void ReloadExtraWindows(const IniFile& ini);

    // Writes the results layout before a timing window opens (results grid). Unset: the check
    // states of the results popup menu are written into the main window's section.
    std::function<void(IniFile& ini)> saveResultsLayout;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ConnectItems();
    void BuildDockSites();
    QWidget* Existing(const QString& objectName) const;
    QWidget* FloatingWindow(const QString& objectName) const;
    void CloseIfFloating(const QString& objectName);
    void CloseIfExists(const QString& objectName);
    void FreeGroup(WindowGroup group);
    // A new window of a group in `slot`, shown.
    std::pair<QWidget*, AnalysisWindow*> MakeInSlot(WindowGroup group, const QString& className,
                                                    const QString& namePrefix, const QString& caption, qsizetype slot,
                                                    bool show = true);
    void SetMapItems(QWidget* map, const AnalysisMapInfo& info);
    QString CheckedTemplateItem() const;
    void OpenNextPopup(QStringList items);

    TfrmMain& main_;
    WindowSet& windows_;
    DockManager* docks_;
    QPointer<QWidget> trackMapPanel_;
    bool mapPanelEmptied_ = false;
};

// Makes the main window's window management (a child of the main window).
WindowManagement& InstallWindowManagement(TfrmMain& main, WindowSet& windows);
// The main window's window management, or null when none was installed.
WindowManagement* FindWindowManagement(const TfrmMain& main);
