// The main window's first show (the rest of start-up) and its activation.

#include "app/core/programsettingsstore.h"
#include "app/mainwindow.h"
#include "feed/inputloop.h"
#include "shared/apppaths.h"
#include "shared/inifile.h"
#include "ui/dialogs.h"

#include <QAction>
#include <QFileInfo>
#include <QPointer>
#include <QTabWidget>

void TfrmMain::FormShow()
{
    if (firstShowDone_)
        return;
    // Showing the window again (after minimising, undocking, ...) runs none of this.
    firstShowDone_ = true;

    // 1, 2. The settings of the main window and of every other window.
    InitForm(this);
    LoadSettings(this);

    // 3. The main page.
    pgMaster->setCurrentWidget(tabDefault);

    // 4. Every option applied once.
    if (steps.toggleMenuItem)
        steps.toggleMenuItem(nullptr);

    // 5. The input tick (125 ms).
    loop_->StartTick();

    // 6. The track map.
    LoadTrackMap();

    // 7. A newer program version.
    ShowUpdateNotice();

    // 8. The layout template of the checked item.
    LoadCheckedTemplate();

    // A session the previous run lost without a clean shut-down is offered before the feed comes.
    if (steps.continueAfterUncleanEnd)
        steps.continueAfterUncleanEnd();

    // 9. The relay server follows its saved item (as when the input thread was made, now that the
    // settings are read), then the timing server, unless an offline switch was given.
    toggleRelayServer(false);
    ConnectIfWanted();

    // 10. The web-socket client's events and health tick.
    if (steps.startWebSocketClient)
        steps.startWebSocketClient();

    // The display and the status follow from here on.
    tmrDisplay.start();
}

void TfrmMain::LoadTrackMap()
{
    const MainWindowSteps::TrackMap& map = steps.trackMap;
    if (!map.exists || !map.exists() || !map.load || (map.pointsEmpty && !map.pointsEmpty()))
        return;
    auto attempt = [&map](const QString& file) {
        try {
            return map.load(file);
        } catch (...) {
            return false;
        }
    };
    const QString current = map.currentMapFile ? map.currentMapFile() : QString();
    if (!current.isEmpty() && QFileInfo::exists(current)) {
        attempt(current);
    } else {
        const IniFile ini(ProgramSettingsFileToRead());
        const QString folder = map.mapsFolder ? map.mapsFolder() : DataFolder;
        const QString file =
            folder + ini.ReadString(QStringLiteral("TrackMap"), QStringLiteral("filename"), QStringLiteral("map.csv"));
        // A data folder without a map file (a new one) has no map to load: no error at each start.
        if (QFileInfo::exists(file) && !attempt(file)) {
            if (attempt(file))
                AddAnnouncement(QStringLiteral("Loaded Trackmap on 2nd attempt."));
            else
                ShowMessageBox(QStringLiteral("Error loading trackmap. Please try to reload the trackmap."),
                               MessageIcon::Error);
        }
    }
    if (map.afterLoad)
        map.afterLoad();
}

void TfrmMain::ShowUpdateNotice()
{
    if (!steps.checkForUpdate)
        return;
    QPointer<TfrmMain> window(this);
    steps.checkForUpdate([window](const MainWindowSteps::UpdateNotice& notice) {
        if (!window)
            return;
        const QString text = QStringLiteral("New Version Available. Updated ") + notice.Date + QStringLiteral(" V") +
                             notice.UpdateVersion + QStringLiteral(" vs Current Version V") + notice.CurrentVersion;
        window->AddAnnouncement(text + QLatin1Char('.'));
        window->SetCaption(window->windowTitle() + QStringLiteral(" ***") + text + QStringLiteral("***"));
    });
}

void TfrmMain::LoadCheckedTemplate()
{
    if (!steps.loadTemplate)
        return;
    for (const char* name : {"mnuRaceOval", "mnuPracticeOval", "mnuQualifyingOval", "mnuRaceRoad", "mnuPracticeRoad",
                             "mnuQualifyingRoad"}) {
        QAction* item = Item(QString::fromLatin1(name));
        if (item->isChecked()) {
            steps.loadTemplate(item);
            return;
        }
    }
}

void TfrmMain::ConnectIfWanted()
{
    if (!Item(QStringLiteral("mnuConnecttoTimingScoring"))->isChecked() || !steps.connectToTimingScoring)
        return;
    if (steps.inputConnectionOpen && steps.inputConnectionOpen())
        return;
    steps.connectToTimingScoring();
}

void TfrmMain::FormActivate()
{
    ConnectIfWanted();
    if (!tmrStatus.isActive())
        tmrStatus.start();
}
