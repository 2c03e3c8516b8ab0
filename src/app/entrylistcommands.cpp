/*
 * Connects two menu items of the main window to an entry-list download and an entry-list save.
 * InstallEntryListCommands makes the command object and hooks the items' triggers to it. The
 * download answers through signals: its texts go to the announcement list, and its end makes the
 * menu item usable again. Download and save are both tied to the main input's InputLock, because
 * both work on the main window's race model.
 */
#include "app/entrylistcommands.h"

#include "app/mainwindow.h"
#include "feed/exchange/entrylistdownload.h"
#include "feed/feedinput.h"
#include "model/entrylistwriter.h"
#include "shared/apppaths.h"
#include "shared/httpsdownloader.h"
#include "shared/inifile.h"
#include "ui/dialogs.h"
#include "ui/filedialogtypes.h"

#include <QAction>
#include <QDateTime>

#include <mutex>

namespace {

const QString GetItem = QStringLiteral("mnuGetEntryList");
const QString SaveItem = QStringLiteral("mnuSaveEntryList");

} // namespace

EntryListCommands::EntryListCommands(TfrmMain& main)
    : QObject(&main), main_(main), http_(new HttpsDownloader(&main)),
      download_(new EntryListDownload(main.Model(), main.Input().InputLock, *http_, this))
{
    setObjectName(QStringLiteral("EntryListCommands"));
    http_->setObjectName(QStringLiteral("HttpsDownloader"));
    connect(download_, &EntryListDownload::announcement, &main, &TfrmMain::AddAnnouncement);
    // Undoes the greying in GetEntryList. With `this` as context object, Qt drops the connection
    // when the commands are destroyed, so the lambda cannot run on a dead main_.
    connect(download_, &EntryListDownload::finished, this, [this] {
        if (QAction* item = main_.Item(GetItem))
            item->setEnabled(true);
    });
}

void EntryListCommands::GetEntryList()
{
    // Read anew on each call, so a changed BaseURL counts from the next download on.
    const QString file = ProgramSettingsToRead();
    const IniFile settings(file);
    const QString base = settings.ReadString(QStringLiteral("EntryList"), QStringLiteral("BaseURL"), QString());
    download_->SettingsFileName = file;
    // When Start returns false the item stays enabled and the user can try again.
    if (download_->Start(base))
        if (QAction* item = main_.Item(GetItem))
            item->setEnabled(false);
}

bool EntryListCommands::SaveEntryList()
{
    const QString file = chooseSaveFile ? chooseSaveFile()
                                        : ChooseFileWithDialog(&main_, {QStringLiteral("Open Entry List"),
                                                                        DataFolder,
                                                                        {},
                                                                        QStringLiteral("EntryList|*.txt|All Files|*.*"),
                                                                        QStringLiteral("txt"),
                                                                        true});
    if (file.isEmpty())
        return false;
    QString error;
    bool saved = false;
    {
        // Held only while writing. The dialog before and the message box after wait for the user,
        // and would otherwise block everyone else who needs InputLock.
        const std::lock_guard<std::mutex> lock(main_.Input().InputLock);
        // The leading :: is needed: inside this class the plain name finds the member, which takes
        // no arguments.
        saved = ::SaveEntryList(main_.Model(), file, QDateTime::currentDateTime(), &error);
    }
    if (!saved)
        ShowMessageBox(error, MessageIcon::Error);
    return saved;
}

EntryListCommands& InstallEntryListCommands(TfrmMain& main)
{
    // Not leaked: the constructor makes `main` the QObject parent, which deletes it.
    auto* commands = new EntryListCommands(main);
    if (QAction* item = main.Item(GetItem))
        QObject::connect(item, &QAction::triggered, commands, &EntryListCommands::GetEntryList);
    if (QAction* item = main.Item(SaveItem))
        QObject::connect(item, &QAction::triggered, commands, [commands] { commands->SaveEntryList(); });
    return *commands;
}
