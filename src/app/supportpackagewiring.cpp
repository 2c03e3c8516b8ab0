/*
 * Connects the support package to the main window: its questions become message boxes, its
 * messages become announcements and its upload goes out by FTP. The hooks are installed once, but
 * what they depend on is read late: folders, team and program file when the menu item is
 * triggered, the server when the package asks for its target. The menu item is disabled once a run
 * has started and enabled again by the package's finished signal.
 */
#include "app/supportpackagewiring.h"

#include "app/mainwindow.h"
#include "feed/exchange/logupload.h"
#include "feed/exchange/supportpackage.h"
#include "shared/apppaths.h"
#include "shared/inifile.h"
#include "ui/dialogs.h"
#include "ui/windowplacement.h"

#include <QAction>
#include <QMessageBox>
#include <QPushButton>

namespace {

const QString Caption = QStringLiteral("Package and Send configuration and log files");

// "There are N log files. Include all, last 7 days (OK) or just today (Ignore old)?"
LogSelection AskLogSelection(QWidget* parent, int count)
{
    QMessageBox box(
        QMessageBox::Question, Caption,
        QStringLiteral("There are %1 log files. Include all, last 7 days (OK) or just today (Ignore old)?").arg(count),
        QMessageBox::Ok | QMessageBox::Cancel | QMessageBox::Ignore, parent);
    // "All" is no standard button, so it has to be recognised by its pointer before the switch
    // below, which sees standard buttons only.
    QPushButton* all = box.addButton(QStringLiteral("All"), QMessageBox::AcceptRole);
    box.setDefaultButton(QMessageBox::Ok);
    RaiseAsQuestion(box);
    box.exec();
    if (box.clickedButton() == all)
        return LogSelection::All;
    // Cancel and a closed box both end in the default case, so no log files are chosen without an
    // explicit answer.
    switch (box.standardButton(box.clickedButton())) {
    case QMessageBox::Ok:
        return LogSelection::LastWeek;
    case QMessageBox::Ignore:
        return LogSelection::LastDay;
    default:
        return LogSelection::None;
    }
}

} // namespace

SupportPackage& InstallSupportPackage(TfrmMain& main)
{
    // The main window owns the package, so the returned reference is valid as long as that window
    // lives, and the hooks below may hold `main` by reference.
    auto* package = new SupportPackage(&main);
    package->setObjectName(QStringLiteral("SupportPackage"));
    SupportPackage::Hooks& hooks = package->hooks;
    hooks.includeLogs = [] { return AskYesNo(Caption, QStringLiteral("Include Log files?")); };
    hooks.logSelection = [&main](int count) { return AskLogSelection(&main, count); };
    hooks.deleteArchive = [] { return AskYesNo(Caption, QStringLiteral("File sent. Thank you.\r\nDelete archive?")); };
    hooks.showMessage = [](const QString& text) { ShowMessageBox(text, MessageIcon::Information); };
    // [Support] of the upload settings file; its account goes to the uploader and nowhere else.
    hooks.target = [&main]() -> std::optional<SupportPackage::Target> {
        // Read anew whenever the target is asked for, so a server entered after the start is found
        // without a restart.
        const QString file = UploadSettingsFile();
        const std::optional<UploadSettings> settings = ReadUploadSettings(file, QStringLiteral("Support"));
        // A host name made of blanks alone counts as not set.
        if (!settings || settings->HostName.trimmed().isEmpty()) {
            // The program knows no support server of its own: the user is told where to set one.
            main.AddAnnouncement(QStringLiteral("Package and Send: no support server is set, so the archive is not "
                                                "sent. Set the server as ") +
                                 IniKeyPlace(QStringLiteral("Support"), QStringLiteral("HostName"), file) +
                                 QStringLiteral(", with its UserName, Password and HostDirName beside it."));
            return std::nullopt;
        }
        SupportPackage::Target target;
        target.HostName = settings->HostName;
        target.HostDirName = settings->HostDirName;
        // The account is copied into the function, which can therefore run after this hook has
        // returned and its local settings are gone.
        target.send = [account = *settings](const QString& localFile, const QString& remoteFile) {
            const FtpResult sent = SendFileByFtp(account, localFile, remoteFile);
            SupportSendResult result;
            result.Error = sent.Error;
            // Translates the uploader's outcome into the package's own type. A new FtpOutcome
            // value needs a case here, or Result keeps its initial value.
            switch (sent.Outcome) {
            case FtpOutcome::Sent:
                result.Result = SupportSendResult::Outcome::Sent;
                break;
            case FtpOutcome::SentOnRetry:
                result.Result = SupportSendResult::Outcome::SentOnRetry;
                break;
            case FtpOutcome::NotSent:
                result.Result = SupportSendResult::Outcome::NotSent;
                break;
            case FtpOutcome::NoConnection:
                result.Result = SupportSendResult::Outcome::NoConnection;
                break;
            }
            return result;
        };
        return target;
    };
    QObject::connect(package, &SupportPackage::announcement, &main, &TfrmMain::AddAnnouncement);

    QAction* item = main.Item(QStringLiteral("mnuPackageAndSend"));
    if (item) {
        // The values are taken at each trigger, so a run uses the folders and the team in force at
        // that moment.
        QObject::connect(item, &QAction::triggered, package, [package, item] {
            const IniFile settings(SettingsFileToRead(SettingsFile(QStringLiteral(".ini")),
                                                      ChangeFileExt(ProgramFilePath(), QStringLiteral(".ini"))));
            package->DataFolder = DataFolder;
            package->LogFolder = LogFolder;
            package->Team = settings.ReadString(QStringLiteral("Application"), QStringLiteral("Team"), QString());
            package->ProgramFile = ProgramFilePath();
            // The item is disabled only if a run really started. This relies on finished arriving
            // after Run() has returned; if it came from inside Run(), the item would be enabled
            // first and then stay disabled.
            if (package->Run())
                item->setEnabled(false);
        });
        QObject::connect(package, &SupportPackage::finished, item, [item] { item->setEnabled(true); });
    }
    return *package;
}
