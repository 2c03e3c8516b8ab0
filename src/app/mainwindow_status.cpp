// The main window's session status panel: the model refreshed by the display loop, the options
// it reads from the menu items, the title clicks and corrections of its grid, and the "GREEN" and
// "YELLOW" commands of "Track Status".

#include "app/core/displayloop.h"
#include "app/core/statuspanelmodel.h"
#include "app/mainwindow.h"
#include "app/statuspanel.h"
#include "feed/feedinput.h"
#include "feed/inputloop.h"
#include "feed/timingserverconnection.h"
#include "shared/sysinfo.h"
#include "ui/dialogs.h"

#include <QAction>
#include <QMenu>
#include <QTableWidget>

#include <mutex>

void TfrmMain::BuildStatusPanel()
{
    statusPanel_ = std::make_unique<StatusPanelModel>(model_);
    statusView_ = new StatusPanelView(*statusPanel_, *sgdSessionStatus, *imgPitStatus, this);
    StatusPanelModel& panel = *statusPanel_;
    panel.Prompts = DialogUserPrompts();
    auto checked = [this](const char* name) {
        const QAction* item = Item(QString::fromLatin1(name));
        return item && item->isChecked();
    };
    panel.hooks.inputs = [this, checked] {
        StatusPanelInputs in;
        in.SessionTime = checked("mnuSessionTime");
        in.UseSystemClock = checked("mnuUseSystemClock");
        in.TimedRace = checked("mnuTimedRace");
        in.TimeDistanceRace = checked("mnuTimeDistanceRace");
        const QAction* closeFile = Item(QStringLiteral("mnuCloseFile"));
        in.ReplayFileOpen = closeFile && closeFile->isEnabled();
        in.Receiving = connection_ && connection_->ConnectionUp();
        if (connection_)
            in.FeedLogFailure = connection_->FeedLogFailure();
        in.Now = NowDateTimeValue();
        return in;
    };
    panel.hooks.switchToTimeDistanceRace = [this] { SetItemChecked(QStringLiteral("mnuTimeDistanceRace"), true); };
    panel.hooks.setSessionTime = [this](bool on) { SetItemChecked(QStringLiteral("mnuSessionTime"), on); };

    statusView_->hooks.caption = [this](const QString& text) { SetCaption(text); };
    statusView_->hooks.refresh = [this] { UpdateDisplays(); };

    display_->steps.UpdateSessionInfo = [this] {
        // The decoding worker writes the session under the input lock; the panel writes it back.
        if (loop_->WorkerActive()) {
            const std::lock_guard<std::mutex> lock(input_.InputLock);
            statusPanel_->Refresh();
        } else {
            statusPanel_->Refresh();
        }
        statusView_->Show();
    };

    // "Track Status" is a sub-menu; its own item answers to the menu's name (start-up hides and
    // disables it by that name).
    if (QMenu* trackStatus = menus_->menu(QStringLiteral("mnuTrackStatus")))
        trackStatus->menuAction()->setObjectName(QStringLiteral("mnuTrackStatus"));
    connect(Item(QStringLiteral("mnuFlagGREEN")), &QAction::triggered, this,
            [this] { statusPanel_->SetTrackStatus(QStringLiteral("G")); });
    connect(Item(QStringLiteral("mnuFlagYELLOW")), &QAction::triggered, this,
            [this] { statusPanel_->SetTrackStatus(QStringLiteral("Y")); });
}
