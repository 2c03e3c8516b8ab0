#include "app/programwiring.h"

#include "app/alertwindow.h"
#include "app/appearancecommands.h"
#include "app/core/docksites.h"
#include "app/databasecommandswiring.h"
#include "app/dockhost.h"
#include "app/dockmanager.h"
#include "app/entrylistcommands.h"
#include "app/layouttemplatewiring.h"
#include "app/maincommands.h"
#include "app/mainwindow.h"
#include "app/replayremote.h"
#include "app/replaywiring.h"
#include "app/setup/setupwiring.h"
#include "app/supportpackagewiring.h"
#include "app/updaterwindow.h"
#include "app/windowmanagement.h"
#include "app/windowmanager.h"
#include "app/windowset.h"
#include "export/csvimporter.h"
#include "export/excelinterface.h"
#include "export/quickprint.h"
#include "feed/feedinput.h"
#include "feed/inputloop.h"
#include "feed/replay/replayloop.h"
#include "feed/timingserverconnection.h"
#include "feed/websocket/vexawebsocketclient.h"
#include "grids/fastestsplitspart.h"
#include "grids/livesectionspart.h"
#include "grids/livesectionsrowspart.h"
#include "grids/resultsgridcommands.h"
#include "grids/resultsgridpart.h"
#include "reports/analyses/analysiswindows.h"
#include "reports/graphs/graphwindow.h"
#include "reports/graphs/lapchartwindow.h"
#include "reports/graphs/positionchartwindow.h"
#include "reports/live/customwindow.h"
#include "reports/live/livewindows.h"
#include "reports/live/timingwindow.h"
#include "reports/pitfuel/pitstopanalysis.h"
#include "reports/pitfuel/pitwindows.h"
#include "reports/pitfuel/postpitcarwindow.h"
#include "reports/timecards/driverreports.h"
#include "reports/timecards/stintreports.h"
#include "reports/timecards/timecards.h"
#include "shared/optionset.h"
#include "trackmap/lineargapmapwindow.h"
#include "trackmap/maplegendwindow.h"
#include "trackmap/trackmapwindow.h"

#include <QPointer>
#include <QTimer>
#include <QWebSocket>

namespace {

const QString WebSocketClass = QStringLiteral("TVexaWebSocketClient");

// The web-socket feed client once it is made; null before and when it could not be made.
TVexaWebSocketClient* FindWebSocketClient(WindowSet& windows)
{
    for (const StartupWindowEntry& entry : EarlyStartupWindows())
        if (entry.ClassName == WebSocketClass)
            return qobject_cast<TVexaWebSocketClient*>(windows.Find(entry.ObjectName));
    return nullptr;
}

// The web-socket feed client: made with the early objects (on the main thread, after the main
// window, so LogFolder is set), applying its lines under the feed input's lock; its events reach
// the main window from the first show on.
void WireWebSocketClient(TfrmMain& main, WindowSet& windows)
{
    QPointer<TfrmMain> window(&main);
    WindowSet::SetFactory(WebSocketClass, [window](const StartupWindowEntry& entry, QWidget*) {
        if (!window)
            return MadeWindow{};
        auto* client = new TVexaWebSocketClient(window->Model(), window->Input().InputLock);
        client->setObjectName(entry.ObjectName);
        // From the first connect on, which may come before the first show's bindings below.
        QObject::connect(client, &TVexaWebSocketClient::urlMissing, window.data(), &TfrmMain::AddAnnouncement);
        return MadeWindow{client, nullptr};
    });

    auto client = [&windows] { return FindWebSocketClient(windows); };

    main.steps.startWebSocketClient = [&main, client] {
        TVexaWebSocketClient* ws = client();
        if (!ws)
            return;
        InputLoop& loop = main.Loop();
        QObject::connect(ws, &TVexaWebSocketClient::OnNewMessage, &main,
                         [&main](const TRCMessage& message) { main.AddAnnouncement(message.rcmessage); });
        // Laps and crossings reach the same refreshes as those of the timing feed.
        QObject::connect(ws, &TVexaWebSocketClient::OnNewLap, &loop, &InputLoop::lapRefreshRequested);
        QObject::connect(ws, &TVexaWebSocketClient::OnNewCrossing, &loop, &InputLoop::liveRefreshRequested);
        QObject::connect(ws, &TVexaWebSocketClient::OnNewSession, &loop, [&loop] { loop.ClearData(false); });
    };

    // "No" to "Save Settings" leaves the address unwritten; so does the dock host its placement.
    main.steps.keepSettingsFile = [&main, client] {
        if (TVexaWebSocketClient* ws = client())
            ws->SaveSettingsOnDestroy = false;
        if (WindowManagement* management = FindWindowManagement(main))
            if (TfrmDockHost* host = management->DockHost())
                host->SavePlacementOnDestroy = false;
    };

    // The connect command turns the web-socket feed on or off with its option.
    main.Connection().setWebSocketActive = [client](bool active) {
        if (TVexaWebSocketClient* ws = client())
            ws->SetActivate(active);
    };
}

// The timing-server connection: the shell connects at the first show and at activation while the
// socket is closed, and ends the input thread at shut-down.
void WireTimingServerConnection(TfrmMain& main)
{
    TimingServerConnection& connection = main.Connection();
    main.steps.inputConnectionOpen = [&connection] { return connection.InputConnectionOpen(); };
    main.steps.connectToTimingScoring = [&connection] {
        connection.ConnectToTimingScoring(TimingServerConnection::Sender::Shell);
    };
    main.steps.endInputThread = [&connection] { connection.EndInputThread(); };
}

// The live sections grid and the fastest-splits strip take part in "Reset Fonts" and in the title
// colour command.
void WireSplitGridAppearance(TfrmMain& main)
{
    AppearanceCommands* appearance = FindAppearanceCommands(main);
    if (!appearance)
        return;
    if (LiveSectionsPart* live = FindLiveSections(main)) {
        appearance->liveSections.setFont = [live](const QFont& font) {
            live->ApplyFont(font, LiveSectionsSender::Other);
        };
        appearance->liveSections.rewriteTitles = [live] { live->Restyle(); };
    }
    if (FastestSplitsPart* splits = FindFastestSplits(main)) {
        // The strip takes the font of the page it sits on (the live sections grid sets it).
        appearance->fastestSplits.setFont = [splits](const QFont&) { splits->LayOut(); };
        appearance->fastestSplits.rewriteTitles = [splits] { splits->UpdateTitles(); };
    }
}

} // namespace

void InstallProgramSteps(TfrmMain& main, WindowSet& windows)
{
    RegisterAlertWindow(main);
    RegisterWindowManager();
    RegisterReplayRemote(main);
    InstallAnalysisWindows(main);
    InstallGraphWindows(main);
    InstallLapChartWindow(main);
    InstallPositionChartWindow(main);
    InstallTimeCards(main);
    InstallStintReports(main);
    InstallPitWindows(main);
    InstallPitStopAnalysis(main);
    InstallDriverReports(main);
    InstallExcelInterface(main);
    InstallWindowManagement(main, windows);
    // The dock manager's sites are locked by "Docking Locked" with the other dock sites.
    if (WindowManagement* management = FindWindowManagement(main))
        main.Docks().Register(&management->Docks(), QStringLiteral("DockManager"),
                              [docks = &management->Docks()](bool allowed) { docks->SetLocked(!allowed); });
    InstallResultsGrid(main);
    InstallLiveSections(main);
    InstallLiveSectionsRows(main);
    InstallFastestSplits(main);
    InstallResultsGridCommands(main);
    InstallLayoutTemplates(main);
    if (LayoutTemplateCommands* templates = FindLayoutTemplates(main))
        templates->Templates().steps.reopenTimeCard = [&main](const QString& name, const IniFile& ini) {
            ReopenTimeCard(main, name, ini);
        };
    WireWebSocketClient(main, windows);
    WireTimingServerConnection(main);
    // The shut-down ends the web-socket feed with the input thread: nothing writes the session while
    // it is saved.
    main.steps.endInputThread = [end = main.steps.endInputThread, &windows] {
        end();
        if (TVexaWebSocketClient* ws = FindWebSocketClient(windows)) {
            ws->SetActivate(false);
            ws->HealthTimer().stop();
            ws->WebSocketClient().abort();
        }
    };
    // After the web-socket client: the live windows add to its shut-down step.
    InstallLiveWindows(main);
    // After the live windows: the timing windows' own factory.
    InstallTimingWindows(main);
    ReplayLoop& replay = InstallReplay(main, main.Loop());
    // Logged JSON lines of a web-socket session go to the client (without the input lock).
    replay.hooks.webSocketLine = [&windows](QByteArrayView line) {
        if (TVexaWebSocketClient* ws = FindWebSocketClient(windows))
            ws->ProcessReplayLine(line);
    };
    // A loaded replay pauses the input thread and drops the live connection.
    replay.hooks.inputThread = [&main] { return main.Connection().Thread(); };
    replay.hooks.dropLiveConnection = [&main] { main.Connection().Disconnect(); };
    InstallDatabaseCommands(main);
    InstallEntryListCommands(main);
    // After the entry-list commands: the About window uses their HTTPS helper.
    InstallUpdaterWindow(main);
    InstallSupportPackage(main);
    InstallAppearanceCommands(main);
    WireSplitGridAppearance(main);
    InstallMainCommands(main);
    // After the main commands: File > Import runs the importer through their hook.
    InstallCsvImporter(main);
    InstallQuickPrint(main);
    // After the main commands and the option handlers: the settings dialog fills their hooks.
    InstallSetupDialog(main);
    // After the replay loop and the main commands: the map follows their signals and fills their hooks.
    InstallTrackMap(main);
    // After the main commands: the custom windows follow the map through their hook.
    InstallCustomWindowLink(main);
    InstallLinearMap(main);
    InstallMapLegend(main);
    InstallPostPitCar(main);
}
