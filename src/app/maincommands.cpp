/*
 * Carries out the main window's menu commands. InstallMainCommands creates one MainCommands object
 * and connects the menu items to its methods by object name. A method either calls a hook, shows a
 * window found through the window set, or works directly on the settings, the race model or the
 * display. Commands that share data with the input side hold its InputLock, and the CSV import
 * stops the timers instead. A settings import unpacks on a worker thread and is finished on the
 * main window's side, where the settings are read again. WindowItemAvailable repeats the tests the
 * handlers make, so the two must be changed together.
 */
#include "app/maincommands.h"

#include "app/alertwindow.h"
#include "app/core/displayloop.h"
#include "app/core/optioncommands.h"
#include "app/core/programsettingsstore.h"
#include "app/core/settingsarchive.h"
#include "app/core/startupwindows.h"
#include "app/core/webpages.h"
#include "app/mainmenus.h"
#include "app/mainwindow.h"
#include "app/windowmanagement.h"
#include "app/windowset.h"
#include "feed/decodersettings.h"
#include "feed/inputloop.h"
#include "feed/inputthread.h"
#include "feed/tallyrig.h"
#include "feed/timingserverconnection.h"
#include "model/lapchart.h"
#include "model/lapflags.h"
#include "model/racemodel.h"
#include "sessiondb/sessiondatabase.h"
#include "sessiondb/sqlite.h"
#include "shared/apppaths.h"
#include "shared/inifile.h"
#include "shared/startup.h"
#include "ui/dialogs.h"
#include "ui/filedialogtypes.h"
#include "ui/gridclipboard.h"
#include "ui/platformservices.h"
#include "ui/printsetup.h"
#include "ui/windowplacement.h"

#include <QAction>
#include <QDialog>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QMenu>
#include <QThread>

#include <memory>

namespace {

// DisplayAbout finds the window by this exact string; with no match and no hook, About shows
// nothing.
const QString UpdateWindowName = QStringLiteral("OrvaneUpdater");

// The popup menus whose items copy their grid as a picture.
bool IsGridPopup(const QMenu* menu)
{
    // A null menu counts as no grid popup, so callers may pass the result of MenuOfItem unchecked.
    return menu && (menu->objectName() == PopupMenu::SessionResults || menu->objectName() == PopupMenu::LiveSections ||
                    menu->objectName() == PopupMenu::FastestSplits);
}

// The main window itself is also among the objects an item is associated with, because the menus
// add their items to it for the shortcuts; the cast skips it. An item that sits in several menus
// yields the first one in the list.
QMenu* MenuOfItem(const QAction* item)
{
    for (QObject* object : item->associatedObjects())
        if (auto* menu = qobject_cast<QMenu*>(object))
            return menu;
    return nullptr;
}

} // namespace

// Qt's parent link ties the lifetime to the main window, so main_ stays valid for as long as the
// commands are used and nobody deletes them by hand.
MainCommands::MainCommands(TfrmMain& main) : QObject(&main), main_(main)
{
    // FindMainCommands searches for this name; changing it in one place only makes that lookup
    // return null.
    setObjectName(QStringLiteral("MainCommands"));
}

// Gives null in three cases: there is no window set yet, nothing that is a widget has the name, or
// the widget is still a placeholder. Callers therefore need a single null test before using the
// window.
QWidget* MainCommands::BuiltWindow(const QString& objectName) const
{
    if (!main_.Windows_)
        return nullptr;
    auto* window = qobject_cast<QWidget*>(main_.Windows_->Find(objectName));
    return dynamic_cast<PlaceholderWindow*>(window) ? nullptr : window;
}

// Raising and activating matter when the window is already open behind others, where show() alone
// changes nothing. The result is false when there is no built window, and nothing happens then.
bool MainCommands::ShowBuiltWindow(const QString& objectName)
{
    QWidget* window = BuiltWindow(objectName);
    if (!window)
        return false;
    window->show();
    window->raise();
    window->activateWindow();
    return true;
}

// --- Layout ----------------------------------------------------------------------------------

QString MainCommands::ChooseArchive(bool save)
{
    FileDialogRequest request;
    request.title = save ? QStringLiteral("Export program settings") : QStringLiteral("Import program settings");
    // The proposal is one full path worked out from SettingsPath; the dialog wants folder and file
    // name apart, so it is split below.
    const QString proposed = ProposedSettingsArchive(SettingsPath);
    request.folder = QFileInfo(proposed).absolutePath();
    request.proposed = QFileInfo(proposed).fileName();
    request.filter = QStringLiteral("Zip Files|*.zip|All Files|*.*");
    request.defaultSuffix = QStringLiteral("zip");
    request.save = save;
    return hooks.chooseArchive ? hooks.chooseArchive(request) : ChooseFileWithDialog(&main_, request);
}

// An empty archive name means the user cancelled, which ends the command quietly, without the
// password question and without an error message.
bool MainCommands::mnuExportSettingsClick()
{
    const QString archive = ChooseArchive(true);
    if (archive.isEmpty())
        return false;
    // Anything but an explicit Yes leaves the passwords out, so dismissing the question cannot add
    // them.
    const bool passwords = AskChoice(QStringLiteral("Export Settings"), QStringLiteral("Include saved passwords?"),
                                     {DialogButton::Yes, DialogButton::No}, DialogButton::No) == DialogButton::Yes;
    const SettingsArchiveResult result = ExportSettingsArchive(DataFolder, archive, passwords);
    if (!result.Ok) {
        ShowMessageBox(QStringLiteral("Export Settings failed: ") + result.Error, MessageIcon::Error);
        return false;
    }
    main_.AddAnnouncement(QStringLiteral("Settings exported to ") + archive);
    return true;
}

bool MainCommands::mnuImportSettingsClick()
{
    // The flag is set and cleared on this object's own thread only, so it needs no lock although a
    // worker is involved.
    if (importing_) {
        ShowMessageBox(QStringLiteral("A settings import is still running."), MessageIcon::Information);
        return false;
    }
    const QString archive = ChooseArchive(false);
    if (archive.isEmpty())
        return false;
    // The archive is read, unpacked and checked on a worker over copies of the paths; its outcome
    // comes back to this object (the connection goes with it when it is gone first).
    importing_ = true;
    // Both lambdas share ownership of the result. The worker writes it before the thread finishes
    // and FinishImport reads it only afterwards, so the two never touch it at the same time.
    auto result = std::make_shared<SettingsArchiveResult>();
    QThread* worker =
        QThread::create([result, folder = DataFolder, archive] { *result = ImportSettingsArchive(folder, archive); });
    connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    // Passing this as context makes Qt queue the call to this object's thread, because finished is
    // emitted from the worker. Without the context the lambda would run on the worker and touch
    // windows from there.
    connect(worker, &QThread::finished, this, [this, result, archive] { FinishImport(archive, *result); });
    worker->start();
    return true;
}

// Runs once for each started import. On failure it reports and signals without reading any
// settings again; on success it announces the archive and its notices, then has the main window
// and the others reload.
void MainCommands::FinishImport(const QString& archive, const SettingsArchiveResult& result)
{
    // Cleared before any message box or signal, so a new import can be started from a slot of
    // settingsImported.
    importing_ = false;
    if (!result.Ok) {
        main_.AddAnnouncement(result.Error);
        ShowMessageBox(result.Error, MessageIcon::Error);
        emit settingsImported(false);
        return;
    }
    main_.AddAnnouncement(QStringLiteral("Settings imported from ") + archive);
    for (const QString& notice : result.Notices)
        main_.AddAnnouncement(notice);
    // The settings are read again before the warning box, so the imported values are already in
    // force while the user reads the notices. The signal comes last for the same reason: its
    // listeners find the new settings.
    main_.RereadSettings();
    if (!result.Notices.isEmpty())
        ShowMessageBox(result.Notices.join(QLatin1Char('\n')), MessageIcon::Warning);
    emit settingsImported(true);
}

// --- Help ------------------------------------------------------------------------------------

void MainCommands::CleanRegistry()
{
    // The clean-up runs for either answer; the answer only decides the flag passed on.
    const DialogButton answer = AskChoice(QStringLiteral("Clean Registry"), QStringLiteral("Delete Old Versions?"),
                                          {DialogButton::Yes, DialogButton::No}, DialogButton::No);
    CleanVersionRegistry(answer == DialogButton::Yes);
}

void MainCommands::DisplayAbout()
{
    // The alert is hidden on both routes, before the hook or the window lookup.
    if (TfrmAlert* alert = main_.Alert())
        alert->HideAlert();
    if (hooks.showUpdateWindow) {
        hooks.showUpdateWindow();
        return;
    }
    // The update window carries the version information: shown even while it is a placeholder.
    if (main_.Windows_)
        if (auto* about = qobject_cast<QWidget*>(main_.Windows_->Find(UpdateWindowName))) {
            about->show();
            about->raise();
            about->activateWindow();
        }
}

// Opens the settings file anew on each call and keeps nothing, so a changed BaseURL takes effect
// at the next menu opening or click.
std::optional<QUrl> MainCommands::WebPageBaseSetting() const
{
    // Before start-up has chosen the settings file there is no setting to read.
    if (SettingsPath.isEmpty())
        return std::nullopt;
    const IniFile ini(ProgramSettingsFileToRead());
    return WebPageBase(ini.ReadString(QStringLiteral("Help"), QStringLiteral("BaseURL"), QString()));
}

void MainCommands::UpdateWebPageItems()
{
    const std::optional<QUrl> base = WebPageBaseSetting();
    // One base serves all the pages, so the items are enabled or disabled together. Items missing
    // from the menu are skipped.
    for (const WebPageItem& page : WebPageItems())
        if (QAction* item = main_.Item(QString::fromLatin1(page.ItemName)))
            item->setEnabled(base.has_value());
    if (QAction* site = main_.Item(QString::fromLatin1(WebSiteItemName)))
        site->setText(base ? base->host() : QStringLiteral("Web Site"));
}

bool MainCommands::OpenWebPage(const QString& itemName)
{
    // The base is read again here rather than remembered from the last menu update, so a click, or
    // a shortcut without the menu opening, uses the current setting. Without a base the result is
    // false, just as for an unknown item name.
    const std::optional<QUrl> base = WebPageBaseSetting();
    if (!base)
        return false;
    for (const WebPageItem& page : WebPageItems())
        if (itemName == QLatin1String(page.ItemName))
            return OpenUrl(WebPageAddress(*base, QString::fromLatin1(page.Path)));
    return false;
}

void MainCommands::CopyGraphicToClipboard(QAction* item)
{
    if (!item)
        return;
    // An item in no menu gives null here, which fails the popup test, and the message box then
    // shows the item's own name.
    QMenu* menu = MenuOfItem(item);
    if (!IsGridPopup(menu)) {
        // Outside a grid popup there is no grid to copy: the menu is named.
        ShowMessageBox(menu ? menu->objectName() : item->objectName());
        return;
    }
    // The grid the popup was opened on (a control that is no grid is named instead).
    CopyImageToClipboard(item);
}

void MainCommands::PopulateLapData()
{
    RaceModel& model = main_.Model();
    // The chart orders are updated outside the try block, so a database error in the flag step
    // does not undo them.
    UpdateLapChartOrders(model, false);
    try {
        ApplyFlagHistoryToLaps(model);
    } catch (const SqlError& e) {
        // The laps are stamped; only the crossing-log rows of the database could not follow.
        const QString text = QStringLiteral("Populate Lap Data: the line-crossing log could not be updated: ") +
                             QString::fromUtf8(e.what());
        main_.AddAnnouncement(text);
        ShowMessageBox(text, MessageIcon::Error);
    }
}

void MainCommands::mnuDecryptTextClick()
{
    main_.ValueCommands().DecryptText();
}

// Does nothing without the hook; WindowItemAvailable greys the item by the same test.
void MainCommands::FixMap()
{
    if (main_.Display().hooks.fixMap)
        main_.Display().hooks.fixMap();
}

void MainCommands::est1Click()
{
    // An enabled item can still have no effect: the greying looks only at the hook, while this
    // also wants the display timer running.
    if (main_.tmrDisplay.isActive() && hooks.followTrackMap)
        hooks.followTrackMap();
}

// --- File ------------------------------------------------------------------------------------

void MainCommands::ConfigurationDialog()
{
    // Address and Port stay empty without an input thread, which lets the receiver tell "no
    // connection" from an empty text. The fields go to the hook only; the fallback window is just
    // shown.
    ConfigurationFields fields;
    fields.LogFolder = LogFolder;
    fields.DatabaseFolder = DatabaseFolder;
    if (const InputThread* thread = main_.Connection().Thread()) {
        fields.Address = thread->SocketAddress();
        fields.Port = thread->SocketPort();
    }
    if (hooks.showConfiguration)
        hooks.showConfiguration(fields);
    else
        ShowBuiltWindow(QStringLiteral("frmSetup"));
}

void MainCommands::ShowTrackEditor()
{
    if (hooks.showTrackEditor)
        hooks.showTrackEditor();
}

void MainCommands::Import()
{
    auto* importer = qobject_cast<QDialog*>(BuiltWindow(QStringLiteral("frmCSVImporter")));
    // Leaves before any timer is stopped, since there would be nothing to run.
    if (!hooks.runCsvImporter && !importer)
        return;
    // The importer starts in the playback folder; an unset or vanished one is replaced by the data
    // folder.
    QString replayFolder = main_.Settings().PlaybackPath;
    if (replayFolder.isEmpty() || !QDir(replayFolder).exists())
        replayFolder = DataFolder;

    // No tick runs into the model while the importer fills it.
    main_.tmrDisplay.stop();
    // The display timer, the loop's tick and the map's timer are three separate drivers, so each
    // must be stopped here and started again at the end.
    main_.Loop().StopTick();
    if (hooks.setMapDisplayTimer)
        hooks.setMapDisplayTimer(false);
    // Both routes have to block until the importer is closed, because the timers start again right
    // after. A hook that returned early would let ticks run during the import.
    if (hooks.runCsvImporter)
        hooks.runCsvImporter(replayFolder);
    else {
        RaiseAsQuestion(*importer);
        importer->exec();
    }
    // The map is laid out for the imported data while everything is still stopped, so the first
    // tick meets the new layout.
    if (hooks.resizeMap)
        hooks.resizeMap();
    main_.Loop().StartTick();
    main_.tmrDisplay.start();
    if (hooks.setMapDisplayTimer)
        hooks.setMapDisplayTimer(true);
}

void MainCommands::mnuQuickPrintClick()
{
    ShowBuiltWindow(QStringLiteral("frmQuickPrint"));
}

void MainCommands::PrintSetup()
{
    SetPrintMargins();
}

void MainCommands::ExcelExport()
{
    ShowBuiltWindow(QStringLiteral("frmExcelInterface"));
}

void MainCommands::mnuResetClick()
{
    // The updating flag is cleared before the timer starts, so the next display tick does not find
    // it still set.
    main_.Display().SetUpdatingDisplays(false);
    main_.tmrDisplay.start();
}

void MainCommands::mnuUnstickCarsClick()
{
    RaceModel& model = main_.Model();
    {
        // The lock covers the cars and the timelines together, so the input side sees either all
        // the old crossing values or all the zeros. The inner scope releases it before the tick is
        // started.
        const std::lock_guard<std::mutex> lock(main_.Input().InputLock);
        for (TCompetitorInfo& car : model.CompetitorList)
            car.Telemetry.LineElapsed = 0;
        for (TTimeLine& line : model.TrackModel.TimeLines) {
            line.LastCrossingElapsed = 0;
            line.MissCount = 0;
        }
    }
    main_.Loop().StartTick();
}

void MainCommands::mnuCreateTimeCardtableClick()
{
    BuildTimeCardTable(true);
}

// --- PopUps, Options -------------------------------------------------------------------------

bool MainCommands::WindowItemAvailable(const QString& itemName) const
{
    // Each test must match what the item's handler uses: a hook, a built window or either of them.
    // A new command of this kind needs a test here and its name in UpdateWindowItems.
    if (itemName == QLatin1String("mnuConfig"))
        return hooks.showConfiguration || BuiltWindow(QStringLiteral("frmSetup"));
    if (itemName == QLatin1String("mnuTrackEditor"))
        return bool(hooks.showTrackEditor);
    // Import runs the window with exec(), so a widget that is no dialog does not count as
    // available.
    if (itemName == QLatin1String("mnuImport"))
        return hooks.runCsvImporter || qobject_cast<QDialog*>(BuiltWindow(QStringLiteral("frmCSVImporter")));
    if (itemName == QLatin1String("mnuQuickPrint"))
        return BuiltWindow(QStringLiteral("frmQuickPrint"));
    if (itemName == QLatin1String("mnuExcelExport"))
        return BuiltWindow(QStringLiteral("frmExcelInterface"));
    if (itemName == QLatin1String("mnuPostPitSettings"))
        return BuiltWindow(QStringLiteral("frmPostPitCar"));
    if (itemName == QLatin1String("mnuFixMap"))
        return bool(main_.Display().hooks.fixMap);
    if (itemName == QLatin1String("est1"))
        return bool(hooks.followTrackMap);
    return true;
}

void MainCommands::UpdateWindowItems()
{
    for (const char* name : {"mnuConfig", "mnuTrackEditor", "mnuImport", "mnuQuickPrint", "mnuExcelExport",
                             "mnuPostPitSettings", "mnuFixMap", "est1"})
        if (QAction* item = main_.Item(QString::fromLatin1(name)))
            item->setEnabled(WindowItemAvailable(item->objectName()));
}

bool MainCommands::eventFilter(QObject* watched, QEvent* event)
{
    // The filter only watches: the base class result lets the Show event go on to the window as
    // usual.
    if (watched == &main_ && event->type() == QEvent::Show)
        UpdateWindowItems();
    return QObject::eventFilter(watched, event);
}

void MainCommands::mnuPostPitSettingsClick()
{
    ShowBuiltWindow(QStringLiteral("frmPostPitCar"));
}

void MainCommands::mnuLapGraphClick()
{
    if (!main_.Windows_)
        return;
    QWidget* graph = nullptr;
    // The graph is looked up by class name in the start-up table and made from its entry. The
    // pointer stays null when no entry matches or the result is no widget.
    for (const StartupWindowEntry& entry : RemainingStartupWindows())
        if (entry.ClassName == QLatin1String("TfrmLapChartGraph"))
            graph = qobject_cast<QWidget*>(main_.Windows_->Create(entry));
    // Window management, when installed, decides between showing and toggling; otherwise the click
    // simply flips the graph's visibility.
    if (WindowManagement* management = FindWindowManagement(main_))
        management->ShowOrToggleWindow(graph);
    else if (graph)
        graph->setVisible(!graph->isVisible());
}

// The hook replaces the decoder's own monitor completely. mnuValidateTimelinesClick calls this
// with InputLock held, and std::mutex is not recursive, so neither route may take that lock again.
void MainCommands::RunTimelineMonitor(int64_t lapStart)
{
    if (hooks.timelineMonitor)
        hooks.timelineMonitor(lapStart);
    else if (TTallyrig* decoder = main_.Decoder())
        decoder->TimelineMonitor(lapStart);
}

void MainCommands::mnuValidateTimelinesClick()
{
    QAction* item = main_.Item(QStringLiteral("mnuValidateTimelines"));
    const bool checked = item && item->isChecked();
    // Held to the end of the method, so the switch, the session values read below and both monitor
    // runs belong to one state of the input.
    const std::lock_guard<std::mutex> lock(main_.Input().InputLock);
    if (TTallyrig* decoder = main_.Decoder())
        decoder->Switches[SwitchMonitorTimelines] = checked;
    const RaceModel& model = main_.Model();
    const TSessionInfo& session = model.CurrentSession;
    // With a start time of 50000 in a race the monitor runs for 0 and then for 50000. In another
    // session whose leader has no lap yet it runs for 50000 only. With a start time of 0 this
    // block is skipped and the last line runs it once, for 0.
    if (session.StartTimeOfDay > 0) {
        // Outside a race only once the leader has completed a lap.
        const TArrayOfScoreboard& order = model.MainOrder;
        // The leader stands at index 1 of the order, so a list of one element has no leader and
        // gives -1. The range check below then keeps -1 or an outdated index from reaching
        // CompetitorList.
        const int32_t leader = order.size() > 1 ? order[1].CompetitorIndex : -1;
        const bool leaderLapped =
            leader >= 0 && leader < model.CompetitorList.size() && model.CompetitorList[leader].Laps > 0;
        if (session.RunType == QLatin1String("R") || leaderLapped)
            RunTimelineMonitor(0);
    }
    RunTimelineMonitor(session.StartTimeOfDay);
}

// --- Installation ------------------------------------------------------------------------------

MainCommands& InstallMainCommands(TfrmMain& main)
{
    // The menus must exist by now, because items are looked up once and a missing one is skipped
    // silently. Call this once per window: a second call would connect each item again and run its
    // command twice.
    auto* commands = new MainCommands(main);
    const auto on = [&main, commands](const QString& name, auto handler) {
        if (QAction* item = main.Item(name))
            QObject::connect(item, &QAction::triggered, commands, handler);
    };
    on(QStringLiteral("mnuExportSettings"), [commands] { commands->mnuExportSettingsClick(); });
    on(QStringLiteral("mnuImportSettings"), [commands] { commands->mnuImportSettingsClick(); });
    on(QStringLiteral("mnuCleanRegistry"), [commands] { commands->CleanRegistry(); });
    on(QStringLiteral("mnuAbout"), [commands] { commands->DisplayAbout(); });
    for (const WebPageItem& page : WebPageItems()) {
        // Each lambda gets its own copy of the name, so it does not depend on the loop variable.
        const QString name = QString::fromLatin1(page.ItemName);
        on(name, [commands, name] { commands->OpenWebPage(name); });
    }
    // The live sections and fastest-splits grids connect their own picture copies.
    QAction* copyGraphic = main.Item(QStringLiteral("mnuCopyGraphicToClipboard"));
    on(QStringLiteral("mnuCopyGraphicToClipboard"),
       [commands, copyGraphic] { commands->CopyGraphicToClipboard(copyGraphic); });
    on(QStringLiteral("mnuPopulateLapData"), [commands] { commands->PopulateLapData(); });
    on(QStringLiteral("mnuFixMap"), [commands] { commands->FixMap(); });
    on(QStringLiteral("est1"), [commands] { commands->est1Click(); });
    on(QStringLiteral("mnuConfig"), [commands] { commands->ConfigurationDialog(); });
    on(QStringLiteral("mnuTrackEditor"), [commands] { commands->ShowTrackEditor(); });
    on(QStringLiteral("mnuImport"), [commands] { commands->Import(); });
    on(QStringLiteral("mnuQuickPrint"), [commands] { commands->mnuQuickPrintClick(); });
    on(QStringLiteral("mnuPrintSetup"), [commands] { commands->PrintSetup(); });
    on(QStringLiteral("mnuExcelExport"), [commands] { commands->ExcelExport(); });
    on(QStringLiteral("mnuReset"), [commands] { commands->mnuResetClick(); });
    on(QStringLiteral("mnuUnstickCars"), [commands] { commands->mnuUnstickCarsClick(); });
    on(QStringLiteral("mnuCreateTimeCardtable"), [commands] { commands->mnuCreateTimeCardtableClick(); });
    on(QStringLiteral("mnuPostPitSettings"), [commands] { commands->mnuPostPitSettingsClick(); });
    on(QStringLiteral("mnuLapGraph"), [commands] { commands->mnuLapGraphClick(); });
    on(QStringLiteral("mnuValidateTimelines"), [commands] { commands->mnuValidateTimelinesClick(); });
    // The web-page items follow the settings each time the Help menu opens.
    if (QMenu* help = main.Menus().menu(QStringLiteral("mnuHelp")))
        QObject::connect(help, &QMenu::aboutToShow, commands, [commands] { commands->UpdateWebPageItems(); });
    // Also done at once, because a shortcut can trigger an item before the Help menu has ever been
    // opened.
    commands->UpdateWebPageItems();
    // The items of windows that are not there are greyed: at the show, when start-up has made the
    // windows, and whenever their menu opens.
    for (const char* menuName : {"mnuFile", "mnuPopUps", "mnuHelp"})
        if (QMenu* menu = main.Menus().menu(QString::fromLatin1(menuName)))
            QObject::connect(menu, &QMenu::aboutToShow, commands, [commands] { commands->UpdateWindowItems(); });
    // Needed for the update at the window's show; the menu connections above cover only later
    // openings.
    main.installEventFilter(commands);
    return *commands;
}

MainCommands* FindMainCommands(const TfrmMain& main)
{
    // Direct children are enough, since the constructor makes the main window the parent.
    return main.findChild<MainCommands*>(QStringLiteral("MainCommands"), Qt::FindDirectChildrenOnly);
}
