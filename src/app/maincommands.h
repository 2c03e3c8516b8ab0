#pragma once

// The main window's small commands: settings export and import, registry clean-up, About, the Help menu's web pages,
// the grids' "Copy Graphic To Clipboard", the entry points of the settings dialog, the track editor, the CSV importer,
// quick print, print setup and the spreadsheet export, and the repair and diagnostic commands on the race model (Reset,
// Unstick Cars, Create TimeCard table, Post Pit Settings, Lap Chart Graph, Validate Timelines, Populate Lap Data, Fix
// Map, Test).
//
// A command that hands over to another window shows the window start-up made under its object
// name, or the hook of `hooks` for it does the handing over. While neither is there (the window's
// part is not built yet) the item is greyed, in its menu and for its shortcut: it is set again when
// the main window shows and each time its menu opens.

#include "app/core/settingsarchive.h"

#include <QObject>
#include <QString>
#include <QUrl>

#include <cstdint>
#include <functional>
#include <optional>

class QAction;
class QWidget;
class TfrmMain;
struct FileDialogRequest;

class MainCommands : public QObject
{
    Q_OBJECT

public:
    explicit MainCommands(TfrmMain& main);

    // What "Configuration" gives the settings dialog before it shows.
    struct ConfigurationFields
    {
        QString LogFolder;
        QString DatabaseFolder;
        // The input thread's socket address and port; none without an input thread.
        std::optional<QString> Address;
        std::optional<QString> Port;
    };

    struct Hooks
    {
        // The archive file the export and import dialogs give; empty when cancelled. Unset: the
        // file dialog.
        std::function<QString(const FileDialogRequest& request)> chooseArchive;
        // About: shows the program update window (after the alert was hidden). Unset: the window
        // "OrvaneUpdater" is shown and raised.
        std::function<void()> showUpdateWindow;
        // Configuration: fills the settings dialog's fields and shows it.
        std::function<void(const ConfigurationFields& fields)> showConfiguration;
        // Track Editor: the settings dialog on its track editor tab.
        std::function<void()> showTrackEditor;
        // Import: runs the CSV importer modally with its file dialog in `replayFolder`.
        std::function<void(const QString& replayFolder)> runCsvImporter;
        // The primary track map: its display timer stopped (false) or started (true) around the
        // importer, and laid out again after it.
        std::function<void(bool running)> setMapDisplayTimer;
        std::function<void()> resizeMap;
        // Test: the visible custom windows follow the track map while the map draws into the main
        // window's image.
        std::function<void()> followTrackMap;
        // The main track map moved, docked or floated: every custom window linked to it follows.
        std::function<void()> followMainMap;
        // The decoder's timeline monitor for a lap start time of day. Unset: the decoder's own.
        std::function<void(int64_t lapStart)> timelineMonitor;
    };
    Hooks hooks;

    // --- Layout
    // "Export Settings": the data folder's settings files into a chosen archive; "Include saved
    // passwords?" (default No) decides whether the upload passwords go with them. True when
    // an archive was written.
    bool mnuExportSettingsClick();
    // "Import Settings": a chosen archive back into the data folder, then every setting read
    // again. An archive that is damaged, too large or holds anything but settings files is refused
    // with a message, and nothing is changed then; secrets not kept are named in a message. The
    // archive is read on a worker thread, so the window stays responsive; the outcome is applied
    // on this thread and signalled by settingsImported(). True when the import started.
    bool mnuImportSettingsClick();
    // An import is running.
    bool ImportingSettings() const { return importing_; }

    // --- Help
    // "Delete Old Versions?": Yes removes the other versions' records and program files, No only
    // their records.
    void CleanRegistry();
    void DisplayAbout();
    // The web-page items follow [Help] BaseURL: disabled without a usable base; the site's item is
    // captioned with the base's host.
    void UpdateWebPageItems();
    // Opens the page of a web-page item; false when the item has no page.
    bool OpenWebPage(const QString& itemName);
    // "Copy Graphic To Clipboard" of a grid popup's item.
    void CopyGraphicToClipboard(QAction* item);
    void PopulateLapData();
    void FixMap();
    void est1Click();

    // --- File
    void ConfigurationDialog();
    void ShowTrackEditor();
    void Import();
    void mnuQuickPrintClick();
    void PrintSetup();
    void ExcelExport();
    void mnuResetClick();
    void mnuUnstickCarsClick();
    void mnuCreateTimeCardtableClick();

    // The items that hand over to another window (Configuration, Track Editor, Import, Quick Print,
    // Export to Excel, Post Pit Settings, Fix Map and Test) enabled while that window is there.
    void UpdateWindowItems();
    // Whether the item's window (or the hook that stands for it) is there; true for other items.
    bool WindowItemAvailable(const QString& itemName) const;

    // --- PopUps, Options
    void mnuPostPitSettingsClick();
    void mnuLapGraphClick();
    // After "Validate Timelines" flipped.
    void mnuValidateTimelinesClick();

private:
    // The window start-up made under the object name, unless it is the start-up placeholder.
    QString ChooseArchive(bool save);
    // [Help] BaseURL as a web page base; none when unset or unusable.
    std::optional<QUrl> WebPageBaseSetting() const;
    QWidget* BuiltWindow(const QString& objectName) const;
    bool ShowBuiltWindow(const QString& objectName);
    void RunTimelineMonitor(int64_t lapStart);
    bool eventFilter(QObject* watched, QEvent* event) override;

    // The outcome of an import the worker ran, on this thread.
    void FinishImport(const QString& archive, const SettingsArchiveResult& result);

    TfrmMain& main_;
    bool importing_ = false;

signals:
    // An import ended: the settings were put back and read again (true) or it was refused.
    void settingsImported(bool ok);
};

// Makes the commands (a child of the main window, object name "MainCommands") and connects their
// items.
MainCommands& InstallMainCommands(TfrmMain& main);
// The main window's commands, or null before InstallMainCommands.
MainCommands* FindMainCommands(const TfrmMain& main);
