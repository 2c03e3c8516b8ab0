#include "app/databasecommandswiring.h"

#include "app/alertwindow.h"
#include "app/core/optioncommands.h"
#include "app/core/runmarker.h"
#include "app/mainwindow.h"
#include "feed/databasecommands.h"
#include "feed/inputloop.h"
#include "feed/rawfeedlog.h"
#include "feed/timingserverconnection.h"
#include "model/racemodel.h"
#include "sessiondb/sessiondatabase.h"
#include "sessiondb/sessionrestore.h"
#include "shared/apppaths.h"
#include "ui/dialogs.h"
#include "ui/filedialogtypes.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMenu>
#include <QPointer>
#include <QTimer>

#include <optional>

namespace {

const QString DatabaseFilter = QStringLiteral("Database|*.abs|All Files|*.*");

// The restore's progress in the alert window's label; the label keeps the line breaks. The restore
// reports every row: the label takes a text at most every 100 ms, so the progress costs the restore
// nothing it would notice; it is painted when the event loop runs between the restore's slices.
class AlertLabelSink : public RestoreProgressSink
{
public:
    explicit AlertLabelSink(TfrmAlert* alert) : alert_(alert) {}
    Form form() const override { return Form::Label; }
    void showText(const QString& text) override
    {
        last_ = text;
        if (!alert_ || (shown_.isValid() && !shown_.hasExpired(kIntervalMs)))
            return;
        shown_.start();
        alert_->txtAlert->setText(text);
    }
    // The label takes the last text (the restore's closing one), which the pace may have held back.
    void Flush()
    {
        if (alert_ && !last_.isEmpty())
            alert_->txtAlert->setText(last_);
    }
    void hideForm() override
    {
        if (alert_)
            alert_->HideAlert();
    }

private:
    static constexpr int kIntervalMs = 100;
    QPointer<TfrmAlert> alert_;
    QElapsedTimer shown_;
    QString last_;
};

// The run's mark (RunMarker): begun at the first show, kept up to date with the session database and
// raw log in use once a second, removed by the clean shut-down.
class RunMarkerKeeper : public QObject
{
public:
    RunMarkerKeeper(TfrmMain& main, DatabaseCommands& commands) : QObject(&main), main_(main), commands_(commands)
    {
        setObjectName(QStringLiteral("RunMarker"));
        timer_.setInterval(1000);
        connect(&timer_, &QTimer::timeout, this, [this] { Update(); });
    }

    void Begin()
    {
        // The mark sits beside this run's settings file, known once the data folder is chosen (the
        // window is made before that): named here, not when the commands are installed. Without a
        // settings file of its own the run keeps no mark.
        if (marker_ || !QFileInfo(SettingsPath).isAbsolute())
            return;
        marker_.emplace(SettingsFile(QStringLiteral(".running")));
        marker_->Report = [this](const QString& text) { Say(text); };
        const std::optional<RunRecord> previous = marker_->Begin();
        if (!marker_->Kept())
            return;
        Update();
        // At once when the session database changes; the raw log's switches within a second.
        InputLoop& loop = main_.Loop();
        connect(&loop, &InputLoop::trackDefinitionUpdated, this, [this] { Update(); });
        connect(&loop, &InputLoop::dataCleared, this, [this] { Update(); });
        connect(&commands_, &DatabaseCommands::restoreFinished, this, [this] { Update(); });
        timer_.start();
        if (previous && !previous->Database.isEmpty()) {
            // What the lost run logged past its database's last commit is decoded by the restore of
            // that database, whenever the user restores it during this run.
            commands_.hooks.rawLogOfUncleanEnd = [previous = *previous](const QString& file) {
                return QFileInfo(file) == QFileInfo(previous.Database) ? previous.RawLog : QString();
            };
            OfferToContinue(previous->Database);
        }
    }

    void End()
    {
        timer_.stop();
        if (marker_)
            marker_->End();
    }

private:
    void Say(const QString& text)
    {
        main_.Model().DebugLog.writeLine(QStringLiteral("*** ") + text);
        main_.Loop().Announcements().add(text);
    }

    void Update()
    {
        const RaceModel& model = main_.Model();
        const QString database = model.Database ? model.Database->Session.fileName() : QString();
        RawFeedLog& log = TheRawFeedLog();
        marker_->Update(database, log.IsOpen() ? log.FileName() : QString());
    }

    // A run between sessions had only the program's own database open: nothing to continue.
    void OfferToContinue(const QString& database)
    {
        if (!QFileInfo::exists(database) || QFileInfo(database) == QFileInfo(main_.SessionDatabaseFile()))
            return;
        const QString question = QStringLiteral("Corvalo did not shut down cleanly last time. Continue the last "
                                                "session (") +
                                 QDir::toNativeSeparators(database) + QStringLiteral(")?");
        if (AskChoice(ApplicationTitle, question, {DialogButton::Yes, DialogButton::No}, DialogButton::Yes) ==
            DialogButton::Yes)
            commands_.RestoreSession(database);
    }

    TfrmMain& main_;
    DatabaseCommands& commands_;
    std::optional<RunMarker> marker_;
    QTimer timer_;
};

} // namespace

DatabaseCommands& InstallDatabaseCommands(TfrmMain& main)
{
    auto* commands = new DatabaseCommands(main.Loop(), &main);
    commands->setObjectName(QStringLiteral("DatabaseCommands"));
    auto sink = std::make_shared<std::unique_ptr<AlertLabelSink>>();
    DatabaseCommands::Hooks& hooks = commands->hooks;
    hooks.chooseCopyFile = [&main](const QString& proposed) {
        return ChooseFileWithDialog(&main, {QStringLiteral("Save Session Database"), QFileInfo(proposed).absolutePath(),
                                            proposed, DatabaseFilter, QStringLiteral("abs"), true});
    };
    hooks.chooseRestoreFile = [&main](const QString& folder) {
        return ChooseFileWithDialog(&main,
                                    {QStringLiteral("Open Session to load"), folder, {}, DatabaseFilter, {}, false});
    };
    hooks.chooseTelemetryFile = [&main] {
        return ChooseFileWithDialog(
            &main, {QStringLiteral("Load Telemetry"), DataFolder, {}, QStringLiteral("All Files|*.*"), {}, false});
    };
    hooks.inputThread = [&main] { return main.Connection().Thread(); };
    hooks.closeReplayFile = [&main] {
        if (main.steps.closeReplayFile)
            main.steps.closeReplayFile();
    };
    hooks.hideAlert = [&main, sink] {
        if (*sink) {
            (*sink)->Flush();
            sink->reset();
        }
        if (TfrmAlert* alert = main.Alert(); alert && alert->isVisible())
            alert->HideAlert();
    };
    hooks.showProgressAlert = [&main](const QString& text) {
        if (TfrmAlert* alert = main.Alert()) {
            QPalette palette = alert->palette();
            palette.setColor(QPalette::Window, Qt::white);
            alert->setPalette(palette);
            alert->ShowProgress(text);
        }
    };
    hooks.progressSink = [&main, sink]() -> RestoreProgressSink* {
        TfrmAlert* alert = main.Alert();
        if (!alert)
            return nullptr;
        // The database is open: a click on the label may hide the progress again.
        alert->ClickHides = true;
        *sink = std::make_unique<AlertLabelSink>(alert);
        return sink->get();
    };
    hooks.busyCursor = [](bool busy) {
        if (busy)
            QApplication::setOverrideCursor(Qt::WaitCursor);
        else
            QApplication::restoreOverrideCursor();
    };
    hooks.setTeamCar = [&main] { main.ValueCommands().SetTeamCar(false); };
    hooks.showError = [](const QString& text) { ShowMessageBox(text, MessageIcon::Error); };
    // The folder the user set; else the session databases' own folder (the program's folder, where
    // the setting falls back to, holds none of them).
    commands->SessionLoadFolder = [&main] {
        const QString folder = main.Settings().DatabaseLoadPath;
        if (!folder.isEmpty() && QDir(folder).exists() && QDir(folder) != QDir(DataFolder))
            return folder;
        return !DatabaseFolder.isEmpty() && QDir(DatabaseFolder).exists() ? DatabaseFolder : DataFolder;
    };
    QObject::connect(commands, &DatabaseCommands::announcement, &main, &TfrmMain::AddAnnouncement);
    auto* keeper = new RunMarkerKeeper(main, *commands);
    main.steps.continueAfterUncleanEnd = [keeper] { keeper->Begin(); };
    main.steps.markCleanEnd = [keeper] { keeper->End(); };

    MainMenus& menus = main.Menus();
    menus.addCoreActions(commands->Actions());
    if (QAction* restore = menus.item(QStringLiteral("mnuRestoreSession")))
        restore->setStatusTip(QStringLiteral("Restore stints and pit stops"));
    // The Telemetry menu is hidden until telemetry arrives: Load Telemetry is in the File menu too.
    if (QAction* load = menus.item(QStringLiteral("mnuLoadTelemetry")))
        if (QMenu* file = menus.menu(QStringLiteral("mnuFile"))) {
            QAction* before = menus.item(QStringLiteral("mnuUploadLogfile"));
            auto* alias = new QAction(load->text(), file);
            alias->setObjectName(QStringLiteral("mnuFileLoadTelemetry"));
            QObject::connect(alias, &QAction::triggered, load, &QAction::trigger);
            file->insertAction(before, alias);
        }
    return *commands;
}
