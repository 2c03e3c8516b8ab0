// The main window's creation: what runs before any other window exists.

#include "app/announcementpanel.h"
#include "app/core/commandline.h"
#include "app/core/programsettingsstore.h"
#include "app/core/settingskeys.h"
#include "app/mainwindow.h"
#include "model/competitorregistry.h"
#include "model/racemodel.h"
#include "shared/apppaths.h"
#include "shared/inifile.h"
#include "shared/platform/windowraise.h"
#include "shared/version.h"
#include "ui/dialogs.h"
#include "ui/formsettings.h"
#include "ui/platformservices.h"

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>

#include <unistd.h>

namespace {

// The start-up checks' messages and question go through the program's dialogs.
StartupServices DialogStartupServices(bool& terminated)
{
    StartupServices services;
    services.showMessage = [](const QString& text) { ShowMessageBox(text, MessageIcon::Warning); };
    services.confirm = [](const QString& text) { return AskYesNo(ApplicationTitle, text); };
    services.launch = [](const QString& programFile) { return StartProcess(programFile); };
    // The entry point ends the program when the data folder is refused; nothing else runs.
    services.terminate = [&terminated] { terminated = true; };
    return services;
}

constexpr int32_t Grey(int value)
{
    return value | (value << 8) | (value << 16);
}

} // namespace

void TfrmMain::registerVersion()
{
    // 1. An installing or updating start waits for the copy it replaces.
    if (ReplacesRunningInstance(arguments_) && !SingleInstanceGuard(QStringLiteral("TfrmMain"), instanceGuard_)) {
        DataFolderOk = false;
        closed_ = true;
        return;
    }

    // 2. The data folder.
    bool terminated = false;
    ProgramVersion = ProgramVersionText();
    settings_.ProgramVersion = ProgramVersion;
    DataFolderOk = RegisterProgramVersion(DialogStartupServices(terminated)) && !terminated;
    if (!DataFolderOk) {
        closed_ = true;
        return;
    }

    // A second start's request to come to the front.
    raiseListener_ = std::make_unique<WindowRaiseListener>();
    raiseListener_->Listen([this](const QString& windowClassName) { RaiseFromRequest(windowClassName); });

    // 3. The start values of the folders (the settings may name others).
    LogFolder = DataFolder + QStringLiteral("Logfiles/");
    DatabaseFolder = DataFolder + QStringLiteral("Databases/");
    driverRatings_ = std::make_unique<IniFile>(DataFolder + QStringLiteral("Drivers.txt"));

    // 4. The version, the window's form settings and menu check states, the QRank lap.
    {
        IniFile ini(ProgramSettingsFileToRead());
        ini.WriteString(SettingsSection::Application, SettingsKey::Version, ProgramVersion);
        ini.UpdateFile();
        LoadFormSettings(this, ini, true, false, QFileInfo(ini.FileName()).absolutePath());
        PushItemsToOptions();
        QRankLap = ini.ReadInteger(SettingsSection::QRank, SettingsKey::Lap, -1);
        settings_.QRankLap = QRankLap;
        if (Item(QStringLiteral("mnuSortByQRankPlus"))->isChecked() && steps.setSortByQRankPlus)
            steps.setSortByQRankPlus();
    }

    // 5. The theme.
    ApplyTheme();

    // 6. An empty live session.
    ResetSessionInfo(model_);

    // 7. The caption until the display loop's first tick.
    SetCaption(QStringLiteral("ThreadID:") + QString::number(::gettid()));
}

void TfrmMain::ApplyTheme()
{
    const bool dark = Item(QStringLiteral("mnuDarkTheme"))->isChecked();
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) {
        if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion")))
            app->setStyle(fusion);
        QPalette palette = app->style()->standardPalette();
        if (dark) {
            palette.setColor(QPalette::Window, QColor(45, 45, 45));
            palette.setColor(QPalette::WindowText, Qt::white);
            palette.setColor(QPalette::Base, Qt::black);
            palette.setColor(QPalette::AlternateBase, QColor(105, 105, 105));
            palette.setColor(QPalette::Text, Qt::white);
            palette.setColor(QPalette::Button, QColor(45, 45, 45));
            palette.setColor(QPalette::ButtonText, Qt::white);
            palette.setColor(QPalette::ToolTipBase, Qt::black);
            palette.setColor(QPalette::ToolTipText, Qt::white);
        }
        app->setPalette(palette);
    }
    settings_.Colours.Application = dark ? 0 : Grey(255);
    settings_.Colours.Shaded = dark ? Grey(105) : Grey(192);
    settings_.Colours.Title = dark ? 0 : Grey(128);
    // The announcement list keeps a palette of its own (its tint): it takes the theme's here,
    // whether or not the program's palette-change event reaches it (it does not in every state).
    if (announcementPanel_)
        announcementPanel_->FollowTheme();
}
