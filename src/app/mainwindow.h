#pragma once

// The main window (TfrmMain): its panels, its menus and its life cycle.
//
//   creation   registerVersion (constructor): the single-instance wait under INSTALLING/UPDATING,
//              the data folder (DataFolderOk), LogFolder and DatabaseFolder, [Application] Version,
//              the restored form settings and menu check states, QRankLap, the theme, the emptied
//              live session, the caption "ThreadID:<id>"           (mainwindow_create.cpp)
//   first show FormShow, once: InitForm, LoadSettings(this), toggleMenuItem(null), the input tick,
//              the track map, the update notice, the layout template, the connection, the
//              web-socket client                                      (mainwindow_show.cpp)
//   InitForm   the settings file into the window and the settings values, the decoder, the session
//              database rotated to "lastdatabase.abs", the fixed menu states (initform.cpp)
//   reload     LoadSettings: every window re-reads its settings from a chosen file; later saves
//              still go to the usual file                             (loadsettings.cpp)
//   activation FormActivate: reconnects when needed, starts the status tick
//   closing    FormCloseQuery (the close question, closequestion.cpp), then FormClose, the 16
//              shut-down steps reported in the caption              (shutdown.cpp)
//
// The feed processing is the input loop (feed/inputloop.h), made with the window over the process's
// feed input, the window's decoder, race model and options, and wired to the window in
// mainwindow_input.cpp: its tick runs from the first show to the first step of the shut-down, its
// commands sit in the menus, its questions go through the dialogs, its captions and announcements
// show here. The option items of the menus mirror the OptionSet both ways.
//
// Steps that belong to other parts of the program are the hooks of `steps` (mainwindowsteps.h).
// The panels are empty frames that those parts fill: pnlTop (session status grid and
// announcements), pnlTrackMap (map image), pnlSessionResults (results grid), pgMain's tabPQ
// (live sections), all on pgMaster's first page tabDefault ("Main"). Window management
// (windowmanagement.h) makes pgMaster, pgMain, pnlRightSide and splRunningOrder dock sites.

#include "app/core/appsettings.h"
#include "app/core/displaycaption.h"
#include "app/core/programsettingsstore.h"
#include "app/core/timecarddispatch.h"
#include "app/mainmenus.h"
#include "app/mainwindowsteps.h"
#include "shared/startup.h"

#include <QElapsedTimer>
#include <QMainWindow>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

class FeedInput;
class IniFile;
class InputLoop;
class GetSessionClient;
class LogUploader;
class RelayServer;
class SessionClose;
class SessionFileCommands;
class TimingServerConnection;
class OptionSet;
class AnnouncementBoard;
class ClassFilter;
class DockSites;
class OptionCommands;
class OptionToggle;
class AnnouncementPanel;
class DisplayLoop;
class PitStatusImage;
class StatusPanelModel;
class StatusPanelView;
class RefreshDispatchers;
class TfrmAlert;
class QFrame;
class QLabel;
class QListWidget;
class QTabWidget;
class QTableWidget;
class QSplitter;
class RaceModel;
class TTallyrig;
class WindowRegistry;
class WindowRaiseListener;
class WindowSet;

class TfrmMain : public QMainWindow
{
    Q_OBJECT

public:
    struct Context
    {
        RaceModel* Model = nullptr;         // null: TheRaceModel()
        FeedInput* Input = nullptr;         // null: TheFeedInput()
        OptionSet* Options = nullptr;       // null: TheOptionSet()
        WindowRegistry* Windows = nullptr;  // required
        QStringList Arguments;              // empty: the process's own (program path first)
        InstanceGuardOptions InstanceGuard; // its arguments default to Arguments
    };

    // Builds the window and its menus. The creation handler (registerVersion) runs next, once the
    // steps are filled (the program entry calls it).
    explicit TfrmMain(const Context& context, QWidget* parent = nullptr);
    ~TfrmMain() override;

    MainWindowSteps steps;
    // The program's other windows (set by the program entry); the start-up placeholders of the
    // windows that the main window creates itself (the primary track map) come from it.
    WindowSet* Windows_ = nullptr;

    // --- State -------------------------------------------------------------------------------
    bool DataFolderOk = false;
    QString ProgramVersion;
    int QRankLap = -1;
    // Car numbers whose time cards wait for the display loop.
    QStringList PendingTimeCardCars;
    // Connecting to the timing server is wanted (no offline switch).
    bool ConnectionWanted = true;
    // The driver ratings ("Drivers.txt" in the data folder, buffered): section "Driver
    // Classification" maps a driver's name to a rating, "BestSplits" (F1, F2) and "BestLap" (F4)
    // hold the states of the windows' rating items. Read at start-up once the data folder is known,
    // written out when the window goes; null before.
    IniFile* DriverRatings() { return driverRatings_.get(); }

    RaceModel& Model() { return model_; }
    WindowRegistry& Windows() { return windows_; }
    AppSettings& Settings() { return settings_; }
    ProgramSettingsStore& SettingsStore() { return store_; }
    MainMenus& Menus() { return *menus_; }
    QAction* Item(const QString& name) const { return menus_->item(name); }
    // The process-wide decoder, made with the window (so the input loop can refer to it); InitForm
    // reads its settings and connects its notices. Its switches are freed at shut-down.
    TTallyrig* Decoder() { return decoder_.get(); }
    // The feed processing, made with the window and living as long.
    InputLoop& Loop() { return *loop_; }
    // The timing-server connection: the input thread, the raw feed log and their commands.
    TimingServerConnection& Connection() { return *connection_; }
    FeedInput& Input() { return input_; }
    // Save Session / Load Session, the session close and the log upload (mainwindow_session.cpp).
    SessionFileCommands& SessionFiles() { return *sessionFiles_; }
    SessionClose& SessionCloser() { return *sessionClose_; }
    LogUploader& Uploader() { return *uploader_; }
    // The relay server ("Relay Server") and the Get Session client (mainwindow_session.cpp).
    RelayServer& Relay() { return *relay_; }
    GetSessionClient& SessionClient() { return *getSession_; }
    // toggleRelayServer: the listener follows "Relay Server" (`fromItem`: its click, which asks).
    void toggleRelayServer(bool fromItem);
    // The file the Save Session and Load Session dialogs give (tests answer them here): the
    // chosen file, none when cancelled.
    std::function<std::optional<QString>(const QString& proposed, bool save)> ChooseSessionFile;
    // "Get Session in progress ..." with OK and Abort (tests answer it here): true for OK.
    std::function<bool(const QString& text)> ConfirmGetSessionContinue;
    OptionSet& Options() { return options_; }
    // Sets a check item, through its option when it mirrors one (a command's own check item, whose
    // state core code keeps, follows only its option).
    void SetItemChecked(const QString& name, bool checked);
    const QStringList& Arguments() const { return arguments_; }
    // The file the session database was opened on by the last rotation.
    QString SessionDatabaseFile() const { return databaseFile_; }

    // --- Panels ------------------------------------------------------------------------------
    QTabWidget* pgMaster = nullptr;
    QWidget* tabDefault = nullptr;
    QFrame* pnlTop = nullptr;
    QTableWidget* sgdSessionStatus = nullptr;
    PitStatusImage* imgPitStatus = nullptr; // the flag word beside the status grid
    QListWidget* lstAnnouncements = nullptr;
    QSplitter* splMain = nullptr;
    QFrame* pnlTrackMap = nullptr;
    QLabel* imgTrackmap = nullptr;
    QSplitter* splLinearMap = nullptr;    // the map image, then pnlRightSide
    QFrame* pnlRightSide = nullptr;       // dock site of the linear map
    QSplitter* splRunningOrder = nullptr; // the map and results, then a docked running order
    QLabel* txtAnnouncements = nullptr;   // the announcement bar over the track map
    QFrame* pnlSessionResults = nullptr;
    QTabWidget* pgMain = nullptr;
    QWidget* tabPQ = nullptr;
    QFrame* pnlSplits = nullptr;

    // --- Timers ------------------------------------------------------------------------------
    QTimer tmrDisplay; // 500 ms: the display tick
    QTimer tmrStatus;  // 1 s: the status tick

    // --- Life cycle --------------------------------------------------------------------------
    void registerVersion();
    void InitForm(QObject* sender);
    void LoadSettings(QObject* sender);
    // Every setting read again from the program settings file, as the show routine reads them
    // (the decoder's, the main window's, every other window's, the options, the checked layout
    // template), without moving the session database or touching the connection.
    void RereadSettings();
    void FormShow();
    void FormActivate();
    // True when the window may close.
    bool FormCloseQuery();
    // The shut-down. A changed session is saved on a thread of its own while the window goes on
    // answering (repainting, its caption counting the seconds) but takes no input; the steps after
    // the save follow when it ends, and the window then closes.
    void FormClose();
    // The shut-down has begun and its session save is still under way.
    bool SavingAtClose() const { return closing_ && !closed_; }
    bool FirstShowDone() const { return firstShowDone_; }

    // The one way to put a progress text into the announcement list.
    void AddAnnouncement(const QString& text);
    // A race-control message with its time stamp (a date-time; 1.0 or less: none) for the
    // announcement bars and the list (mainwindow_display.cpp).
    void ShowAnnouncement(const QString& message, double timestamp);

    // --- Display loop, refresh dispatchers, time cards (mainwindow_display.cpp) -------------------
    // The display loop's refresh steps and hooks are filled by the parts that own them.
    DisplayLoop& Display() { return *display_; }
    RefreshDispatchers& Dispatchers() { return *dispatchers_; }
    TimeCardDispatch& TimeCards() { return *timeCards_; }
    AnnouncementBoard& Announcements() { return *announcements_; }
    AnnouncementPanel& AnnouncementWidgets() { return *announcementPanel_; }
    // The session status panel (mainwindow_status.cpp): its computing half and its widgets.
    StatusPanelModel& StatusPanel() { return *statusPanel_; }
    StatusPanelView& StatusPanelWidgets() { return *statusView_; }
    // The alert window (null until start-up made it).
    TfrmAlert* Alert() const;
    void triggerUpdateDisplays();
    void UpdateDisplays();
    void tmrStatusTimer();
    void RefreshLapPopups();
    void RefreshBestLapPopups();
    void RefreshSectionPopups();
    void RefreshLivePopups();
    void DisplayTimeCard(TimeCardSender sender);
    // "Refresh" (all false) and "Refresh All" (true).
    void refreshGrids(bool all);
    // The settings dialog's commands for the announcement list.
    void SetAnnouncementFont();
    void SetAnnouncementHightlightColor();
    // Shows a message for the user; safe to call from any thread (it is shown on the main thread).
    void PostMessage(const QString& text);
    // The caption (the status line).
    void SetCaption(const QString& text);

    // --- Program options (mainwindow_options.cpp) ---------------------------------------------
    // The shared handler of the option items: applies the change of `sender` (an option item, a
    // class item, "All", "My Class"); null applies every option.
    void toggleMenuItem(QObject* sender);
    OptionToggle& Toggler() { return *toggle_; }
    // The value commands of the option menus (team cars, lap factor, QRank+ lap, ...).
    OptionCommands& ValueCommands() { return *commands_; }
    // The dock sites that "Docking Locked" governs; window management registers them.
    DockSites& Docks() { return *docks_; }
    // The class filter of the results grid.
    ClassFilter& Classes() { return *classes_; }
    // The settings a layout template read reach the panels: with `programSettings` (the program
    // settings file loaded as a template) the results and status fonts, then the status grid, the
    // panel sizes and the announcement list (initform.cpp).
    void ApplyTemplateSettings(bool programSettings);
    // A font as the settings file keeps it, as a QFont.
    static QFont SettingsFont(const FontSettings& saved);
    // The style and palette of the theme that "Dark Theme" names, with the start values of the
    // shaded-row, title and main window colours.
    void ApplyTheme();
    // The session status grid sized for its font.
    void SetupSessionStatusGrid();

    // The settings file the Load Settings dialog proposes; tests answer the dialog through it.
    std::function<QString(const QString& proposed)> ChooseSettingsFile;

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    // The custom windows linked to the map on the main window's image move with the window.
    void moveEvent(QMoveEvent* event) override;

private:
    void BuildPanels();
    void ApplySettingsToPanels();
    void RotateAndOpenSessionDatabase();
    void LoadTrackMap();
    void ShowUpdateNotice();
    void LoadCheckedTemplate();
    void ConnectIfWanted();
    void RaiseFromRequest(const QString& windowClassName);
    void CloseTab(int index);
    void ReloadWindows(const class IniFile& ini);
    // mainwindow_input.cpp
    void ConnectInputLoop();
    void ConnectTimingServer();
    void ConnectSessionFiles();
    void ConnectRelay();
    void MirrorOptions();
    void PushItemsToOptions();
    void BuildDisplayLoop();
    void BuildStatusPanel();
    void ApplyAnnouncementSettings();
    MainCaptionState CaptionState() const;
    void AutosizeResultsColumns();
    // mainwindow_options.cpp
    void BuildOptionHandlers();
    void BuildValueCommands();

    RaceModel& model_;
    WindowRegistry& windows_;
    QStringList arguments_;
    InstanceGuardOptions instanceGuard_;
    AppSettings settings_;
    ProgramSettingsStore store_;
    std::unique_ptr<MainMenus> menus_;
    FeedInput& input_;
    OptionSet& options_;
    std::unique_ptr<TTallyrig> decoder_;
    std::unique_ptr<InputLoop> loop_; // after the decoder: it goes first
    // After the loop: its input thread ends before the loop and the feed input go.
    std::unique_ptr<TimingServerConnection> connection_;
    std::unique_ptr<SessionFileCommands> sessionFiles_;
    std::unique_ptr<LogUploader> uploader_;
    std::unique_ptr<SessionClose> sessionClose_;
    std::unique_ptr<RelayServer> relay_;
    std::unique_ptr<GetSessionClient> getSession_;
    std::unique_ptr<WindowRaiseListener> raiseListener_;
    std::unique_ptr<IniFile> driverRatings_;
    std::unique_ptr<DisplayLoop> display_;
    std::unique_ptr<RefreshDispatchers> dispatchers_;
    std::unique_ptr<TimeCardDispatch> timeCards_;
    std::unique_ptr<AnnouncementBoard> announcements_;
    AnnouncementPanel* announcementPanel_ = nullptr;
    std::unique_ptr<StatusPanelModel> statusPanel_;
    StatusPanelView* statusView_ = nullptr;
    std::unique_ptr<DockSites> docks_;
    std::unique_ptr<ClassFilter> classes_;
    std::unique_ptr<OptionToggle> toggle_;
    std::unique_ptr<OptionCommands> commands_;
    QString databaseFile_;
    bool firstShowDone_ = false;
    bool closing_ = false;
    bool closed_ = false;
    // The shut-down's steps after the session save (shutdown.cpp).
    void FinishClose();
    QElapsedTimer closeTiming_;
    // While the shut-down saves the session: the caption's seconds, and the user's input held off.
    QTimer* closeCaptionTimer_ = nullptr;
    std::unique_ptr<QObject> inputHold_;
};
