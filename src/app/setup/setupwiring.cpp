/*
 * Joins the setup dialog to the running program in both directions. One side is a table of
 * callbacks through which the dialog reads and changes the main window, model, connection, reports
 * and database commands; the other is a set of hooks and signals by which the program opens, fills
 * and refreshes the dialog. Most targets are looked up when a call arrives, and a missing one
 * gives null, an empty value, false or no action. Input state shared with feed processing is
 * touched under InputLock. InstallSetupDialog has to run after the main commands exist, because it
 * looks them up just once.
 */
#include "app/setup/setupwiring.h"

#include "app/appearancecommands.h"
#include "app/core/displayloop.h"
#include "app/core/windowregistry.h"
#include "app/core/optioncommands.h"
#include "app/core/optiontoggle.h"
#include "app/maincommands.h"
#include "app/mainwindow.h"
#include "app/setup/setupdialog.h"
#include "app/windowmanagement.h"
#include "app/windowset.h"
#include "feed/databasecommands.h"
#include "feed/feedinput.h"
#include "feed/inputloop.h"
#include "feed/inputthread.h"
#include "feed/rawfeedlog.h"
#include "feed/serverconnectionsettings.h"
#include "feed/tallyrig.h"
#include "feed/timingserverconnection.h"
#include "grids/fastestsplitspart.h"
#include "grids/livesectionspart.h"
#include "grids/resultsgridcommands.h"
#include "grids/resultsgridpart.h"
#include "model/racemodel.h"
#include "reports/analyses/laptimereport.h"
#include "reports/graphs/graphwindow.h"
#include "reports/pitfuel/pitstopanalysis.h"
#include "reports/timecards/core/driverperformance.h"
#include "reports/timecards/core/drivetimecommands.h"
#include "reports/timecards/driverperformancewindow.h"
#include "reports/timecards/drivetimeswindow.h"
#include "reports/timecards/timecardwindow.h"
#include "reports/pitfuel/pitwindows.h"
#include "sessiondb/sessiondatabase.h"
#include "shared/apppaths.h"
#include "shared/optionset.h"
#include "shared/platform/hostinfo.h"
#include "trackmap/trackmapwindow.h"

#include <QAction>
#include <QComboBox>
#include <QFrame>
#include <QHostAddress>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QTimer>

#include <memory>
#include <mutex>

namespace {

// FindSetupDialog searches by this name, while the factory is registered under the class name
// TfrmSetup and takes the object name from the window entry. The two strings are not
// interchangeable, and a changed entry name would make the lookup miss the dialog.
const QString SetupName = QStringLiteral("frmSetup");
const QString PitWindowsName = QStringLiteral("frmPitWindows");

// The connection change: one step queued to the input thread, whose notice saves the addresses.
// Without the notice within a second the change is recorded all the same (the window never waits).
void ChangeServer(TfrmMain& main, const SetupServer& server)
{
    InputThread* thread = main.Connection().Thread();
    // With no input thread the request is dropped, and no address is saved either.
    if (!thread)
        return;
    // Both lambdas outlive this function, so the flag they share lives on the heap. Whichever runs
    // first sets it, and the addresses are saved once per change.
    auto saved = std::make_shared<bool>(false);
    // The slot needs its own connection handle, which exists only after connect has returned. The
    // shared pointer is captured first and filled by the assignment afterwards.
    auto notice = std::make_shared<QMetaObject::Connection>();
    // Becomes null when the thread object is destroyed, so a late notice or timer finds nothing to
    // save from.
    QPointer<InputThread> watched(thread);
    *notice = QObject::connect(thread, &InputThread::serverChanged, &main, [watched, saved, notice] {
        // Disconnecting at the first notice makes this a one-shot slot; later server changes do
        // not save again through it. Having main as context, it runs in the main window's thread
        // even if the signal is emitted on another one.
        QObject::disconnect(*notice);
        if (watched && !*saved) {
            *saved = true;
            // This path saves the settings the thread holds at the notice, while the timer below
            // saves the address and port that were asked for.
            SaveServerAddresses(watched->Settings());
        }
    });
    // Called only after the connect above, so that even an immediate notice is caught.
    thread->ChangeServer(server.Address, server.Port);
    // A notice after 300 ms saves and sets the flag, and the timer then does nothing at 1000 ms.
    // If none has come by then, the timer disconnects first and saves the requested values, so a
    // notice at 1400 ms is no longer heard.
    QTimer::singleShot(1000, &main, [watched, saved, notice, server] {
        QObject::disconnect(*notice);
        if (watched && !*saved) {
            *saved = true;
            watched->SaveAddresses(server.Address, server.Port);
        }
    });
}

// Null when there is no registry, no window of that name, or a window of another class. Callers
// must test the result; nothing is created here.
AnalysisWindowFrame* ReportWindow(const TfrmMain& main, const QString& name)
{
    return main.Windows_ ? qobject_cast<AnalysisWindowFrame*>(main.Windows_->Find(name)) : nullptr;
}

LapTimeReport* LapTimesOf(const TfrmMain& main)
{
    // Two lookups by name, first the F3 window and then the report inside it. Either may fail and
    // give null.
    AnalysisWindowFrame* f3 = ReportWindow(main, QStringLiteral("F3"));
    return f3 ? f3->findChild<LapTimeReport*>(QStringLiteral("lapTimeReport")) : nullptr;
}

// The drive-times report's limit of an edit.
int64_t* DriveLimitOf(TfrmDriveTimesReport& report, ReportValue value)
{
    // Hands out a pointer into the report itself, so that reading and writing share one mapping
    // from value to field. It stays valid only as long as the report does: use it at once and do
    // not keep it. Null means that the value is not one of the drive limits.
    switch (value) {
    case ReportValue::MaxTime:
        return &report.Drives().MaxTime;
    case ReportValue::MinTime:
        return &report.Drives().MinTime;
    case ReportValue::DriveTimeWindow:
        return &report.DriveTimeWindow;
    case ReportValue::DriveTimeMax:
        return &report.DriveTimeMax;
    default:
        return nullptr;
    }
}

SetupReportServices ReportServices(TfrmMain& main)
{
    SetupReportServices s;
    // Callbacks that need the main window hold this guarded pointer and test it on each call, so
    // they still give an empty answer once the window is destroyed.
    QPointer<TfrmMain> owner(&main);
    s.window = [owner](const QString& name) { return owner ? ReportWindow(*owner, name) : nullptr; };
    s.timeCards = [owner] {
        QList<AnalysisWindowFrame*> cards;
        if (owner)
            for (AnalysisWindow* window : owner->Windows().Group(WindowGroup::TimeCards))
                if (auto* card = dynamic_cast<AnalysisWindowFrame*>(window))
                    cards.append(card);
        return cards;
    };
    // The flag selects the kind of refresh: true updates the menu item, false resets the columns.
    // Windows that are not time cards are ignored.
    s.refreshTimeCard = [](AnalysisWindowFrame* window, bool table) {
        if (auto* card = qobject_cast<TfrmTimeCard*>(window))
            table ? card->UpdateMenuItem() : card->ResetColumns();
    };
    s.togglePopUp = [owner](const QString& item) {
        if (WindowManagement* windows = owner ? FindWindowManagement(*owner) : nullptr)
            windows->togglePopUps(item);
    };
    s.applyWithoutItem = [](AnalysisWindowFrame* window) {
        if (auto* report = qobject_cast<DriverReportFrame*>(window))
            report->toggleMenuItem(nullptr);
    };
    // Read anew at each call, because the divisor belongs to the current session and may change
    // while the dialog stays open.
    const auto divisor = [owner] { return owner ? owner->Model().CurrentSession.TimeDivisor : 1; };
    // An empty result means the value cannot be read now, usually because its window is not there.
    // Values with their own window are handled first; whatever is left goes to DriveLimitOf, which
    // answers null for a value it does not know.
    s.valueText = [owner, divisor](ReportValue value) -> std::optional<QString> {
        if (!owner)
            return std::nullopt;
        if (value == ReportValue::F3LapsToAverage) {
            LapTimeReport* laps = LapTimesOf(*owner);
            return laps ? std::optional(laps->Analysis().LapsToAverageFieldText()) : std::nullopt;
        }
        if (value == ReportValue::LapsToCompareA || value == ReportValue::LapsToCompareB) {
            auto* report =
                qobject_cast<TfrmDriverPerformance*>(ReportWindow(*owner, QStringLiteral("frmDriverPerformance")));
            if (!report)
                return std::nullopt;
            return LapsToCompareText(value == ReportValue::LapsToCompareA ? report->CountA : report->CountB);
        }
        auto* report = qobject_cast<TfrmDriveTimesReport*>(ReportWindow(*owner, QStringLiteral("frmDriveTimesReport")));
        const int64_t* limit = report ? DriveLimitOf(*report, value) : nullptr;
        return limit ? std::optional(DriveLimitShortText(*limit, divisor())) : std::nullopt;
    };
    // False means nothing was stored. In the count and limit branches the target is found and the
    // text read before the assignment, so unreadable text leaves the old value in place.
    s.setValueText = [owner, divisor](ReportValue value, const QString& text) {
        if (!owner)
            return false;
        if (value == ReportValue::F3LapsToAverage) {
            LapTimeReport* laps = LapTimesOf(*owner);
            if (!laps || !laps->Analysis().SetLapsToAverage(text))
                return false;
            // The lap times are recalculated here as part of the change. The other two branches
            // only store their value; refreshing the window is a separate step for them.
            laps->CalculateLapTimes();
            return true;
        }
        if (value == ReportValue::LapsToCompareA || value == ReportValue::LapsToCompareB) {
            auto* report =
                qobject_cast<TfrmDriverPerformance*>(ReportWindow(*owner, QStringLiteral("frmDriverPerformance")));
            const std::optional<double> count = ReadLapsToCompare(text);
            if (!report || !count)
                return false;
            (value == ReportValue::LapsToCompareA ? report->CountA : report->CountB) = *count;
            return true;
        }
        auto* report = qobject_cast<TfrmDriveTimesReport*>(ReportWindow(*owner, QStringLiteral("frmDriveTimesReport")));
        int64_t* limit = report ? DriveLimitOf(*report, value) : nullptr;
        // Uses the same divisor as valueText, so that a limit shown in the dialog is read back in
        // the same units.
        const std::optional<int64_t> units = ReadDriveLimit(text, divisor());
        if (!limit || !units)
            return false;
        *limit = *units;
        return true;
    };
    // Reruns FormShow on a window that already exists; if there is none, nothing is opened.
    s.rebuildDriverPerformance = [owner] {
        if (auto* report = owner ? qobject_cast<TfrmDriverPerformance*>(
                                       ReportWindow(*owner, QStringLiteral("frmDriverPerformance")))
                                 : nullptr)
            report->FormShow();
    };
    s.refreshPitStops = [owner] {
        if (auto* stops =
                owner ? qobject_cast<TfrmPitStopAnalysis*>(ReportWindow(*owner, QStringLiteral("frmPitStopAnalysis")))
                      : nullptr)
            stops->FormShow();
    };
    return s;
}

// The Database tab's restore goes through the program's one restore routine (the command's).
SetupDatabaseServices DatabaseServices(TfrmMain& main)
{
    SetupDatabaseServices d;
    // Looked up by object name at each call, so the command object may be created after these
    // services. The lambda holds a plain reference: the main window has to outlive every use of
    // it.
    const auto commands = [&main] { return main.findChild<DatabaseCommands*>(QStringLiteral("DatabaseCommands")); };
    d.restoreFile = [commands](const QString& file, std::shared_ptr<RestoreProgressSink> progress) {
        DatabaseCommands* c = commands();
        // Without the command object the answer is false and the progress sink is never called.
        return c && c->RestoreSessionFile(file, std::move(progress));
    };
    d.restoreStored = [commands](double start, std::shared_ptr<RestoreProgressSink> progress) {
        DatabaseCommands* c = commands();
        return c && c->RestoreStoredSession(start, std::move(progress));
    };
    d.abortRestore = [commands] {
        if (DatabaseCommands* c = commands())
            c->AbortRestore();
    };
    // The receiver is the context of the connection, which therefore ends when the receiver is
    // destroyed. If the command object does not exist at this moment nothing is connected, and
    // there is no later retry.
    d.watchRestore = [commands](QObject* receiver, std::function<void(bool running)> changed) {
        if (DatabaseCommands* c = commands())
            QObject::connect(c, &DatabaseCommands::restoreRunningChanged, receiver, std::move(changed));
    };
    d.loadFolder = [commands] {
        DatabaseCommands* c = commands();
        // A folder callback set on the commands decides; otherwise the general data folder is
        // used.
        return c && c->SessionLoadFolder ? c->SessionLoadFolder() : DataFolder;
    };
    d.openFiles = [&main] {
        QStringList files{TheRawFeedLog().FileName()};
        QStringList databases{main.SessionDatabaseFile()};
        if (const SessionDatabase* db = main.Model().Database)
            databases << db->Session.fileName() << db->Weather.fileName();
        // SQLite keeps companion files beside a database, so "a.db" adds a.db, a.db-wal, a.db-shm
        // and a.db-journal, whether or not they exist. Empty names are skipped, as they would
        // leave bare suffixes in the list. A database named by two sources appears twice.
        for (const QString& file : databases)
            if (!file.isEmpty())
                files << file << file + QStringLiteral("-wal") << file + QStringLiteral("-shm")
                      << file + QStringLiteral("-journal");
        return files;
    };
    return d;
}

SetupServices MainWindowServices(TfrmMain& main)
{
    // Unlike the report services, most of these callbacks hold a plain reference to the main
    // window, and model, settings and inputLock are pointers to objects reached through it. The
    // whole set must not be used after the main window is gone.
    SetupServices s;
    s.main.item = [&main](const QString& name) { return main.Item(name); };
    s.main.setChecked = [&main](const QString& name, bool checked) { main.SetItemChecked(name, checked); };
    s.main.isChecked = [&main](const QString& name) {
        // A name known to the option set is answered from the option state; only other names fall
        // back to the check mark of the menu item. An unknown name counts as not checked.
        if (const std::optional<ProgramOption> option = OptionSet::FindByItemName(name))
            return main.Options().isChecked(*option);
        const QAction* item = main.Item(name);
        return item && item->isChecked();
    };
    s.main.apply = [&main](QObject* sender) { main.toggleMenuItem(sender); };
    s.model = &main.Model();
    s.database = DatabaseServices(main);
    s.settings = &main.Settings();
    s.layOutFastestSplits = [&main] {
        if (FastestSplitsPart* splits = FindFastestSplits(main))
            splits->LayOut();
    };
    s.updateFastestSplitsMenus = [&main](bool fromItem) {
        if (FastestSplitsPart* splits = FindFastestSplits(main))
            splits->UpdateMenus(fromItem);
    };
    s.setTeamCar = [&main] { main.ValueCommands().SetTeamCar(false); };
    s.setColour = [&main](ColourChoice choice) {
        AppearanceCommands* appearance = FindAppearanceCommands(main);
        return appearance && appearance->SetColour(choice);
    };
    s.setAnnouncementColour = [&main] { main.SetAnnouncementHightlightColor(); };
    s.setAnnouncementFont = [&main] { main.SetAnnouncementFont(); };
    s.setResultsFont = [&main] {
        if (AppearanceCommands* appearance = FindAppearanceCommands(main))
            appearance->setFont();
    };
    s.setLiveSectionsFont = [&main] {
        if (LiveSectionsPart* live = FindLiveSections(main))
            live->SetLiveSectionsFont();
    };
    s.resultsFont = [&main] { return main.pnlSessionResults->font(); };
    s.liveSectionsFont = [&main] { return main.pnlSplits->font(); };
    s.announcementFont = [&main] { return main.lstAnnouncements->font(); };
    s.saveProgramSettings = [&main] { return main.SettingsStore().saveProgramSettings(); };
    s.server = [&main]() -> std::optional<SetupServer> {
        const InputThread* thread = main.Connection().Thread();
        // Empty tells the dialog that there is no socket to describe, which differs from a blank
        // address.
        if (!thread || !thread->HasSocket())
            return std::nullopt;
        return SetupServer{thread->SocketAddress(), thread->SocketPort()};
    };
    s.changeServer = [&main](const SetupServer& server) { ChangeServer(main, server); };
    s.setLocalAddress = [&main](const QString& text) {
        InputThread* thread = main.Connection().Thread();
        // Text that is not an IP address parses to a null address and is ignored, as is a valid
        // IPv6 one. Spaces around the text do no harm.
        const QHostAddress address(text.trimmed());
        if (!thread || address.isNull() || address.protocol() != QAbstractSocket::IPv4Protocol)
            return;
        // Works on a copy of all settings and changes one field, so the remaining ones go back as
        // they were.
        ServerConnectionSettings settings = thread->Settings();
        settings.LocalAddr = address.toString();
        thread->SetSettings(settings);
    };
    s.localAddresses = [] { return GetLocalIPAddresses(); };
    s.setSessionFilter = [&main](const QString& filter) {
        {
            // The inner block releases the lock before SetSessionCode runs. A std::mutex cannot be
            // taken twice by one thread, so keep calls that might lock it outside the block.
            const std::lock_guard<std::mutex> lock(main.Input().InputLock);
            main.Model().SessionFilter = filter;
        }
        main.Loop().SetSessionCode(false);
    };
    s.resetInput = [&main] {
        // The queue is cleared before the lock is taken; the lock covers only the decoder's count.
        // With no decoder the queue is still emptied.
        main.Input().Clear();
        if (TTallyrig* decoder = main.Decoder()) {
            const std::lock_guard<std::mutex> lock(main.Input().InputLock);
            decoder->ProcessedCount = 0;
        }
    };
    s.applyColumns = [&main] {
        if (ResultsGridPart* results = FindResultsGrid(main))
            results->ApplyColumns(false);
    };
    s.editingColumn = [&main] {
        ResultsGridCommands* commands = FindResultsGridCommands(main);
        // -1 stands for no column being edited. The index is given out only while the field combo
        // is visible.
        return commands && commands->FieldCombo().isVisible() ? commands->EditColumnIndex : -1;
    };
    s.sectionNames = [&main] {
        QStringList names;
        for (const TSectionData& section : main.Model().TrackModel.Sections)
            names << section.Name;
        return names;
    };
    // Guarded, unlike its neighbours, so this one may still be called when the main window is
    // gone. A hidden main window is not activated.
    s.focusMainWindow = [window = QPointer<TfrmMain>(&main)] {
        if (window && window->isVisible())
            window->activateWindow();
    };
    s.reports = ReportServices(main);
    s.graphWindow = [&main] { return dynamic_cast<TfrmGraphAnalysis*>(main.Windows().Find(WindowKey::GraphAnalysis)); };
    s.trackMap = [&main] { return PrimaryTrackMap(main); };
    // The dialog shares this very mutex. While holding it, the dialog must not call
    // setSessionFilter, resetInput or the two track message callbacks, since they lock it
    // themselves and the thread would wait for itself.
    s.inputLock = &main.Input().InputLock;
    const auto pitWindows = [&main] { return dynamic_cast<TfrmPitWindows*>(main.Windows().Find(PitWindowsName)); };
    s.pitWindows.item = [pitWindows](const QString& name) -> QAction* {
        TfrmPitWindows* window = pitWindows();
        return window ? window->Item(name) : nullptr;
    };
    s.applyMinimumPitStopTime = [pitWindows] {
        // The pit stops are updated only if the command reports success.
        if (TfrmPitWindows* window = pitWindows(); window && window->Commands().SetMinimumPitStopTime(false))
            window->UpdatePitStops();
    };
    s.pitStopFont = [pitWindows] {
        TfrmPitWindows* window = pitWindows();
        // A default QFont, which is the application's font, stands in while the pit windows are
        // not there.
        return window ? window->Grid().font() : QFont();
    };
    s.setPitStopFont = [pitWindows](const QFont& font) {
        if (TfrmPitWindows* window = pitWindows())
            window->ApplyFont(font);
    };
    s.overrideAverageLaptime = [&main] { main.ValueCommands().OverRideAverageLaptime(false); };
    // Three answers: on, off, or empty when there is no decoder to ask. The switch is read under
    // the lock because feed processing shares the decoder.
    s.trackEditor.trackMessagesOn = [&main]() -> std::optional<bool> {
        TTallyrig* decoder = main.Decoder();
        if (!decoder)
            return std::nullopt;
        const std::lock_guard<std::mutex> lock(main.Input().InputLock);
        return decoder->Switches[static_cast<size_t>(SwitchTrack)];
    };
    s.trackEditor.setTrackMessagesOn = [&main](bool on) {
        if (TTallyrig* decoder = main.Decoder()) {
            const std::lock_guard<std::mutex> lock(main.Input().InputLock);
            decoder->Switches[static_cast<size_t>(SwitchTrack)] = on;
        }
    };
    s.trackEditor.injectFeedLine = [&main](const QString& line) { main.Loop().InjectFeedLine(line); };
    s.trackEditor.saveMapDefinition = [&main] {
        if (TfrmCarTracker* map = PrimaryTrackMap(main))
            map->SaveTrackDefinition();
    };
    s.trackEditor.loadMap = [&main] {
        if (TfrmCarTracker* map = PrimaryTrackMap(main))
            map->LoadMap();
    };
    return s;
}

} // namespace

TfrmSetup* FindSetupDialog(const TfrmMain& main)
{
    // Null until the factory has made the dialog, which is a normal state; each hook installed
    // below allows for it.
    return main.Windows_ ? qobject_cast<TfrmSetup*>(main.Windows_->Find(SetupName)) : nullptr;
}

void FillSetupReportPage(const TfrmMain& main, ReportPage page, bool whileShowing)
{
    TfrmSetup* setup = FindSetupDialog(main);
    // With whileShowing true the page is filled only if it is the one on view; with false it is
    // filled whenever the dialog exists, even when hidden.
    if (setup && (!whileShowing || setup->ReportPageShowing(page)))
        setup->FillReportPage(page);
}

void InstallSetupDialog(TfrmMain& main)
{
    // Only the factory and the hooks are set up here; no dialog is built yet. The factory collects
    // the services when it runs, so every dialog it makes gets its own set.
    QPointer<TfrmMain> owner(&main);
    WindowSet::SetFactory(QStringLiteral("TfrmSetup"), [owner](const StartupWindowEntry& entry, QWidget* parent) {
        if (!owner)
            return MadeWindow{};
        // The main window is the parent when the caller names none.
        auto* dialog = new TfrmSetup(MainWindowServices(*owner), parent ? parent : owner.data());
        dialog->setObjectName(entry.ObjectName);
        // Starts hidden; the hooks below show it when a command asks for it.
        dialog->hide();
        return MadeWindow{dialog, nullptr};
    });

    // All hooks share this lookup and run it at each call, so they can be installed before there
    // is a dialog and also find one made later.
    const auto dialog = [owner]() -> TfrmSetup* { return owner ? FindSetupDialog(*owner) : nullptr; };

    // "Configuration": the folders and the server, then the dialog.
    if (MainCommands* commands = FindMainCommands(main)) {
        // Fills the edits by object name and skips any that is not found. Text is set before the
        // dialog is shown.
        commands->hooks.showConfiguration = [dialog](const MainCommands::ConfigurationFields& fields) {
            TfrmSetup* setup = dialog();
            if (!setup)
                return;
            if (auto* edit = setup->findChild<QLineEdit*>(QStringLiteral("edtLogPath")))
                edit->setText(fields.LogFolder);
            if (auto* edit = setup->findChild<QLineEdit*>(QStringLiteral("edtDatabasePath")))
                edit->setText(fields.DatabaseFolder);
            // Address and port go in as a pair: an address without a port changes neither edit, so
            // old and new halves are never mixed.
            if (fields.Address && fields.Port) {
                if (auto* address = setup->findChild<QComboBox*>(QStringLiteral("edtAddress")))
                    address->setEditText(*fields.Address);
                if (auto* port = setup->findChild<QLineEdit*>(QStringLiteral("edtPort")))
                    port->setText(*fields.Port);
            }
            setup->show();
            // Showing does not bring an already visible dialog to the front, so it is raised and
            // activated as well.
            setup->raise();
            setup->activateWindow();
        };
        commands->hooks.showTrackEditor = [dialog] {
            if (TfrmSetup* setup = dialog()) {
                setup->ShowOnTab(QStringLiteral("tabTrackEditor"));
                setup->TrackEditor()->Fill(true);
            }
        };
    }
    // "Set Fuel Economy" and the pit windows' double click.
    main.ValueCommands().hooks.showPitStopSettings = [dialog] {
        if (TfrmSetup* setup = dialog())
            setup->ShowOnTab(QStringLiteral("tabPitStops"));
    };
    // "Load Settings" of another file: the recent addresses of that file's folder, when it has them.
    main.steps.reloadSettingsDialog = [dialog] {
        if (TfrmSetup* setup = dialog())
            setup->LoadRecentAddresses();
    };
    // Every option change shows at once while the dialog is visible.
    main.Toggler().hooks.refreshSettingsDialog = [dialog] {
        if (TfrmSetup* setup = dialog(); setup && setup->isVisible())
            setup->RefreshSettings();
    };
    // The status tick writes the input backlog, the feed processing the processed count.
    DisplayLoop& display = main.Display();
    // A backlog source that is already set is kept. The display hook below, in contrast, is
    // replaced without a test.
    if (!display.hooks.inputBacklog)
        display.hooks.inputBacklog = [owner]() -> qsizetype {
            return owner ? static_cast<qsizetype>(owner->Input().Size()) : 0;
        };
    display.hooks.showInputBacklog = [dialog](qsizetype waiting) {
        if (TfrmSetup* setup = dialog())
            setup->ShowInputBacklog(waiting);
    };
    // A new track definition from the feed refills the track editor's sections while it shows
    // (queued: after the drain that applied it, which may still hold the input lock).
    QObject::connect(
        &main.Loop(), &InputLoop::trackDefinitionUpdated, &main,
        [dialog](bool) {
            // Visibility is tested when the queued call arrives, not when the signal was sent, so
            // a dialog closed in between is not refilled.
            if (TfrmSetup* setup = dialog(); setup && setup->isVisible())
                setup->TrackEditor()->Fill(false);
        },
        Qt::QueuedConnection);
    // No visibility test here, unlike the refreshes above: a hidden dialog receives the count too.
    QObject::connect(&main.Loop(), &InputLoop::processedCountChanged, &main, [dialog](int count) {
        if (TfrmSetup* setup = dialog())
            setup->ShowProcessedCount(count);
    });
}
