/*
 * Drives a ReplayMenu on top of a ReplayLoop that runs on a test kit, with small log files in a
 * temporary folder and a chooseFile function in place of the file dialog. Each test makes its own
 * menu, then triggers actions or calls the loop directly. Results are read from three sides: the
 * menu's actions, the loop's loaded file and the model's database logging flag.
 */
#include <gtest/gtest.h>

#include "app/replaymenu.h"
#include "feed/replay/replayloop.h"
#include "support/feedtext.h"
#include "support/inputloopkit.h"
#include "support/zipwriter.h"

#include <QAction>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QMainWindow>
#include <QMenuBar>
#include <QTemporaryDir>

#include <string>

namespace {

class ReplayMenuTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Message prompts are collected in the list instead of being shown, so no test stops at a
        // message box.
        kit.Loop.Prompts.message = [this](const QString& text, PromptMessageKind) { messages.append(text); };
    }

    // Gives the full path of the written file, or an empty string when it cannot be opened. A
    // second call with the same name replaces the earlier content, because opening with WriteOnly
    // alone truncates.
    QString WriteLog(const std::string& text, const QString& name = QStringLiteral("race.log"))
    {
        const QString path = folder.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return QString();
        // The file is closed when the local QFile goes out of scope at the return, so the whole
        // text is on disk before a caller loads the path.
        file.write(text.data(), qint64(text.size()));
        return path;
    }

    QTemporaryDir folder;
    InputLoopKit kit;
    // Built from kit.Loop, so it must stay declared after kit: members are constructed in this
    // order and destroyed in reverse.
    ReplayLoop replay{kit.Loop};
    QStringList messages;
};

} // namespace

TEST_F(ReplayMenuTest, ItemsHaveTheirCaptionsShortcutsHintsAndStartState)
{
    ReplayMenu menu(replay);
    struct Item
    {
        QAction* action;
        const char* name;
        const char* caption;
        const char* shortcut;
        const char* hint;
        bool enabled;
    };
    // The rows stand in menu order, since the loop below pairs them with the actions by index.
    // With no file loaded, just Load File and Speed are enabled.
    const Item items[] = {
        {menu.LoadFileAction(), "mnuLoadFile", "Load File", "Ctrl+Shift+L", "", true},
        {menu.PlayAction(), "mnuPlay", "Play", "Ctrl+Shift+P", "", false},
        {menu.SpeedAction(), "mnuPlaybackSpeed", "Speed [1x]", "Ctrl+Shift+S", "", true},
        {menu.CloseFileAction(), "mnuCloseFile", "Close File", "", "", false},
        {menu.PlayUntilAction(), "mnuPlayUntil", "Play Until", "Ctrl+Shift+G",
         "Process replay file up to defined point.", false},
        {menu.JumpToAction(), "mnuJumpTo", "Jump To...", "Ctrl+Shift+J", "Skip processing of file up to defined point.",
         false},
        {menu.DisableDbAction(), "mnuDisableDB", "Disable DB", "",
         "Speeds up replay function by not logging results to session ABS file.", false},
    };
    // Has to stop the test on a mismatch: a menu with more actions than rows would make the loop
    // read past the end of the array.
    ASSERT_EQ(menu.actions().size(), qsizetype(std::size(items)));
    for (qsizetype i = 0; i < menu.actions().size(); ++i) {
        const Item& item = items[i];
        SCOPED_TRACE(item.name);
        EXPECT_EQ(menu.actions()[i], item.action);
        EXPECT_EQ(item.action->objectName(), QString::fromLatin1(item.name));
        EXPECT_EQ(item.action->text(), QString::fromLatin1(item.caption));
        EXPECT_EQ(item.action->shortcut(), QKeySequence(QString::fromLatin1(item.shortcut)));
        EXPECT_EQ(item.action->statusTip(), QString::fromLatin1(item.hint));
        EXPECT_EQ(item.action->isEnabled(), item.enabled);
    }
    EXPECT_EQ(menu.objectName(), QStringLiteral("mnuReplay"));
    EXPECT_EQ(menu.title(), QStringLiteral("Replay"));
    EXPECT_TRUE(menu.DisableDbAction()->isCheckable());
}

TEST_F(ReplayMenuTest, TheFiveReplayItemsFollowTheLoadedFileAndPlayShowsThePlayState)
{
    ReplayMenu menu(replay);
    // The log is written at the moment the menu asks for a file, and its path is the answer.
    menu.chooseFile = [&](const QString&) { return WriteLog(FeedLine("$H|0|1|R1|G|0|0|FFFF")); };
    menu.LoadFileAction()->trigger();
    ASSERT_TRUE(replay.IsLoaded());
    for (QAction* item : {menu.PlayAction(), menu.CloseFileAction(), menu.PlayUntilAction(), menu.JumpToAction(),
                          menu.DisableDbAction()})
        EXPECT_TRUE(item->isEnabled()) << item->objectName().toStdString();

    // Set on the loop and not through the menu, so the caption has to follow the loop: speed 5
    // turns "Speed [1x]" into "Speed [5x]".
    replay.SetPlaybackSpeed(5);
    EXPECT_EQ(menu.SpeedAction()->text(), QStringLiteral("Speed [5x]"));
    menu.PlayAction()->trigger();
    EXPECT_EQ(menu.PlayAction()->text(), QStringLiteral("&Pause"));
    menu.PlayAction()->trigger();
    EXPECT_EQ(menu.PlayAction()->text(), QStringLiteral("Play"));

    // Checking the item turns logging off in the model. Closing the file turns logging on again
    // but leaves the item checked, so after a close the check mark does not tell the state of the
    // flag.
    menu.DisableDbAction()->trigger();
    EXPECT_FALSE(kit.Model.DatabaseLoggingEnabled);
    menu.CloseFileAction()->trigger();
    EXPECT_TRUE(kit.Model.DatabaseLoggingEnabled);
    EXPECT_FALSE(replay.IsLoaded());
    for (QAction* item : {menu.PlayAction(), menu.CloseFileAction(), menu.PlayUntilAction(), menu.JumpToAction(),
                          menu.DisableDbAction()})
        EXPECT_FALSE(item->isEnabled()) << item->objectName().toStdString();
    EXPECT_TRUE(menu.DisableDbAction()->isChecked());
}

TEST_F(ReplayMenuTest, AnArchiveWithoutALogAsksForAnotherFile)
{
    const QString zip = folder.filePath(QStringLiteral("notes.zip"));
    ASSERT_TRUE(WriteZip(zip, {{"notes.md", "notes"}}));
    const QString log = WriteLog(FeedLine("$H|0|1|R1|G|0|0|FFFF"));
    QStringList offered = {zip, log};
    int asked = 0;
    ReplayMenu menu(replay);
    // Answers in the order of the offered list and then with an empty string, which stands for a
    // cancelled dialog.
    menu.chooseFile = [&](const QString&) {
        ++asked;
        return asked <= offered.size() ? offered[asked - 1] : QString();
    };
    menu.LoadFileCommand();
    // The first answer is the archive, which holds only notes.md, so the menu asks again and the
    // second answer is the log.
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(replay.FileName(), log);

    // Cancelling the dialog keeps the loaded file.
    offered = {zip};
    asked = 0;
    // The archive is offered at the first question; at the second, asked is 2 and the list holds
    // 1, so the answer is empty and the command ends.
    menu.LoadFileCommand();
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(replay.FileName(), log);
}

TEST_F(ReplayMenuTest, TakesThePlaceOfTheWindowsTableMenuAndKeepsItsItems)
{
    QMainWindow window;
    QMenu* file = window.menuBar()->addMenu(QStringLiteral("&File"));
    QMenu* table = window.menuBar()->addMenu(QStringLiteral("&Replay"));
    table->setObjectName(QStringLiteral("mnuReplay"));
    QAction* ignore = table->addAction(QStringLiteral("Ignore New Session Prompt"));
    ignore->setObjectName(QStringLiteral("mnuIgnoreNewSessionPrompt"));
    ignore->setCheckable(true);
    QAction* disableDb = table->addAction(QStringLiteral("Disable DB"));
    disableDb->setObjectName(QStringLiteral("mnuDisableDB"));
    disableDb->setCheckable(true);
    QMenu* options = window.menuBar()->addMenu(QStringLiteral("&Options"));

    // Given an existing menu, the new one takes over its position, title, object name and items,
    // where the menus in the other tests build everything themselves.
    auto* menu = new ReplayMenu(replay, &window, table);
    // No event loop runs in this test, so pending deferred deletions are delivered by hand before
    // the menu bar is counted and objects are looked up by name.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    const QList<QAction*> bar = window.menuBar()->actions();
    ASSERT_EQ(bar.size(), 3);
    EXPECT_EQ(bar[0]->menu(), file);
    EXPECT_EQ(bar[1]->menu(), menu);
    EXPECT_EQ(bar[2]->menu(), options);
    EXPECT_EQ(menu->title(), QStringLiteral("&Replay"));
    EXPECT_EQ(window.findChild<QMenu*>(QStringLiteral("mnuReplay")), menu);
    // The very same action object is reused, so pointers to it taken before the replacement still
    // reach the working item.
    EXPECT_EQ(menu->DisableDbAction(), disableDb);
    EXPECT_EQ(window.findChild<QAction*>(QStringLiteral("mnuIgnoreNewSessionPrompt")), ignore);
    // An item the replay menu has no counterpart for is kept after its own items.
    EXPECT_EQ(menu->actions().last(), ignore);
    EXPECT_EQ(window.findChild<QAction*>(QStringLiteral("mnuLoadFile")), menu->LoadFileAction());

    ASSERT_EQ(replay.LoadFile(WriteLog(FeedLine("$H|0|1|R1|G|0|0|FFFF"))), ReplayLoop::LoadResult::Loaded);
    // setChecked emits toggled but not triggered, so the model follows the check state itself and
    // not just a click on the item.
    disableDb->setChecked(true);
    EXPECT_FALSE(kit.Model.DatabaseLoggingEnabled);
}
