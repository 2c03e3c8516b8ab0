// The main window's initialisation from the program settings file (InitForm). Start-up runs it
// once from the first show; "Load Settings" runs it again for the chosen file, without re-reading
// the decoder's settings and without moving the session database.

#include "app/core/commandline.h"
#include "app/core/databaserotation.h"
#include "app/core/programsettingsreader.h"
#include "app/core/programsettingsstore.h"
#include "app/core/settingskeys.h"
#include "app/core/startupwindows.h"
#include "app/core/statuspanelmodel.h"
#include "app/core/themecolours.h"
#include "app/mainwindow.h"
#include "app/statuspanel.h"
#include "app/windowset.h"
#include "feed/exchange/logupload.h"
#include "feed/feedinput.h"
#include "feed/tallyrig.h"
#include "model/carcolours.h"
#include "model/racemodel.h"
#include "model/trackrebuild.h"
#include "sessiondb/sessiondatabase.h"
#include "shared/apppaths.h"
#include "shared/colours.h"
#include "shared/inifile.h"
#include "shared/version.h"
#include "ui/formsettings.h"
#include "ui/screeninfo.h"

#include <QAction>
#include <QDate>
#include <QFileInfo>
#include <QFontMetrics>
#include <QHeaderView>
#include <QMenu>
#include <QPointer>
#include <QSplitter>
#include <QTabWidget>
#include <QTableWidget>
#include <QThread>

namespace S = SettingsSection;
namespace K = SettingsKey;

namespace {

void SetState(QAction* item, std::optional<bool> visible, std::optional<bool> enabled, std::optional<bool> checked)
{
    if (!item)
        return;
    if (visible)
        item->setVisible(*visible);
    if (enabled)
        item->setEnabled(*enabled);
    if (checked)
        item->setChecked(*checked);
}

constexpr std::nullopt_t kKeep = std::nullopt;

} // namespace

void TfrmMain::InitForm(QObject* sender)
{
    const bool reload = sender == Item(QStringLiteral("mnuLoadSettings"));
    auto item = [this](const char* name) { return Item(QString::fromLatin1(name)); };

    // 1. A session without a time divisor counts in milliseconds.
    if (model_.CurrentSession.TimeDivisor == 0)
        model_.CurrentSession.TimeDivisor = 1;

    // 2. Fixed states.
    SetState(item("mnuOpenAllPopups"), false, kKeep, kKeep);
    SetState(item("mnuDisplayRenderTimes"), false, kKeep, false);
    SetState(item("mnuUseThread"), false, false, false);

    // 3. The program's version.
    ProgramVersion = ProgramVersionText();
    settings_.ProgramVersion = ProgramVersion;

    // 4. More fixed states.
    if (QAction* bridge = item("mnuPelkanBridge")) {
        bridge->setShortcut(QKeySequence());
        SetState(bridge, false, false, kKeep);
    }
    SetState(item("mnuSortByQRankPlus"), false, kKeep, false);
    QRankLap = -1;
    SetState(item("mnuResetFlagTimesonFirstFlag"), false, false, false);

    // 5. The process-wide decoder (made with the window); its settings are read at start-up only.
    // Notices and user messages may come from the decoding worker: they are shown on the main
    // thread.
    if (!decoder_->NoticeHandler) {
        QPointer<TfrmMain> self(this);
        decoder_->NoticeHandler = [self](const QString& text) {
            if (!self)
                return;
            QMetaObject::invokeMethod(
                self.data(),
                [self, text] {
                    if (self)
                        self->AddAnnouncement(text);
                },
                QThread::currentThread() == self->thread() ? Qt::DirectConnection : Qt::QueuedConnection);
        };
        model_.UserMessage = [self](const QString& text) {
            if (self)
                self->PostMessage(text);
        };
    }
    if (!reload)
        decoder_->LoadSettings(ProgramSettingsFile(), ProgramNamedSettingsFile());

    // 6. Fixed states of items whose work is not offered.
    SetState(item("mnuValidateTimelines"), true, true, kKeep);
    SetState(item("mnuTelemetry"), false, false, false);
    SetState(item("mnuMonitorSteering"), false, false, false);
    for (const char* name : {"mnuTelemetryPopup", "mnuTelemetryAllCars", "mnuSetWindowSize", "mnuTelemetryAlignment",
                             "mnuTelemetryTopLeft", "mnuTelemetryTopRight", "mnuTelemetryCenter",
                             "mnuTelemetryBottomLeft", "mnuTelemetryBottomRight", "mnuTelemetrySortOrder",
                             "mnuTelemetryByCarNumber", "mnuTelemetryByTrackPosition", "mnuTelemetryByRank"}) {
        if (QAction* action = item(name))
            action->setVisible(false);
        else if (QMenu* menu = Menus().menu(QString::fromLatin1(name)))
            menu->menuAction()->setVisible(false);
    }
    SetState(item("mnuLogTelemetry"), false, kKeep, false);
    SetState(item("mnuCombineQ"), true, true, true);
    SetState(item("mnuCalculateQRollingLapAverage"), false, false, false);
    SetState(item("mnuUpdateElapsedTime"), false, false, false);
    SetState(item("mnuSetDecryptionKey"), false, kKeep, kKeep);
    SetState(item("mnuStartAudit"), false, false, kKeep);
    SetState(item("mnuUploadLogfile"), false, false, kKeep);
    // Shown once the user's upload settings name a server: there is nowhere to upload to before.
    if (const std::optional<UploadSettings> upload = ReadUploadSettings(); upload && !upload->HostName.isEmpty())
        SetState(item("mnuUploadLogfile"), true, true, kKeep);
    SetState(item("mnuMonitorDataFeed"), false, false, false);
    SetState(item("mnuMergePitLane"), false, false, false);
    for (const char* name : {"mnuTrackStatus", "mnuAccLoop", "mnuvsCarBestLap", "mnuRestartAnalysis"})
        SetState(item(name), false, false, kKeep);
    SetState(item("mnuVsCarBestSplits"), kKeep, false, kKeep);

    // 7. Caption.
    SetCaption(ApplicationTitle + QStringLiteral(" - Corvalo ") + ProgramVersion);

    // 8. The window's form settings and menu check states, placement included.
    const IniFile ini(ProgramSettingsFileToRead());
    LoadFormSettings(this, ini, false, false, QFileInfo(ini.FileName()).absolutePath());
    PushItemsToOptions();

    // 9. QRank lap; the primary track map.
    QRankLap = ini.ReadInteger(S::QRank, K::Lap, -1);
    settings_.QRankLap = QRankLap;
    if (item("mnuSortByQRankPlus")->isChecked() && steps.setSortByQRankPlus)
        steps.setSortByQRankPlus();
    if (steps.enableTrackMap)
        steps.enableTrackMap();
    else if (Windows_)
        Windows_->Create(PrimaryMapWindow());

    // 11. Without a checked template the settings file is the template.
    bool templateChecked = false;
    for (const char* name :
         {"mnuRaceOval", "mnuPracticeOval", "mnuQualifyingOval", "mnuRaceRoad", "mnuPracticeRoad", "mnuQualifyingRoad"})
        templateChecked = templateChecked || item(name)->isChecked();
    if (!templateChecked) {
        if (steps.loadTemplate)
            steps.loadTemplate(this);
        else
            ReadTemplateSettings(ini, settings_, model_, true);
    }

    // 12. The automatic car colours.
    BuildColourTable(model_, 99, 0, 0, 1.0f);

    // 13. Docking is locked after start-up; the database is written.
    item("mnuDisableDocking")->setChecked(true);
    item("mnuDisableDB")->setChecked(false);

    // 14-16, 19, 21, 23, 24. The settings values (print margins, folders, addresses, pit stops,
    // colours, team cars, layout, fonts, columns, thresholds, relay server).
    settings_.MainPageCount = pgMain->count();
    store_.Load();
    model_.TowFilter = item("mnuTowFilter")->isChecked();
    model_.CurrentSession.Metric = item("mnuMetric")->isChecked();
    model_.HideInactive = item("mnuHideInactive")->isChecked();
    item("mnuSetTeamCar")->setText(TeamCarMenuCaption(model_.TeamCars));
    item("mnuRelayServer")->setText(RelayServerCaption(settings_.RelayPort));
    if (QAction* speed = item("mnuPlaybackSpeed"))
        speed->setText(PlaybackSpeedCaption(settings_.PlaybackSpeed));
    ApplySettingsToPanels();
    // The race model's diagnostic lines go to a file of the day in the log folder.
    if (!model_.DebugLog.isOpen())
        model_.DebugLog.open(LogFolder + QStringLiteral("Debug_") + QDate::currentDate().toString(Qt::ISODate) +
                             QStringLiteral(".log"));

    // 17. The session status grid.
    SetupSessionStatusGrid();

    // 18. Live sections columns: the stored ones with their font, then the standard titles over
    // them. (The results columns were read with the settings values; the defaults replace them
    // only when the file names none, at 21.)
    if (steps.applyLiveSectionColumns)
        steps.applyLiveSectionColumns(true);
    if (steps.updateLiveSectionTitles)
        steps.updateLiveSectionTitles();

    // 20. Digits and column widths.
    if (steps.setLiveSectionColumnWidths)
        steps.setLiveSectionColumnWidths(sender);
    model_.LiveSectionDigits = 4;
    settings_.ReportDigits = 4;
    settings_.PitStopDigits = 4;
    if (steps.loadLiveSectionLayout)
        steps.loadLiveSectionLayout();
    if (steps.applyLiveSectionColumns)
        steps.applyLiveSectionColumns(false);
    if (steps.setResultsColumnWidths)
        steps.setResultsColumnWidths();

    // 21. A file without any results column gets the default columns.
    if (!ini.ValueExists(S::SessionResults, K::ColumnWidthPrefix + QLatin1Char('0')) && steps.setDefaultResultsColumns)
        steps.setDefaultResultsColumns();

    // 25. The session database: the previous run's file becomes "lastdatabase.abs" (at start-up
    // only; a reload keeps the database of the running session).
    if (!reload)
        RotateAndOpenSessionDatabase();

    // 26. The hold time keeps a value the file gave it; the top panel fits the screen.
    if (!ini.ValueExists(S::SessionResults, K::HoldTime))
        settings_.HoldTime = 5000;
    const int screenHeight = ScreenInfo::MonitorAt(geometry().center()).Geometry.height();
    if (pgMain->height() > 0 && screenHeight < pgMain->y())
        pnlTop->setFixedHeight(qMax(0, screenHeight - pgMain->height()));

    // 27. The names of the control lines.
    SetStartingControlNames(model_.TrackModel);

    // 28.
    SetState(item("mnuVexaWebSocket"), true, true, kKeep);
    if (steps.sizeResultsGrid)
        steps.sizeResultsGrid();
    model_.CurrentSession.TimeOfDayText = QStringLiteral("0:00:00");
    model_.ShowMinutes = item("mnuShowMinutes")->isChecked();

    // 29. The heat-map colours.
    if (steps.fillHeatMapScale)
        steps.fillHeatMapScale();

    // 30, 31. Every option applied; "Connect T&&S" follows the offline switches.
    ConnectionWanted = ::ConnectionWanted(arguments_);
    if (steps.toggleMenuItem)
        steps.toggleMenuItem(nullptr);
    SetItemChecked(QStringLiteral("mnuConnecttoTimingScoring"), ConnectionWanted);

    // 32. The automatic car colours, lighter in the dark theme.
    BuildThemeCarColourTable(model_, item("mnuDarkTheme")->isChecked());

    // 33. No replay stop point.
    if (steps.clearReplayStopPoint)
        steps.clearReplayStopPoint();

    // The views point at the live lists before the input tick starts: the decoders' recomputations
    // act on the views only once they are pointed.
    {
        const std::lock_guard<std::mutex> lock(input_.InputLock);
        PointViews(model_);
    }
}

void TfrmMain::ApplySettingsToPanels()
{
    ApplyAnnouncementSettings();
    if (settings_.TopHeight > 0)
        splMain->setSizes({settings_.TopHeight, qMax(1, height() - settings_.TopHeight - 200), 200});
    if (settings_.MainPageTabIndex >= 0 && settings_.MainPageTabIndex < pgMain->count())
        pgMain->setCurrentIndex(settings_.MainPageTabIndex);
}

void TfrmMain::ApplyTemplateSettings(bool programSettings)
{
    if (programSettings) {
        const QFont font = SettingsFont(settings_.ResultsFont);
        pnlSessionResults->setFont(font);
        sgdSessionStatus->setFont(font);
    }
    SetupSessionStatusGrid();
    ApplySettingsToPanels();
    if (steps.setResultsColumnWidths)
        steps.setResultsColumnWidths();
    if (steps.applyLiveSectionColumns)
        steps.applyLiveSectionColumns(programSettings);
}

void TfrmMain::SetupSessionStatusGrid()
{
    const QFontMetrics metrics(sgdSessionStatus->font());
    const int columnWidth = metrics.horizontalAdvance(QStringLiteral("0:00:00.000")) + 6;
    const int rowHeight = metrics.height() + 4;
    sgdSessionStatus->horizontalHeader()->setDefaultSectionSize(columnWidth);
    sgdSessionStatus->verticalHeader()->setDefaultSectionSize(rowHeight);
    sgdSessionStatus->setFixedWidth((2 + columnWidth) * sgdSessionStatus->columnCount() + 4);
    sgdSessionStatus->setFixedHeight(2 * rowHeight + 2 * sgdSessionStatus->frameWidth());
    imgPitStatus->setFixedHeight(sgdSessionStatus->height());
    statusPanel_->ShowSessionTimeTitle(Item(QStringLiteral("mnuSessionTime"))->isChecked());
    // The "To Go" heading the user left.
    if (!settings_.StatusToGoTitle.isEmpty())
        statusPanel_->SetTitle(2, settings_.StatusToGoTitle);
    statusView_->Show();
}

void TfrmMain::RotateAndOpenSessionDatabase()
{
    const QString program = ChangeFileExt(QFileInfo(ProgramFilePath()).fileName(), QString());
    const QString folder = DatabaseFolder.isEmpty() ? DataFolder : DatabaseFolder;
    const DatabaseRotation rotation = RotateSessionDatabase(folder, program);
    if (!rotation.Announcement.isEmpty())
        AddAnnouncement(rotation.Announcement);
    try {
        const SessionDatabaseResult result = CreateSessionDatabase(model_, rotation.FileName, true);
        for (const QString& message : result.Messages)
            AddAnnouncement(message);
        databaseFile_ = model_.Database ? TheSessionDatabase().Session.fileName() : rotation.FileName;
    } catch (const std::exception& e) {
        AddAnnouncement(QStringLiteral("Could not open the session database ") + rotation.FileName +
                        QStringLiteral(": ") + QString::fromLocal8Bit(e.what()));
    }
}
