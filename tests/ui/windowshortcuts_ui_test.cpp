#include <gtest/gtest.h>

#include "app/alertwindow.h"
#include "app/core/windowrules.h"
#include "app/dockmanager.h"
#include "app/mainwindow.h"
#include "app/programkit.h"
#include "app/windowmanagement.h"
#include "grids/livesectionsview.h"
#include "reports/analyses/analysiswindows.h"
#include "reports/analyses/reportgrid.h"
#include "reports/live/livewindows.h"
#include "reports/live/timingwindow.h"
#include "ui/pickdialogs.h"

#include <QAction>
#include <QApplication>
#include <QPrinter>
#include <QSignalSpy>
#include <QTest>

namespace {

// The program with its analysis windows and timing windows.
struct ShortcutKit : ProgramKit
{
    ShortcutKit()
    {
        started = Start([this](TfrmMain& m) {
            RegisterAlertWindow(m);
            management = &InstallWindowManagement(m, *windows);
            InstallAnalysisWindows(m);
            InstallLiveWindows(m);
            InstallTimingWindows(m);
        });
    }
    ~ShortcutKit() { WindowSet::ClearFactories(); }

    TAnalysisWindow* Analysis(const char* name) const
    {
        return dynamic_cast<TAnalysisWindow*>(windows->Find(QString::fromLatin1(name)));
    }
    QAction* MainItem(const char* name) const { return main->findChild<QAction*>(QString::fromLatin1(name)); }

    bool started = false;
    WindowManagement* management = nullptr;
};

// What the window commands asked for: print jobs and file choices (by their dialog titles).
struct Asked
{
    Asked()
        : scoped([this] {
              PickDialogHandlers handlers;
              handlers.print = [this](QPrinter&) {
                  ++printJobs;
                  return false;
              };
              handlers.file = [this](const FileDialogRequest& request) {
                  files.append(request.title);
                  return QString();
              };
              return handlers;
          }())
    {
    }
    int printJobs = 0;
    QStringList files;
    ScopedPickDialogHandlers scoped;
};

// Brings `window` forward, puts the focus on `focus` and presses the key there.
void PressIn(QWidget* window, QWidget* focus, QKeyCombination key)
{
    window->show();
    window->raise();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window->window()));
    focus->setFocus();
    QCoreApplication::processEvents();
    ASSERT_EQ(QApplication::focusWidget(), focus);
    QTest::keyClick(focus, key.key(), key.keyboardModifiers());
    QCoreApplication::processEvents();
}

} // namespace

// Each window's own Print (Ctrl+P), Save CSV (Ctrl+S) and its function key act while it has the
// focus, floating or docked, and the main window's Quick Print, Save Session and window keys stay
// quiet; a key the window does not carry reaches the main window's menu as before.
TEST(WindowShortcuts, AWindowsOwnKeyWinsOverTheMainMenusWhileItHasTheFocus)
{
    ShortcutKit kit;
    ASSERT_TRUE(kit.started);
    QAction* quickPrint = kit.MainItem("mnuQuickPrint");
    QAction* saveSession = kit.MainItem("mnuSaveStream");
    ASSERT_TRUE(quickPrint && saveSession);
    QSignalSpy quickPrints(quickPrint, &QAction::triggered);
    QSignalSpy sessionSaves(saveSession, &QAction::triggered);

    TTimingWindow* f7 = dynamic_cast<TTimingWindow*>(kit.management->OpenTimingWindow());
    ASSERT_NE(f7, nullptr);
    struct Case
    {
        const char* what;
        QWidget* window;
        QWidget* focus;
    };
    const Case cases[] = {
        {"F1", kit.Analysis("F1"), &kit.Analysis("F1")->Results().View()},
        {"F3", kit.Analysis("F3"), &kit.Analysis("F3")->Results().View()},
        {"F7", f7, &f7->First().View()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Asked asked;
        PressIn(c.window, c.focus, Qt::CTRL | Qt::Key_P);
        EXPECT_EQ(asked.printJobs, 1);
        PressIn(c.window, c.focus, Qt::CTRL | Qt::Key_S);
        ASSERT_EQ(asked.files.size(), 1);
        EXPECT_TRUE(asked.files.at(0).startsWith(QStringLiteral("Save"))) << asked.files.at(0).toStdString();
        EXPECT_EQ(quickPrints.count(), 0);
        EXPECT_EQ(sessionSaves.count(), 0);
    }
    // F1 and F3 close on their own function keys, which the main window's menu also carries.
    for (const char* name : {"F1", "F3"}) {
        TAnalysisWindow* window = kit.Analysis(name);
        PressIn(window, &window->Results().View(), QKeyCombination(QKeySequence(QString::fromLatin1(name))[0]));
        EXPECT_FALSE(window->isVisible()) << name;
    }

    // Docked into the main window's tabs, F1 still takes its own keys.
    TAnalysisWindow* f1 = kit.Analysis("F1");
    f1->show();
    kit.MainItem("mnuDisableDocking")->setChecked(false);
    ASSERT_TRUE(kit.management->Docks().Dock(f1, DockSiteName::MainTabs));
    {
        Asked asked;
        PressIn(kit.main.get(), &f1->Results().View(), Qt::CTRL | Qt::Key_P);
        EXPECT_EQ(asked.printJobs, 1);
        EXPECT_EQ(quickPrints.count(), 0);
    }

    // A key F7 does not carry still reaches the main window's menu.
    QAction* lapChart = kit.MainItem("mnuLapChart");
    ASSERT_NE(lapChart, nullptr);
    QSignalSpy lapCharts(lapChart, &QAction::triggered);
    PressIn(f7, &f7->First().View(), QKeyCombination(Qt::Key_F8));
    EXPECT_EQ(lapCharts.count(), 1);
}
