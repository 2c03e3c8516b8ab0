#pragma once

// The main window's "Replay" menu: Load File, Play / Pause, Speed, Close File, Play Until,
// Jump To... and Disable DB over the replay loop (feed/replay/replayloop.h). The replay remote's
// "Remote Control" item is inserted before Play Until when that window exists.
//
// Play, Close File, Play Until, Jump To... and Disable DB are enabled exactly while a file is
// loaded. The menu's title shows the loop's own progress at speed 99, where the display tick
// waits; otherwise the main window's display tick writes it (ReplayMenuCaption).

#include <QMenu>
#include <QString>

#include <functional>

class QAction;
class ReplayLoop;

class ReplayMenu : public QMenu
{
    Q_OBJECT

public:
    // A menu of its own. With `replaces` (the menu the main window made from its menu table) this
    // menu takes that menu's place in the menu bar, its object name and title; the table's
    // "mnuDisableDB" item becomes Disable DB here (so its saved check state stays with it), and its
    // other items follow the replay items. The replaced menu is deleted.
    explicit ReplayMenu(ReplayLoop& replay, QWidget* parent = nullptr, QMenu* replaces = nullptr);

    // Chooses the file to load, starting in `folder`; empty when cancelled. Unset: the open dialog
    // "Open Replay File" (tests set their own).
    std::function<QString(const QString& folder)> chooseFile;

    // Replay > "Load File": asks for a file until one is loaded, the dialog is cancelled or the
    // chosen file fails; an archive without a log asks again.
    void LoadFileCommand();

    QAction* LoadFileAction() const { return loadFile_; }
    QAction* PlayAction() const { return play_; }
    QAction* SpeedAction() const { return speed_; }
    QAction* CloseFileAction() const { return closeFile_; }
    QAction* PlayUntilAction() const { return playUntil_; }
    QAction* JumpToAction() const { return jumpTo_; }
    QAction* DisableDbAction() const { return disableDb_; }

    // "Remote Control (βeta)" (Ctrl+Shift+R), made once before Play Until; the replay remote
    // connects it when that window is made. A second call returns the same item.
    QAction* AddRemoteControl();
    QAction* RemoteControlAction() const { return remoteControl_; }

private:
    QString ChooseWithDialog(const QString& folder);
    void FollowState();

    ReplayLoop& replay_;
    QAction* loadFile_ = nullptr;
    QAction* play_ = nullptr;
    QAction* speed_ = nullptr;
    QAction* closeFile_ = nullptr;
    QAction* playUntil_ = nullptr;
    QAction* jumpTo_ = nullptr;
    QAction* disableDb_ = nullptr;
    QAction* remoteControl_ = nullptr;
};
