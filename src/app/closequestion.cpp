// The close question: close the program, or only the docked tab that is showing.

#include "app/core/windowrules.h"
#include "app/dockmanager.h"
#include "app/mainwindow.h"
#include "app/windowmanagement.h"
#include "shared/apppaths.h"
#include "ui/dialogs.h"

#include <QDialog>
#include <QMainWindow>
#include <QTabBar>
#include <QTabWidget>

bool TfrmMain::FormCloseQuery()
{
    // A playing replay waits while the question is open.
    const bool wasPlaying = steps.replayPlaying && steps.replayPlaying();
    if (wasPlaying && steps.toggleReplayPlay)
        steps.toggleReplayPlay();

    bool allowed = false;
    if (pgMaster->currentWidget() == tabDefault) {
        allowed = AskChoice(ApplicationTitle, QStringLiteral("Close Corvalo?"), {DialogButton::Yes, DialogButton::No},
                            DialogButton::Yes) == DialogButton::Yes;
    } else {
        const int tab = pgMaster->currentIndex();
        const QString text = QStringLiteral("Close Tab ") + pgMaster->tabText(tab) +
                             QStringLiteral(" (Yes)? or Close Application (All)?");
        switch (AskChoice(ApplicationTitle, text, {DialogButton::Yes, DialogButton::Cancel, DialogButton::All},
                          DialogButton::Yes)) {
        case DialogButton::Yes:
            CloseTab(tab);
            break;
        case DialogButton::All:
            allowed = true;
            break;
        default:
            break;
        }
    }

    if (wasPlaying && !allowed) {
        if (steps.toggleReplayPlay)
            steps.toggleReplayPlay();
    } else if (steps.replayFileOpen && steps.replayFileOpen() && steps.closeReplayFile) {
        steps.closeReplayFile();
    }
    return allowed;
}

void TfrmMain::CloseTab(int index)
{
    QWidget* page = pgMaster->widget(index);
    if (!page || page == tabDefault)
        return;
    // A window docked beside "Main" is the page itself: it leaves the tabs (the user asked for it,
    // whatever "Docking Locked" says) and closes, so that its menu item opens it again.
    if (WindowManagement* management = FindWindowManagement(*this);
        management && management->Docks().SiteOf(page) == DockSiteName::MainTabs) {
        management->Docks().Float(page);
        page->close();
        return;
    }
    // Every window docked on the tab floats again with its own frame and size, and closes.
    const QList<QWidget*> children = page->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    for (QWidget* child : children) {
        if (!qobject_cast<QMainWindow*>(child) && !qobject_cast<QDialog*>(child))
            continue;
        const QSize size = child->size();
        child->setParent(nullptr, Qt::Window);
        child->resize(size);
        child->close();
    }
    pgMaster->removeTab(index);
    page->deleteLater();
    if (pgMaster->count() <= 1) {
        pgMaster->setCurrentWidget(tabDefault);
        pgMaster->tabBar()->setVisible(false);
    }
}
