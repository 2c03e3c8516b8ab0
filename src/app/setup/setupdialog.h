#pragma once

// The settings dialog ("frmSetup", caption "Setup"): one tabbed window through which the user sees
// and changes options that other windows own. It keeps no option of its own: the main window's
// option items, its program settings (AppSettings) and the race model's option fields are read by
// the refresh and written back by the controls, each control as its binding says
// (setup/core/setupbindings.h).
//
// Made once at start-up, hidden, and never freed; shown by "Configuration", "Track Editor", "Set
// Fuel Economy" and the pit windows' double click; Esc hides it from any control and gives the
// focus back to the main window. Filling a control never runs an owner's handler: the refresh sets
// every box with its signals blocked; only the user's click writes back.

#include "app/core/themecolours.h"
#include "app/setup/core/columneditor.h"
#include "app/setup/core/reportbindings.h"
#include "app/setup/core/setupbindings.h"
#include "app/setup/trackeditorpage.h"

#include <QDialog>
#include <QFont>
#include <QHash>
#include <QPointer>

#include <array>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

class AnalysisWindowFrame;
class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QStatusBar;
class QFormLayout;
class TfrmCarTracker;
class TfrmGraphAnalysis;
struct GraphRadioBinding;
struct MapLabelBinding;
class QTabWidget;
class QWidget;
class PitStopsPage;
class RaceModel;
class RestoreProgressSink;
struct AppSettings;

// A window that owns options the dialog mirrors: its check items by object name and its apply
// handler. An owner that does not exist (no item function) leaves its controls alone.
struct SetupOwner
{
    // The item of that object name; null when the owner has none.
    std::function<QAction*(const QString& itemName)> item;
    // Sets the item's checked state without running a handler (unset: the item's own setChecked).
    std::function<void(const QString& itemName, bool checked)> setChecked;
    // The option's state by item name (unset: the item's own checked state).
    std::function<bool(const QString& itemName)> isChecked;
    // The owner's apply handler, with the item that changed (null: every option).
    std::function<void(QObject* sender)> apply;

    bool Exists() const { return static_cast<bool>(item); }
};

// The input thread's server as the dialog shows it.
struct SetupServer
{
    QString Address;
    QString Port;
};

// The report windows behind the Reports tab; an unset member, or a window that does not exist,
// leaves its controls alone. The tab never makes a window (the main window's PopUps item makes the
// pit-stop analysis when it is missing).
struct SetupReportServices
{
    // A report window by object name ("F1" to "F4", "frmLapChart", "frmRunningOrder",
    // "frmPitStopAnalysis", "frmDriverPerformance", "frmDriveTimesReport", "frmStintReport").
    std::function<AnalysisWindowFrame*(const QString& name)> window;
    // The open time cards, in list order.
    std::function<QList<AnalysisWindowFrame*>()> timeCards;
    // A time card whose items changed: its columns rebuilt, or (`table`) its table rebuilt, which
    // saves its settings and fills the time-card sub-tab back.
    std::function<void(AnalysisWindowFrame* card, bool table)> refreshTimeCard;
    // The main window's PopUps item clicked: shows a hidden window, hides a shown floating one,
    // restores a minimised one, brings a docked one's tab forward.
    std::function<void(const QString& popupItem)> togglePopUp;
    // An owner's apply handler run with no item (the drive-times report).
    std::function<void(AnalysisWindowFrame* owner)> applyWithoutItem;
    // The value edits' texts as their owners' values show (none while the owner does not exist),
    // and a typed text stored into the owner's value: false, nothing stored, when it does not read.
    // F3's laps to average is computed again once stored.
    std::function<std::optional<QString>(ReportValue value)> valueText;
    std::function<bool(ReportValue value, const QString& text)> setValueText;
    // The driver-performance report rebuilt.
    std::function<void()> rebuildDriverPerformance;
    // The pit-stop table made anew.
    std::function<void()> refreshPitStops;
};

// The Database tab's restore and the General tab's clean-up: unset members skip their step.
struct SetupDatabaseServices
{
    // The one restore routine of the program: the file's latest session, or (restoreStored) the
    // session of the open database that started at `sessionStart` (0: the latest). True when the
    // restore started; it runs on between turns of the event loop.
    std::function<bool(const QString& file, std::shared_ptr<RestoreProgressSink> progress)> restoreFile;
    std::function<bool(double sessionStart, std::shared_ptr<RestoreProgressSink> progress)> restoreStored;
    // Asks the running restore to stop at its next row.
    std::function<void()> abortRestore;
    // Calls `changed` (while `receiver` lives) when a restore starts (true) or ends (false),
    // whichever command started it.
    std::function<void(QObject* receiver, std::function<void(bool running)> changed)> watchRestore;
    // The folder the restore's file dialog opens in.
    std::function<QString()> loadFolder;
    // The files the program has open (the raw log being written, the session database with its
    // journal files): Clean never deletes them.
    std::function<QStringList()> openFiles;
};

// What the dialog reads and calls; unset members skip their step.
struct SetupServices
{
    SetupOwner main;
    RaceModel* model = nullptr;
    AppSettings* settings = nullptr;

    // The fastest-splits strip: its rows laid out again; its titles (and, from a radio item, the
    // maps' "vs P1" items) again.
    std::function<void()> layOutFastestSplits;
    std::function<void(bool fromItem)> updateFastestSplitsMenus;
    // The team-car list in RaceModel::TeamCars normalised and applied.
    std::function<void()> setTeamCar;
    // The main window's colour and font commands (each opens its dialog).
    std::function<bool(ColourChoice choice)> setColour;
    std::function<void()> setAnnouncementColour;
    std::function<void()> setAnnouncementFont;
    std::function<void()> setResultsFont;
    std::function<void()> setLiveSectionsFont;
    // The fonts the labels show.
    std::function<QFont()> resultsFont;
    std::function<QFont()> liveSectionsFont;
    std::function<QFont()> announcementFont;
    // The program settings file written (the main window's ordered save).
    std::function<bool()> saveProgramSettings;
    // The input thread's server; none without an input thread.
    std::function<std::optional<SetupServer>()> server;
    // The connection change: the input thread closes, takes the server as its primary one and
    // saves it (the thread reconnects by itself; the call does not wait).
    std::function<void(const SetupServer& server)> changeServer;
    // The local address the input thread binds at its next connect.
    std::function<void(const QString& address)> setLocalAddress;
    // This host's IPv4 addresses.
    std::function<QStringList()> localAddresses;
    // The session filter (already trimmed and upper-cased) into the decoder, then the main
    // window's "Filter Session" caption and its saved key.
    std::function<void(const QString& filter)> setSessionFilter;
    // The input buffer emptied under its lock and the processed count zeroed.
    std::function<void()> resetInput;
    // The folder of "ServerAddress.txt" (unset: DataFolder).
    std::function<QString()> dataFolder;

    // The results grid: the settings' column layout (AppSettings::ResultsColumns) put on the grid,
    // the column whose title the user is editing there (-1 none), the track's section names.
    std::function<void()> applyColumns;
    std::function<int()> editingColumn;
    std::function<QStringList()> sectionNames;
    // The keyboard focus back to the main window.
    std::function<void()> focusMainWindow;

    SetupReportServices reports;
    // The owners of the Graphing and Track map tabs: the main graph window and the main track map
    // (null while they do not exist). The GPS Map tab writes the race model's TrackMapState.
    std::function<TfrmGraphAnalysis*()> graphWindow;
    std::function<TfrmCarTracker*()> trackMap;
    SetupDatabaseServices database;
    // The Pit Stops tab: the input lock every writer of the live model holds; the pit windows (an
    // owner that may be absent: its display items, its minimum-stop recalculation without a
    // prompt, its table font); the main window's average-lap override without a prompt.
    std::mutex* inputLock = nullptr;
    SetupOwner pitWindows;
    std::function<void()> applyMinimumPitStopTime;
    std::function<QFont()> pitStopFont;
    std::function<void(const QFont& font)> setPitStopFont;
    std::function<void()> overrideAverageLaptime;
    // The Track Editor tab (its model and input lock are the ones above).
    TrackEditorServices trackEditor;
};

class TfrmSetup : public QDialog
{
    Q_OBJECT

public:
    TfrmSetup(SetupServices services, QWidget* parent = nullptr);
    ~TfrmSetup() override;

    SetupServices& Services() { return services_; }

    // The refresh: every general control from its owner. Runs at each show; owners call it after
    // their option changes while the dialog is visible.
    void RefreshSettings();
    QTabWidget* Pages() const { return pgMain_; }
    // The page of the "Pit Stops" tab.
    PitStopsPage* PitStops() const { return pitStopsPage_; }
    // The page of the "Track Editor" tab.
    TrackEditorPage* TrackEditor() const { return trackEditorPage_; }
    QWidget* Tab(const QString& objectName) const;
    // Shows the tab (by object name) and the dialog, raised.
    void ShowOnTab(const QString& tabName);

    // The status bar's first panel: the characters waiting in the input buffer.
    void ShowInputBacklog(qsizetype waiting);
    // The decoder's count of processed messages.
    void ShowProcessedCount(int count);

    // Apply: folders, every number field, the connection, the deltas, the recent addresses, the
    // tow filter and the save of the program settings.
    void ApplySettings();
    // A number field left (or Enter pressed in it): its value into the setting.
    void FieldChanged(QLineEdit* edit);

    // The primitives of the mirrors, for the tabs of other owners.
    // Clicks an owner item as a menu does: its state turns over (a radio item that is on turns
    // off), then its handler runs.
    static void ClickItem(const SetupOwner& owner, const QString& itemName);
    // The same for an item at hand (a disabled item does nothing).
    static void ClickAction(QAction* item);
    // Sets an owner item's state without a handler.
    static void SetItemChecked(const SetupOwner& owner, const QString& itemName, bool checked);
    // An owner item's state (false without the item).
    static bool ItemChecked(const SetupOwner& owner, const QString& itemName);
    // Sets a box without running its click handler.
    static void FillQuietly(QAbstractButton* box, bool checked);

    // The recent addresses read again from "ServerAddress.txt" (a missing file leaves them).
    void LoadRecentAddresses();
    // The connection change on leaving the address or port box.
    void UpdateConnectionSettings();
    ColumnLists& Columns() { return columnLists_; }

    // The Reports tab's sub-tab fillers: each sets its controls quietly from its owner and changes
    // no option; callable at any time, visible or not. The owners call theirs after their option
    // changes.
    void FillReportPage(ReportPage page);
    void tabF1Show() { FillReportPage(ReportPage::F1); }
    void tabF2Show() { FillReportPage(ReportPage::F2); }
    void tabF3Show() { FillReportPage(ReportPage::F3); }
    void tabF4Show() { FillReportPage(ReportPage::F4); }
    void tabF6Show() { FillReportPage(ReportPage::F6); }
    void tabF8Show() { FillReportPage(ReportPage::F8); }
    void tabF9Show() { FillReportPage(ReportPage::F9); }
    void tabVI2Show() { FillReportPage(ReportPage::VI2); }
    void tabDriverPerformanceShow() { FillReportPage(ReportPage::DriverPerformance); }
    void tabStintsShow() { FillReportPage(ReportPage::Stints); }
    // The Graphing tab's filler (each time the tab is shown): every control from the graph window,
    // quietly; without a graph window only the Analysis Type group, at index 0.
    void tabGraphingShow();
    // The GPS Map tab's filler, its exit handler (the six boxes read in order, the track definition
    // saved) and its nudging keys (Ctrl + an arrow, Shift for ten steps).
    void tabGPSMapShow();
    void UpdateGPSSettings();
    void AdjustGPSSettings(QObject* watched, const QKeyEvent& key);
    // "Browse" (and a double click on the map file): the map's Load Map, then the refresh.
    void LoadTrackMap();

    // Whether the dialog shows the Reports tab on that sub-tab.
    bool ReportPageShowing(ReportPage page) const;
    QTabWidget* ReportSubTabs() const { return pgReports_; }

    // The Database tab and the folder rows of the General tab.
    // Restore Session, or (while one runs) Abort Restore.
    void btnSelectDatabaseClick();
    void MergeSessions();
    // The table names into the combo.
    void tabDatabaseShow();
    // The table of that name into the grid (other texts do nothing).
    void cbxTablesChange(const QString& text);
    // The custom query box's statement run (only when its text changed since the last run): on a
    // read-only connection of its own, off the input lock, its rows shown in pages as the grid
    // scrolls; "Cancel" stops it.
    void UpdateCustomQuery();
    void CancelCustomQuery();
    void SelectSession();
    void mnuResizeGridClick();
    void btnLogPathClick() { PickPathFolder(true); }
    void btnDatabasePathClick() { PickPathFolder(false); }
    void DeleteLogfiles();
    void btnDeleteSessionFilesClick();
    // Whether a restore runs (the Restore button's caption says so).
    bool RestoreRunning() const;

    // The colour of a field whose text was refused.
    static QColor RefusedColour();
    bool FieldRefused(const QLineEdit* edit) const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    // setuptabs.cpp
    void BuildTabs();
    QWidget* BuildGeneralTab();
    QWidget* BuildResultsTab();
    QWidget* BuildColumnEditor(QWidget* parent);
    QWidget* BuildLiveSectionsTab();
    QWidget* BuildPitStopsTab();
    QWidget* BuildTrackMapTab();
    QWidget* BuildTrackEditorTab();
    // A top tab became visible: its filler.
    void TabShown(QWidget* tab);
    // setupmaps.cpp
    TfrmCarTracker* TrackMap() const;
    QWidget* BuildGpsMapTab();
    void FillTrackMapTab();
    // Every enabled option box into its map item; a label box as sender redraws the map.
    void ApplyMapOptions(QCheckBox* sender);
    void MapLabelClicked(const MapLabelBinding& binding);
    void MapEditLeft(QLineEdit* edit);
    // setupgraphing.cpp
    TfrmGraphAnalysis* GraphWindow() const;
    QWidget* BuildGraphingTab();
    void UpdateGraphVisibility(TfrmGraphAnalysis* graph);
    void GraphRadioClicked(const GraphRadioBinding& radio, int index);
    void GraphEditLeft(QLineEdit* edit);
    void SelectSection(QListWidgetItem* entry);
    void AddOptionBoxes(SetupTab tab, class QGridLayout* grid, int columns);
    QGroupBox* AddRadio(const RadioBinding& radio, QWidget* parent);
    // A field with its caption; `onExit` runs when it is left and on Enter (none: neither does anything).
    QLineEdit* AddEdit(class QFormLayout* form, const char* name, const char* caption,
                       std::function<void(QLineEdit*)> onExit);
    QLabel* AddClickLabel(const char* name, const char* caption, bool doubleClick, QWidget* parent);
    // setupreports.cpp
    QWidget* BuildReportsTab();
    QWidget* BuildReportPage(const ReportPageInfo& info);
    AnalysisWindowFrame* ReportOwner(ReportPage page) const;
    void ReportBoxClicked(const ReportBox& box, bool checked);
    void ReportListClicked(const ReportList& list, QListWidgetItem* entry);
    void RunReportAction(ReportPage page, ReportAction action);
    void ReportEditLeft(const ReportEdit& edit);
    void ApplyToAllTimeCards();
    void FillReportBoxes(ReportPage page, AnalysisWindowFrame* owner);
    void FillReportList(const ReportList& list, AnalysisWindowFrame* owner);
    void FillReportEdits(ReportPage page);
    void ApplyReportEnableRules(ReportPage page);
    // A field of a hosted page served by the dialog's own exit handler.
    void AdoptEdit(QLineEdit* edit, std::function<void(QLineEdit*)> onExit);
    // setupdatabase.cpp
    QWidget* BuildDatabaseTab();
    // A path box of the General tab with its Browse and Clean buttons.
    void AddFolderRow(class QFormLayout* form, bool log);
    void PickPathFolder(bool log);
    void CleanFolder(const char* edit, const QString& question, const QStringList& masks);
    class SqlDatabase* SessionSql() const;
    // After the model was restored: the browser shows no stale rows.
    void SessionReopened();
    // A restore (of this dialog or of the Restore Session command) started or ended: the Restore
    // button's caption follows.
    void RestoreRunningChanged(bool running);
    void ShowTitleBeforeRestore();
    void ShowDatabaseError(const QString& text);
    // setupdialog.cpp
    void OptionClicked(const OptionBinding& binding, bool checked);
    void RadioClicked(const RadioBinding& radio, int index);
    void ColourLabelClicked(const QString& name);
    void FillOptionBoxes();
    void FillRadio(const RadioBinding& radio);
    void FillColourLabels();
    void FillNumbers();
    void SetText(const char* edit, const QString& text);
    // setupcolumns.cpp
    void FillColumnLists();
    void ShowColumnLists(int selectedRow);
    void ColumnsChanged(int selectedRow);
    void AddField();
    void RemoveField();
    void MoveField(int by);
    void AddTopLaps();
    void AddCustomField();
    void UpdateHint(class QListWidget* list);
    // setupconnection.cpp
    bool ReadServer(SetupServer& server);
    void RememberAddress(const QString& address);
    void SessionFilterEdited(const QString& text);
    // setupfields.cpp
    void SetHighlightCar();
    void UpdateRowsToShade();
    void TowThresholdLeft(QLineEdit* edit);
    // A field's colour: red for a refused text, else the plain colour.
    void MarkField(QLineEdit* edit, bool accepted);
    // Reads one number field into its setting; false (nothing stored) when it is refused.
    bool StoreField(QLineEdit* edit, bool fromApply);

    SetupServices services_;
    QTabWidget* pgMain_ = nullptr;
    QStatusBar* statusBar_ = nullptr;
    QLabel* statusPanel_ = nullptr;
    QLabel* labInCount_ = nullptr;
    QHash<QString, QCheckBox*> boxes_;
    QHash<QString, QButtonGroup*> radios_;
    QHash<QString, QGroupBox*> radioBoxes_;
    QHash<QString, QLineEdit*> edits_;
    QHash<QString, QLabel*> labels_;
    QHash<const QObject*, std::function<void(QLineEdit*)>> exitHandlers_;
    QHash<const QObject*, bool> labelDoubleClick_;
    class QComboBox* edtAddress_ = nullptr;
    class QComboBox* cbxLocalAddr_ = nullptr;
    class QListWidget* lbxFields_ = nullptr;
    class QListWidget* lbxSelected_ = nullptr;
    class QComboBox* cbxFieldType_ = nullptr;
    class QComboBox* cbxFieldSection_ = nullptr;
    QTabWidget* pgReports_ = nullptr;
    PitStopsPage* pitStopsPage_ = nullptr;
    QListWidget* sectionList_ = nullptr;
    QFormLayout* graphNumbers_ = nullptr;
    std::array<QLineEdit*, 6> gpsBoxes_{};
    TrackEditorPage* trackEditorPage_ = nullptr;
    ColumnEditor columnEditor_;
    ColumnLists columnLists_;
    // The Database tab.
    QLabel* statusRestore_ = nullptr;
    class QPushButton* btnSelectDatabase_ = nullptr;
    // The caption before "Restoring Session": it comes back when the restore ends.
    QString titleBeforeRestore_;
    QTabWidget* pgDatabaseTables_ = nullptr;
    class QComboBox* cbxTables_ = nullptr;
    class DBGrid* dbgSelectedTable_ = nullptr;
    class DBGrid* dbgCustomQuery_ = nullptr;
    QLineEdit* edtCustomQuery_ = nullptr;
    class TableBrowserModel* selectedTable_ = nullptr;
    class UserQueryModel* customQueryRows_ = nullptr;
    class QPushButton* btnCancelQuery_ = nullptr;
    QLabel* lblQueryStatus_ = nullptr;
    std::optional<QString> lastCustomQuery_;
    bool customQueryOpened_ = false;      // the last statement reads rows: it was opened as a query
    bool recentAddressesRefused_ = false; // the address list file was refused (said once)
    void CustomQueryFailed(const QString& message, bool cancelled);
    void ShowCustomQueryStatus();
    class QMenu* ppmDatabase_ = nullptr;
};
