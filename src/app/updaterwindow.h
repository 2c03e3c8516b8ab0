#pragma once

// The About window (TOrvaneUpdater): the program's version information and the program update
// (app/core/programupdater.h) with its log, version label, connection state and the buttons
// "Check Update", "Download" and "Install Update". Made hidden at start-up; the main window's
// About command shows it, and a start with "INSTALLING" shows it at once and installs 5 s later.

#include "app/core/programupdater.h"
#include "app/core/windowregistry.h"

#include <QLabel>
#include <QPushButton>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <functional>

class HttpsDownloader;
class QPlainTextEdit;
class TfrmMain;

class TOrvaneUpdater : public QWidget, public AnalysisWindow
{
    Q_OBJECT

public:
    // `arguments`: the command line (program path first); "INSTALLING" in it shows the window at once.
    TOrvaneUpdater(HttpsDownloader& http, const QStringList& arguments, QWidget* parent = nullptr);

    ProgramUpdater& Updater() { return updater_; }

    // Reads the decoder's switch states for the window's switch line at each show (unset: "N/A").
    std::function<QString()> DecoderSwitchStates;

    QLabel* labApplicationName = nullptr;
    QLabel* labApplicationTItle = nullptr;
    QLabel* labApplicationExe = nullptr;
    QLabel* labApplicationVersion = nullptr;
    QLabel* labDeveloper = nullptr;
    QLabel* labCopyright = nullptr;
    // The states of the decoder's 26 message switches in their order, "01" checked, "00" clear.
    QLabel* labDecoderSwitches = nullptr;
    QLabel* labConnectionState = nullptr;
    QPushButton* btnCheckUpdate = nullptr;
    QPushButton* btnDownloadUpdate = nullptr;
    QPushButton* btnInstallUpdate = nullptr;
    QPushButton* btnClose = nullptr;
    QPlainTextEdit* mmoUpdate = nullptr;
    QTimer tmrUpdate;

    // The labels, currentversion and the caption from the program's version information.
    void FillVersionInfo();
    // The state label: "Ready" or the running request, padded to 19 characters (tmrUpdateTimer).
    void tmrUpdateTimer();
    // The double-click: the caption shows the pixels per inch for a second.
    void FormDblClick();

    bool IsVisible() const override { return isVisible(); }
    bool SaveSettings(IniFile&, const QString&, QString*) override { return true; }
    void LoadSettings(const IniFile&, const QString&) override {}

protected:
    void showEvent(QShowEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void Refresh();
    void ShowProgress(const QString& text);

    ProgramUpdater updater_;
    QStringList arguments_;
    bool installing_ = false;
    QString connectionState_;
};

// Makes start-up create the About window (in place of its placeholder) over the main window's
// HTTPS helper, and fills the start-up step that announces a newer version.
void InstallUpdaterWindow(TfrmMain& main);

// The About window once start-up made it (null before, or while its placeholder stands).
TOrvaneUpdater* FindUpdaterWindow(TfrmMain& main);
// Shows the About window (the About command); false when there is none yet.
bool ShowUpdaterWindow(TfrmMain& main);
