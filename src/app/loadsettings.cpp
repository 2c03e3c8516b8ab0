// "Load Settings": the main window and every other window re-read their settings from a chosen
// file; later saves still go to the usual program settings file. Start-up runs the same with the
// main window as sender, without the dialog and without a second InitForm.

#include "app/core/programsettingsstore.h"
#include "app/core/startupwindows.h"
#include "app/core/windowregistry.h"
#include "app/mainwindow.h"
#include "app/windowset.h"
#include "feed/feedinput.h"
#include "feed/tallyrig.h"
#include "shared/apppaths.h"
#include "shared/inifile.h"

#include <QFileDialog>
#include <QFileInfo>

namespace {

// Puts DataFolder and SettingsPath back however the reload ends.
class ProgramFoldersRestore
{
public:
    ProgramFoldersRestore() : dataFolder_(DataFolder), settingsPath_(SettingsPath) {}
    ~ProgramFoldersRestore()
    {
        DataFolder = dataFolder_;
        SettingsPath = settingsPath_;
    }
    ProgramFoldersRestore(const ProgramFoldersRestore&) = delete;
    ProgramFoldersRestore& operator=(const ProgramFoldersRestore&) = delete;

private:
    QString dataFolder_;
    QString settingsPath_;
};

} // namespace

void TfrmMain::LoadSettings(QObject* sender)
{
    // 1. The usual folders come back at the end.
    const ProgramFoldersRestore restore;

    // 2, 3. The file: the program settings file at start-up, else the one the user picks.
    QString file = ProgramSettingsFileToRead();
    if (sender != this) {
        if (ChooseSettingsFile)
            file = ChooseSettingsFile(file);
        else
            file = QFileDialog::getOpenFileName(this, QStringLiteral("Load Settings"), file,
                                                QStringLiteral("Configuration (*.ini);;All Files (*)"));
        if (file.isEmpty())
            return;
    }

    // 4. Every window that opens the program settings file during the reload opens this one.
    const QFileInfo chosen(file);
    DataFolder = chosen.absolutePath() + QLatin1Char('/');
    SettingsPath = chosen.absoluteFilePath();

    // 5. The main window itself.
    if (sender != this)
        InitForm(sender);

    // 6. The other windows, the split analysis made first when missing.
    const IniFile ini(file);
    ReloadWindows(ini);
}

void TfrmMain::RereadSettings()
{
    {
        const std::lock_guard<std::mutex> lock(input_.InputLock);
        decoder_->LoadSettings(ProgramSettingsFile(), ProgramNamedSettingsFile());
    }
    // The reload flavour of the initialisation: the running session's database stays.
    InitForm(Item(QStringLiteral("mnuLoadSettings")));
    ReloadWindows(IniFile(ProgramSettingsFileToRead()));
    if (steps.toggleMenuItem)
        steps.toggleMenuItem(nullptr);
    LoadCheckedTemplate();
}

void TfrmMain::ReloadWindows(const IniFile& ini)
{
    if (Windows_) {
        for (const StartupWindowEntry& entry : RemainingStartupWindows()) {
            if (entry.ClassName == QLatin1String("TF1")) {
                Windows_->Create(entry);
                break;
            }
        }
    }
    for (const QString& name : windows_.Names())
        if (AnalysisWindow* window = windows_.Find(name))
            window->LoadSettings(ini, QString());
    if (steps.reloadExtraWindows)
        steps.reloadExtraWindows(ini);
    if (steps.reloadSettingsDialog)
        steps.reloadSettingsDialog();
}
