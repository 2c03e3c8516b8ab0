// The main window and the session files: "Save Session" and "Load Session" with their dialogs,
// the session close of the input loop, the save at shut-down and "Upload Logfile".

#include "app/core/announcementboard.h"
#include "app/core/optioncommands.h"
#include "app/core/programsettingsstore.h"
#include "app/core/settingskeys.h"
#include "app/mainwindow.h"
#include "feed/exchange/getsessionclient.h"
#include "feed/exchange/logupload.h"
#include "feed/exchange/relayserver.h"
#include "feed/exchange/sessionclose.h"
#include "feed/exchange/sessionfilecommands.h"
#include "feed/inputloop.h"
#include "feed/rawfeedlog.h"
#include "feed/serverconnectionsettings.h"
#include "feed/timingserverconnection.h"
#include "model/racemodel.h"
#include "shared/inifile.h"
#include "ui/windowplacement.h"

#include <QAction>
#include <QFileDialog>
#include <QMessageBox>

namespace {

// Two filters parted by ";;": the dialog starts on the first, so other files are listed only after
// switching to the second.
const QString kSessionFileFilter = QStringLiteral("Session File (*.bin);;All Files (*)");

} // namespace

// sessionClose_ is built last because it is handed *sessionFiles_ and *uploader_, which must exist
// by then. commands_ and connection_ are reached only when a hook runs, so they need to exist by
// that time, not already here.
void TfrmMain::ConnectSessionFiles()
{
    sessionFiles_ = std::make_unique<SessionFileCommands>(*loop_);
    uploader_ = std::make_unique<LogUploader>();
    sessionClose_ = std::make_unique<SessionClose>(*loop_, TheRawFeedLog(), *sessionFiles_, *uploader_);

    // Serves both the save and the load hook, each holding its own copy. When ChooseSessionFile is
    // set, its answer replaces the dialog; std::nullopt means that no file was chosen.
    auto choose = [this](const QString& proposed, bool save) -> std::optional<QString> {
        if (ChooseSessionFile)
            return ChooseSessionFile(proposed, save);
        QFileDialog dialog(this, save ? QStringLiteral("Save Session") : QStringLiteral("Load Session"), proposed,
                           kSessionFileFilter);
        dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
        // AnyFile lets a save name a file that does not exist yet; ExistingFile holds a load to
        // one that does.
        dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
        // A name typed without an extension gets one: "heat2" is saved as "heat2.bin".
        if (save)
            dialog.setDefaultSuffix(QStringLiteral("bin"));
        dialog.selectFile(proposed);
        RaiseAsQuestion(dialog);
        // The empty check guards constFirst() below, which needs at least one entry.
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return std::nullopt;
        return dialog.selectedFiles().constFirst();
    };
    sessionFiles_->hooks.chooseSaveFile = [choose](const QString& proposed) { return choose(proposed, true); };
    sessionFiles_->hooks.chooseLoadFile = [choose](const QString& proposed) { return choose(proposed, false); };
    sessionFiles_->hooks.setTeamCar = [this] { commands_->SetTeamCar(false); };
    // The class menus follow a loaded session as they follow a drain that changed the classes.
    connect(sessionFiles_.get(), &SessionFileCommands::classesChanged, loop_.get(), &InputLoop::classesChanged);
    menus_->addCoreActions(sessionFiles_->Actions());

    // The shut-down saves without asking.
    steps.saveSessionStream = [this](std::function<void(bool)> done) {
        // The step never calls done itself: it passes it on, so the caller has to wait for that
        // callback and not take the return as the end of the save.
        sessionFiles_->SaveAutomaticInBackground(std::move(done));
    };

    // The session close of the input loop and of File > New > "Logfile".
    sessionClose_->hooks.liveConnection = [this] { return connection_->InputConnectionOpen(); };
    // The step is looked up at each call, so it may be set after this hook; while it is unset the
    // close gets a null string.
    sessionClose_->hooks.saveResultsCsv = [this] { return steps.saveResultsCsv ? steps.saveResultsCsv() : QString(); };
    loop_->hooks.closeSession = [this](bool addRunTime) {
        sessionClose_->Version = ProgramVersion;
        sessionClose_->CloseSession(addRunTime);
    };
    menus_->addCoreAction(sessionClose_->UploadAction());

    // The text takes the same path as the loop's own announcements: into its list, whose added
    // signal ConnectInputLoop passes to the board.
    connect(uploader_.get(), &LogUploader::announcement, this,
            [this](const QString& text) { loop_->Announcements().add(text); });
    connect(uploader_.get(), &LogUploader::debugLine, this,
            [this](const QString& line) { model_.DebugLog.writeLine(line); });
}

// Copies the stored settings into the relay before each toggle, so the relay works with the
// current values. fromItem is true for a click on the item and false for the first show and the
// connection's own call.
void TfrmMain::toggleRelayServer(bool fromItem)
{
    relay_->settings.Address = settings_.RelayAddress;
    relay_->settings.Port = settings_.RelayPort;
    relay_->settings.AllowedPeers = settings_.RelayAllowedPeers;
    relay_->Toggle(fromItem);
}

// Needs connection_ to exist, as the line and toggle callbacks are set on it directly;
// ConnectTimingServer therefore has to run first.
void TfrmMain::ConnectRelay()
{
    relay_ = std::make_unique<RelayServer>(*loop_);
    QAction* item = Item(QStringLiteral("mnuRelayServer"));
    relay_->hooks.isChecked = [item] { return item->isChecked(); };
    relay_->hooks.setChecked = [item](bool checked) { item->setChecked(checked); };
    relay_->hooks.setCaption = [item](const QString& caption) { item->setText(caption); };
    // Gives the primary address and port of the input thread's settings, or nothing while there is
    // no thread.
    relay_->hooks.inputServer = [this]() -> std::optional<std::pair<QString, QString>> {
        if (!connection_->Thread())
            return std::nullopt;
        const ServerConnectionSettings server = connection_->Thread()->Settings();
        return std::pair{server.PrimaryAddr, server.PrimaryPort};
    };
    relay_->hooks.statusText = [this](const QString& text) { announcements_->ShowBarText(text); };
    // The way back from toggleRelayServer: what the relay changed goes into settings_, or the next
    // toggle would overwrite it with the old values.
    relay_->hooks.settingsChanged = [this](const RelayServer::Settings& changed) {
        settings_.RelayAddress = changed.Address;
        settings_.RelayPort = changed.Port;
        // The closing save keeps the key as it finds it: a new list is written at once.
        if (settings_.RelayAllowedPeers != changed.AllowedPeers) {
            // Memory is updated before the file, so after a failed write the new list still holds
            // for this run and the failure is logged.
            settings_.RelayAllowedPeers = changed.AllowedPeers;
            IniFile ini(ProgramSettingsFile(), IniFile::Mode::Direct);
            if (!ini.WriteString(SettingsSection::RelayServer, SettingsKey::AllowedPeers, changed.AllowedPeers))
                model_.DebugLog.writeLine(QStringLiteral("*** Relay Server: AllowedPeers not saved: ") +
                                          ini.ErrorString());
        }
    };
    // triggered, not toggled: setChecked() in the hook above emits only toggled, so the relay can
    // correct the check mark without starting another toggle. On a click the item already has its
    // new state when this runs.
    connect(item, &QAction::triggered, this, [this] { toggleRelayServer(true); });
    // The input thread hands its received lines over on its own thread; the relay takes them to
    // the main thread.
    connection_->SetRelayLines([relay = relay_.get()](QByteArrayView lines) { relay->ReceivedLines(lines); });
    // Goes through the member function and not straight to relay_->Toggle, so the settings are
    // copied first here too.
    connection_->toggleRelayServer = [this] { toggleRelayServer(false); };

    getSession_ = std::make_unique<GetSessionClient>(*loop_);
    getSession_->hooks.setTeamCar = [this] { commands_->SetTeamCar(false); };
    getSession_->hooks.statusText = [this](const QString& text) { announcements_->ShowBarText(text); };
    // Keeps a changed server in settings_; the wrapped trigger below reloads both fields from
    // there before each request and would otherwise undo the change.
    getSession_->hooks.serverChanged = [this] {
        settings_.ClientAddress = getSession_->Address;
        settings_.ClientPort = getSession_->Port;
    };
    // Only OK continues; Abort or closing the box counts as no. When ConfirmGetSessionContinue is
    // set, it answers in place of the box.
    getSession_->hooks.confirmContinue = [this](const QString& text) {
        if (ConfirmGetSessionContinue)
            return ConfirmGetSessionContinue(text);
        QMessageBox box(QMessageBox::Question, QStringLiteral("Get Session"), text,
                        QMessageBox::Ok | QMessageBox::Abort, this);
        box.setDefaultButton(QMessageBox::Ok);
        RaiseAsQuestion(box);
        return box.exec() == QMessageBox::Ok;
    };
    CoreAction getSession = getSession_->Action();
    // The original trigger is copied out before it is replaced, so that the wrapper can call it
    // after filling in the address and port.
    const auto command = getSession.trigger;
    getSession.trigger = [this, command] {
        getSession_->Address = settings_.ClientAddress;
        getSession_->Port = settings_.ClientPort;
        command();
    };
    if (QAction* action = menus_->addCoreAction(getSession))
        action->setStatusTip(QStringLiteral("Request Session Data from Server"));
}
