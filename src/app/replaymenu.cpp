/*
 * Builds the replay menu over a replay loop and keeps the two in step. The constructor makes the
 * items, takes over what an earlier menu held, and then connects both directions: a triggered item
 * calls the loop, and the loop's signals rewrite captions, check state and enabling. The loop owns
 * the state; the menu only shows it, so a change made elsewhere reaches the items through the same
 * signals.
 */
#include "app/replaymenu.h"

#include "app/core/appsettings.h"
#include "feed/replay/replayloop.h"
#include "ui/filedialogtypes.h"
#include "ui/windowplacement.h"

#include <QAction>
#include <QFileDialog>
#include <QKeySequence>
#include <QMenuBar>

namespace {

// The menu owns the new item. A null shortcut leaves it without a key, and an empty hint leaves
// Qt's default tips; otherwise one text serves as both status tip and tool tip.
QAction* AddItem(QMenu* menu, const char* objectName, const QString& caption, const char* shortcut,
                 const QString& hint = QString())
{
    QAction* action = menu->addAction(caption);
    action->setObjectName(QString::fromLatin1(objectName));
    if (shortcut)
        action->setShortcut(QKeySequence(QString::fromLatin1(shortcut)));
    if (!hint.isEmpty()) {
        action->setStatusTip(hint);
        action->setToolTip(hint);
    }
    return action;
}

} // namespace

ReplayMenu::ReplayMenu(ReplayLoop& replay, QWidget* parent, QMenu* replaces)
    : QMenu(QStringLiteral("Replay"), parent), replay_(replay)
{
    setObjectName(QStringLiteral("mnuReplay"));
    setToolTipsVisible(true);
    loadFile_ = AddItem(this, "mnuLoadFile", QStringLiteral("Load File"), "Ctrl+Shift+L");
    play_ = AddItem(this, "mnuPlay", QStringLiteral("Play"), "Ctrl+Shift+P");
    speed_ = AddItem(this, "mnuPlaybackSpeed", PlaybackSpeedCaption(replay.PlaybackSpeed()), "Ctrl+Shift+S");
    closeFile_ = AddItem(this, "mnuCloseFile", QStringLiteral("Close File"), nullptr);
    playUntil_ = AddItem(this, "mnuPlayUntil", QStringLiteral("Play Until"), "Ctrl+Shift+G",
                         QStringLiteral("Process replay file up to defined point."));
    jumpTo_ = AddItem(this, "mnuJumpTo", QStringLiteral("Jump To..."), "Ctrl+Shift+J",
                      QStringLiteral("Skip processing of file up to defined point."));
    const QString disableDbHint =
        QStringLiteral("Speeds up replay function by not logging results to session ABS file.");
    QList<QAction*> others;
    if (replaces) {
        setTitle(replaces->title());
        for (QAction* action : replaces->actions()) {
            action->setParent(this); // the replaced menu's children go with it
            if (action->objectName() == QLatin1String("mnuDisableDB"))
                disableDb_ = action;
            else
                others.append(action);
        }
    }
    // A taken-over item is the same QAction as before, so its check state and anything already
    // connected to it survive. It was left out of the other items above and therefore appears only
    // once.
    if (disableDb_) {
        addAction(disableDb_);
        disableDb_->setStatusTip(disableDbHint);
        disableDb_->setToolTip(disableDbHint);
    } else {
        disableDb_ = AddItem(this, "mnuDisableDB", QStringLiteral("Disable DB"), nullptr, disableDbHint);
    }
    disableDb_->setCheckable(true);
    if (!others.isEmpty()) {
        addSeparator();
        addActions(others);
    }
    // This menu is inserted before the old menu's action and that action is removed afterwards,
    // because it marks the position in the bar. Without a menu bar among the holders, nothing is
    // inserted.
    if (replaces) {
        for (QObject* holder : replaces->menuAction()->associatedObjects()) {
            if (QMenuBar* bar = qobject_cast<QMenuBar*>(holder)) {
                bar->insertMenu(replaces->menuAction(), this);
                bar->removeAction(replaces->menuAction());
                break;
            }
        }
        // The items now belong to this menu but are still listed in the old one. The old menu
        // lives until the event loop handles deleteLater, so its name is cleared at once; a search
        // for the name then finds this menu alone.
        for (QAction* action : replaces->actions())
            replaces->removeAction(action);
        replaces->setObjectName(QString());
        replaces->deleteLater();
    }
    // The toggled signal reports later changes only, so the check state the item starts with is
    // handed to the loop here.
    replay_.SetDatabaseDisabled(disableDb_->isChecked());

    connect(loadFile_, &QAction::triggered, this, &ReplayMenu::LoadFileCommand);
    connect(play_, &QAction::triggered, this, [this] { replay_.TogglePlay(); });
    connect(speed_, &QAction::triggered, this, [this] { replay_.AskPlaybackSpeed(); });
    connect(closeFile_, &QAction::triggered, this, [this] { replay_.CloseFile(); });
    connect(playUntil_, &QAction::triggered, this, [this] { replay_.AskStopPoint(); });
    connect(jumpTo_, &QAction::triggered, this, [this] { replay_.AskJumpTo(); });
    connect(disableDb_, &QAction::toggled, this, [this](bool checked) { replay_.SetDatabaseDisabled(checked); });

    connect(&replay_, &ReplayLoop::stateChanged, this, &ReplayMenu::FollowState);
    connect(&replay_, &ReplayLoop::playbackSpeedChanged, this,
            [this](double speed) { speed_->setText(PlaybackSpeedCaption(speed)); });
    // Checking the item calls SetDatabaseDisabled again through toggled. A state that is already
    // shown is left alone, which keeps the two from answering each other.
    connect(&replay_, &ReplayLoop::databaseDisabledChanged, this, [this](bool disabled) {
        if (disableDb_->isChecked() != disabled)
            disableDb_->setChecked(disabled);
    });
    connect(&replay_, &ReplayLoop::replayMenuCaptionChanged, this,
            [this](const QString& caption) { setTitle(caption); });
    // No stateChanged has arrived yet, so the first captions and enabling are set by hand.
    FollowState();
}

QAction* ReplayMenu::AddRemoteControl()
{
    if (!remoteControl_) {
        remoteControl_ = new QAction(QStringLiteral("Remote Control (βeta)"), this);
        remoteControl_->setObjectName(QStringLiteral("mnuRemoteControl"));
        remoteControl_->setShortcut(QKeySequence(QStringLiteral("Ctrl+Shift+R")));
        insertAction(playUntil_, remoteControl_);
    }
    return remoteControl_;
}

void ReplayMenu::LoadFileCommand()
{
    // Only NoReplayEntry goes round again: a zip without a log reopens the chooser, while a loaded
    // file, another failure or an empty name leaves the loop.
    for (;;) {
        const QString file = chooseFile ? chooseFile(replay_.ReplayFolder) : ChooseWithDialog(replay_.ReplayFolder);
        if (file.isEmpty())
            return;
        if (replay_.LoadFile(file) != ReplayLoop::LoadResult::NoReplayEntry)
            return;
    }
}

QString ReplayMenu::ChooseWithDialog(const QString& folder)
{
    QFileDialog dialog(parentWidget(), QStringLiteral("Open Replay File"), folder);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    FillFileTypes(&dialog, QStringLiteral("Replay Files|*.log;*.txt|Zipped Files|*.zip|All Files|*.*"));
    RaiseAsQuestion(dialog);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().first();
}

// Runs at each stateChanged. Load File and the speed item are not in the list and stay usable
// without a file; a disabled Disable DB keeps its check mark.
void ReplayMenu::FollowState()
{
    const bool loaded = replay_.IsLoaded();
    play_->setText(replay_.PlayCaption());
    for (QAction* item : {play_, closeFile_, playUntil_, jumpTo_, disableDb_})
        item->setEnabled(loaded);
}
