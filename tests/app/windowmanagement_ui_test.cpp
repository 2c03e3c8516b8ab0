/*
 * Checks how the program's windows are opened, docked, listed, closed and restored, by triggering
 * the main window's menu items and calling the dock manager. WindowKit starts the program with a
 * stub timing window and keeps a pointer to the installed window management, through which tests
 * reach the docks and the dock host. Docking starts out locked, so a test that docks calls Unlock
 * first. Results are read from the widgets, the window registry and the settings file. Whatever
 * depends on layout or the window system is polled with WaitFor.
 */
#include <gtest/gtest.h>

#include "app/alertwindow.h"
#include "app/core/windowrules.h"
#include "app/dockhost.h"
#include "app/dockmanager.h"
#include "app/windowmanagement.h"
#include "programkit.h"
#include "support/testsupport.h"
#include "ui/formsettings.h"

#include <QAction>
#include <QFrame>
#include <QGuiApplication>
#include <QMenu>
#include <QPointer>
#include <QScreen>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

#include <stdexcept>

namespace {

// A timing window that records where its settings came from.
class StubTimingWindow : public PlaceholderWindow
{
public:
    using PlaceholderWindow::PlaceholderWindow;
    void LoadSettings(const IniFile& ini, const QString& section) override
    {
        // Each call overwrites both fields, so they describe the latest load. A section without
        // "Columns" leaves the value empty.
        loadedSection = section;
        loadedValue = ini.ReadString(section, QStringLiteral("Columns"), QString());
    }
    QString loadedSection;
    QString loadedValue;
};

// The program started with its window management.
struct WindowKit : ProgramKit
{
    // The factory has to be registered before Start, so that timing windows are made as stubs.
    // Fatal assertions cannot be used in a constructor, so the outcome is stored in started and
    // each test asserts it first.
    WindowKit()
    {
        WindowSet::SetFactory(QStringLiteral("TF7"), [](const StartupWindowEntry& entry, QWidget* parent) {
            // One object fills both members of MadeWindow, since the stub is the widget and the
            // analysis window at once.
            auto* window = new StubTimingWindow(entry, parent);
            return MadeWindow{window, window};
        });
        started = Start([this](TfrmMain& m) {
            RegisterAlertWindow(m);
            management = &InstallWindowManagement(m, *windows);
        });
    }
    // Runs before the ProgramKit base is destroyed, so the factories are cleared while the base
    // still holds the program.
    ~WindowKit() { WindowSet::ClearFactories(); }

    // Gives null when the name is unknown or the object is not a widget, which tests use to show
    // that a window does not exist.
    QWidget* Window(const QString& name) const { return qobject_cast<QWidget*>(windows->Find(name)); }
    void Click(const char* item) const { main->Item(QString::fromLatin1(item))->trigger(); }
    void Unlock() const { main->Item(QStringLiteral("mnuDisableDocking"))->setChecked(false); }
    // Dereferences management, which is null until the Start callback has run. It may only be used
    // after started has been asserted.
    DockManager& Docks() const { return management->Docks(); }
    QStringList WindowsMenu() const
    {
        QStringList captions;
        // The reset command is left out so that the captions can be compared with window names.
        for (QAction* item : main->Menus().menu(QStringLiteral("mnuWindows"))->actions())
            if (item->objectName() != QLatin1String("mnuResetWindowLocations"))
                captions.append(item->text());
        return captions;
    }

    bool started = false;
    WindowManagement* management = nullptr;
};

} // namespace

TEST(WindowManagement, PopupItemTogglesAFloatingWindowAndBringsADockedOneForward)
{
    WindowKit kit;
    ASSERT_TRUE(kit.started);
    QWidget* f1 = kit.Window(QStringLiteral("F1"));
    ASSERT_TRUE(f1);
    // The same command shows the window on the first click and hides it on the second.
    kit.Click("mnuFastestSplits");
    EXPECT_TRUE(f1->isVisible());
    kit.Click("mnuFastestSplits");
    EXPECT_FALSE(f1->isVisible());

    // A minimised window is restored, not hidden.
    f1->showMinimized();
    ASSERT_TRUE(WaitFor([&] { return f1->isMinimized(); }));
    kit.Click("mnuFastestSplits");
    EXPECT_TRUE(f1->isVisible());
    EXPECT_FALSE(f1->isMinimized());

    // Docked in the live-sections tabs while another page of the main tabs shows: brought forward,
    // never hidden.
    kit.Unlock();
    ASSERT_TRUE(kit.Docks().Dock(f1, DockSiteName::LiveTabs));
    // Docking the second window in the main tabs puts another page in front of tabDefault. Both
    // levels of tabs then have to change for the first window to be seen.
    ASSERT_TRUE(kit.Docks().Dock(kit.Window(QStringLiteral("F2")), DockSiteName::MainTabs));
    kit.main->pgMain->setCurrentWidget(kit.main->tabPQ);
    EXPECT_NE(kit.main->pgMaster->currentWidget(), kit.main->tabDefault);
    // The second round matters most: the window is already in front, where a floating one would be
    // hidden by the click.
    for (int i = 0; i < 2; ++i) {
        kit.Click("mnuFastestSplits");
        EXPECT_EQ(kit.main->pgMain->currentWidget(), f1);
        EXPECT_EQ(kit.main->pgMaster->currentWidget(), kit.main->tabDefault);
        EXPECT_TRUE(f1->isVisible());
    }
    // Home ("Main", an item never shown) shows the main page and the live sections again.
    kit.main->pgMaster->setCurrentIndex(1);
    kit.main->activateWindow();
    // Key shortcuts work only in the active window, so the key is sent once activation has taken
    // effect.
    ASSERT_TRUE(WaitFor([&] { return kit.main->isActiveWindow(); }));
    QTest::keyClick(kit.main.get(), Qt::Key_Home);
    EXPECT_EQ(kit.main->pgMaster->currentWidget(), kit.main->tabDefault);
    // Home goes back to tabPQ although the docked window was the current page before, so it does
    // more than switch the outer tabs.
    EXPECT_EQ(kit.main->pgMain->currentWidget(), kit.main->tabPQ);
}

// Timing windows live in numbered slots. Slot 0 is named F7_0 and reads the section
// TimingWindow_0, slot 1 is F7_1 with TimingWindow_1. A hidden slot is used again before a new one
// is made.
TEST(WindowManagement, ScoreboardReusesTheFirstHiddenSlotWithItsSettings)
{
    WindowKit kit;
    ASSERT_TRUE(kit.started);
    kit.WriteSettings(QStringLiteral("TimingWindow_0"), QStringLiteral("Columns"), QStringLiteral("Pos,Car"));
    kit.Click("mnuScoreboard");
    kit.Click("mnuScoreboard");
    const QList<AnalysisWindow*>& timingSlots = kit.registry.Group(WindowGroup::TimingWindows);
    ASSERT_EQ(timingSlots.size(), 2);
    auto* first = dynamic_cast<StubTimingWindow*>(timingSlots[0]);
    ASSERT_TRUE(first);
    EXPECT_EQ(dynamic_cast<QWidget*>(timingSlots[1])->objectName(), QStringLiteral("F7_1"));

    first->hide();
    // The stub may have loaded its settings when it was made. Clearing the field proves that reuse
    // loads them again.
    first->loadedSection.clear();
    kit.Click("mnuScoreboard");
    // Still two windows, so the third click showed the hidden one and made no other.
    EXPECT_EQ(kit.registry.Group(WindowGroup::TimingWindows).size(), 2);
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(first->objectName(), QStringLiteral("F7_0"));
    EXPECT_EQ(first->loadedSection, QStringLiteral("TimingWindow_0"));
    EXPECT_EQ(first->loadedValue, QStringLiteral("Pos,Car"));

    // "Load Settings" reads each timing window's own section of the chosen file.
    IniFile chosen(kit.DataFolderPath() + QStringLiteral("other.ini"));
    chosen.WriteString(QStringLiteral("TimingWindow_1"), QStringLiteral("Columns"), QStringLiteral("Gap"));
    ASSERT_TRUE(kit.main->steps.reloadExtraWindows);
    // The value "Gap" exists only in the chosen file under TimingWindow_1, so finding it in the
    // second window proves both the file and the section used.
    kit.main->steps.reloadExtraWindows(chosen);
    EXPECT_EQ(dynamic_cast<StubTimingWindow*>(timingSlots[1])->loadedValue, QStringLiteral("Gap"));
    EXPECT_EQ(first->loadedSection, QStringLiteral("TimingWindow_0"));
}

TEST(WindowManagement, CloseAllPopupsFreesTimingAndCustomWindowsAndLeavesDockedOnes)
{
    WindowKit kit;
    ASSERT_TRUE(kit.started);
    kit.Unlock();
    kit.Click("mnuScoreboard");
    kit.Click("mnuAddCustom");
    // A QPointer becomes null when its object is destroyed, which tells a freed window from one
    // that was merely hidden. value(0) gives null on an empty list, where indexing would be
    // invalid.
    QPointer<QWidget> timing = dynamic_cast<QWidget*>(kit.registry.Group(WindowGroup::TimingWindows).value(0));
    QPointer<QWidget> custom = dynamic_cast<QWidget*>(kit.registry.Group(WindowGroup::CustomWindows).value(0));
    ASSERT_TRUE(timing && custom);
    QWidget* floating = kit.Window(QStringLiteral("F1"));
    QWidget* docked = kit.Window(QStringLiteral("F2"));
    floating->show();
    ASSERT_TRUE(kit.Docks().Dock(docked, DockSiteName::LiveTabs));
    ASSERT_TRUE(kit.main->Alert());
    kit.main->Alert()->show();

    // One click meets four cases: timing and custom windows are destroyed, an ordinary floating
    // window and the alert are hidden, and a docked window keeps its site.
    kit.Click("mnuCloseAllPopups");
    EXPECT_TRUE(kit.registry.Group(WindowGroup::TimingWindows).isEmpty());
    EXPECT_TRUE(kit.registry.Group(WindowGroup::CustomWindows).isEmpty());
    EXPECT_TRUE(timing.isNull());
    EXPECT_TRUE(custom.isNull());
    EXPECT_FALSE(floating->isVisible());
    EXPECT_EQ(kit.Docks().SiteOf(docked), DockSiteName::LiveTabs);
    EXPECT_FALSE(kit.main->Alert()->isVisible());
}

TEST(WindowManagement, WindowsMenuListsEachFloatingWindowOnce)
{
    WindowKit kit;
    ASSERT_TRUE(kit.started);
    QMenu* menu = kit.main->Menus().menu(QStringLiteral("mnuWindows"));
    kit.Window(QStringLiteral("F1"))->show();
    kit.Window(QStringLiteral("frmLapChart"))->show();
    // The signal is emitted by hand because the menu is never opened here. Emitting it twice shows
    // that filling the menu again adds no second entry.
    emit menu->aboutToShow();
    emit menu->aboutToShow();
    QStringList captions = kit.WindowsMenu();
    EXPECT_EQ(captions.count(QStringLiteral("F1")), 1);
    // The caption is the object name without its "frm" prefix.
    EXPECT_EQ(captions.count(QStringLiteral("LapChart")), 1);

    kit.Window(QStringLiteral("frmLapChart"))->close();
    emit menu->aboutToShow();
    captions = kit.WindowsMenu();
    EXPECT_FALSE(captions.contains(QStringLiteral("LapChart")));
    EXPECT_TRUE(captions.contains(QStringLiteral("F1")));
    // A name that no longer exists selects nothing.
    kit.management->SelectWindow(QStringLiteral("NoSuchWindow"));
    // Menu texts can carry an ampersand as a shortcut mark, so the name is passed in that form as
    // well.
    kit.management->SelectWindow(QStringLiteral("&F1"));
    EXPECT_TRUE(kit.Window(QStringLiteral("F1"))->isVisible());
}

TEST(WindowManagement, RightPanelTakesOnlyTheLinearMapAndAFailedWindowIsSkipped)
{
    WindowKit kit;
    ASSERT_TRUE(kit.started);
    kit.Unlock();
    // Docking is already unlocked, so this refusal comes from the panel's own rule and not from
    // the lock.
    EXPECT_FALSE(kit.Docks().Dock(kit.Window(QStringLiteral("F1")), DockSiteName::RightPanel));
    QWidget* linear = kit.Window(LinearMapWindowName);
    // The width is set before docking because the dock manager takes it over: 180 is expected in
    // LinearMapDockWidth below.
    linear->resize(180, 200);
    ASSERT_TRUE(kit.Docks().Dock(linear, DockSiteName::RightPanel));
    EXPECT_EQ(linear->parentWidget(), kit.main->pnlRightSide);
    EXPECT_EQ(kit.Docks().LinearMapDockWidth, 180);
    EXPECT_TRUE(kit.main->pnlRightSide->isVisible());
    ASSERT_TRUE(kit.Docks().Undock(linear));
    EXPECT_TRUE(linear->isWindow());
    EXPECT_FALSE(kit.main->pnlRightSide->isVisible());

    // The pit stop analysis is made on first use; one that cannot be made is left out.
    delete kit.Window(QStringLiteral("frmPitStopAnalysis"));
    WindowSet::SetFactory(QStringLiteral("TfrmPitStopAnalysis"),
                          [](const StartupWindowEntry&, QWidget*) -> MadeWindow { throw std::runtime_error("no"); });
    // The window was deleted and its factory now throws, so this click has to make it anew and
    // fails. The exception must not leave the menu command, and no window may be registered.
    kit.Click("mnuPitStopAnalysis");
    EXPECT_EQ(kit.Window(QStringLiteral("frmPitStopAnalysis")), nullptr);
}

TEST(WindowManagement, AnalysisMapIsMadeOnFirstUseWithItsCaption)
{
    WindowKit kit;
    ASSERT_TRUE(kit.started);
    // The competitor is set before the first click, since the caption is built from it: number 7,
    // Ana and Berg give "Car #7 Ana Berg".
    kit.model.ReferenceCompetitor.Number = QStringLiteral("7");
    kit.model.ReferenceCompetitor.FirstName = QStringLiteral("Ana");
    kit.model.ReferenceCompetitor.LastName = QStringLiteral("Berg");
    kit.Click("mnuBestLapMap");
    // The registry key and the object name differ: the map is found as BestLapMap but is called
    // BestLap.
    auto* map = dynamic_cast<QWidget*>(kit.registry.Find(QStringLiteral("BestLapMap")));
    ASSERT_TRUE(map);
    EXPECT_EQ(map->objectName(), QStringLiteral("BestLap"));
    EXPECT_EQ(map->windowTitle(), QStringLiteral("Best Lap Map - Car #7 Ana Berg"));
    EXPECT_TRUE(map->isVisible());
    kit.Click("mnuBestLapMap");
    EXPECT_FALSE(map->isVisible());
    // The same pointer shows that the second click hid the map and did not replace it.
    EXPECT_EQ(dynamic_cast<QWidget*>(kit.registry.Find(QStringLiteral("BestLapMap"))), map);
    // The rolling-lap map's command only ever shows it.
    kit.Click("mnuBestRollingLapMap");
    // After two clicks a toggling command would have hidden the map again.
    kit.Click("mnuBestRollingLapMap");
    EXPECT_TRUE(dynamic_cast<QWidget*>(kit.registry.Find(QStringLiteral("BestRollingLapMap")))->isVisible());
}

TEST(WindowManagement, FloatingMapGivesItsPlaceToTheResultsAndComesBackAtLeast100Wide)
{
    WindowKit kit;
    ASSERT_TRUE(kit.started);
    QWidget* map = kit.Window(PrimaryMapWindow().ObjectName);
    ASSERT_TRUE(map);
    // The panel needs a real width from the layout first, because that width is what gets saved
    // when the map floats.
    ASSERT_TRUE(WaitFor([&] { return kit.main->pnlTrackMap->width() > 0; }));
    map->show();
    ASSERT_TRUE(WaitFor([&] { return !kit.main->pnlTrackMap->isVisible(); }));
    EXPECT_GT(kit.main->pnlSessionResults->width(), 0);
    IniFile saved(kit.SettingsFile());
    EXPECT_GT(saved.ReadInteger(QStringLiteral("Layout"), QStringLiteral("MapWidth"), 0), 0);

    // A saved width of 40 is below the minimum, so the panel must come back with at least
    // MinimumMapWidth and not with 40.
    kit.WriteSettings(QStringLiteral("Layout"), QStringLiteral("MapWidth"), QStringLiteral("40"));
    map->hide();
    ASSERT_TRUE(WaitFor([&] { return kit.main->pnlTrackMap->isVisible(); }));
    EXPECT_TRUE(WaitFor([&] { return kit.main->pnlTrackMap->width() >= MinimumMapWidth; }))
        << kit.main->pnlTrackMap->width();

    // The main window is never taller than the work area and 15 pixels.
    kit.main->resize(800, 700);
    // QWIDGETSIZE_MAX is Qt's value for no limit, so a smaller maximum shows that the resize has
    // applied one.
    ASSERT_TRUE(WaitFor([&] { return kit.main->maximumHeight() < QWIDGETSIZE_MAX; }));
    EXPECT_EQ(kit.main->maximumHeight(),
              MaximumWindowHeight(QGuiApplication::primaryScreen()->availableGeometry().height()));
}

// --- The dock host ------------------------------------------------------------------------------

TEST(DockHost, DockingLockedBlocksEveryDockSiteAndTheHost)
{
    WindowKit kit;
    ASSERT_TRUE(kit.started);
    TfrmDockHost* host = kit.management->DockHost();
    ASSERT_TRUE(host);
    EXPECT_EQ(host->windowTitle(), QStringLiteral("Corvalo"));
    EXPECT_EQ(host->pgPageControl->tabPosition(), QTabWidget::South);
    QWidget* f1 = kit.Window(QStringLiteral("F1"));
    QWidget* f2 = kit.Window(QStringLiteral("F2"));
    // States the starting condition: docking is locked without any action by the test, and the
    // refusals below depend on it.
    ASSERT_TRUE(kit.main->Item(QStringLiteral("mnuDisableDocking"))->isChecked());
    for (const QString& site : {DockSiteName::MainTabs, DockSiteName::LiveTabs, DockSiteName::Host})
        EXPECT_FALSE(kit.Docks().Dock(f1, site)) << qPrintable(site);
    EXPECT_FALSE(kit.Docks().DockOnto(f1, f2));
    EXPECT_FALSE(host->isVisible());

    kit.Unlock();
    // Docking one floating window onto another moves both into the host, hence the two pages, and
    // makes the host appear.
    ASSERT_TRUE(kit.Docks().DockOnto(f1, f2));
    EXPECT_TRUE(host->isVisible());
    EXPECT_EQ(host->pgPageControl->count(), 2);
    // A docked window has a parent and is no longer a top-level window. Undocking is recognised
    // below by isWindow being true again.
    EXPECT_FALSE(f1->isWindow());
    // The form settings name the host's page control as the site.
    IniFile ini(kit.SettingsFile());
    SaveFormSettings(f1, ini, true, false);
    EXPECT_EQ(ini.ReadString(QStringLiteral("F1"), QStringLiteral("DockSite"), QString()), DockSiteName::Host);

    kit.main->Item(QStringLiteral("mnuDisableDocking"))->setChecked(true);
    // The lock works both ways: a window cannot leave its site either, and the host keeps its two
    // pages.
    EXPECT_FALSE(kit.Docks().Undock(f1));
    EXPECT_EQ(host->pgPageControl->count(), 2);
}

TEST(DockHost, HidesWhenItsLastWindowLeaves)
{
    WindowKit kit;
    ASSERT_TRUE(kit.started);
    kit.Unlock();
    TfrmDockHost* host = kit.management->DockHost();
    QWidget* f1 = kit.Window(QStringLiteral("F1"));
    QWidget* f2 = kit.Window(QStringLiteral("F2"));
    ASSERT_TRUE(kit.Docks().DockOnto(f1, f2));
    ASSERT_TRUE(kit.Docks().Undock(f1));
    EXPECT_TRUE(f1->isWindow());
    // One window is still docked, so the host has to stay until the second one leaves too.
    EXPECT_TRUE(host->isVisible());
    EXPECT_EQ(host->pgPageControl->count(), 1);
    ASSERT_TRUE(kit.Docks().Undock(f2));
    EXPECT_FALSE(host->isVisible());
}

TEST(DockHost, KeepsItsVisibilityAndComesBackOnTheDesktop)
{
    WindowKit kit;
    ASSERT_TRUE(kit.started);
    TfrmDockHost* host = kit.management->DockHost();
    host->show();
    // The fallback is the opposite of the expected value, here and after the close. A key that was
    // never written would therefore fail the check.
    EXPECT_TRUE(IniFile(kit.SettingsFile()).ReadBool(QStringLiteral("frmDockHost"), QStringLiteral("Visible"), false));
    host->close();
    EXPECT_FALSE(host->isVisible());
    EXPECT_FALSE(IniFile(kit.SettingsFile()).ReadBool(QStringLiteral("frmDockHost"), QStringLiteral("Visible"), true));

    // The next start: hidden; and a placement off every screen comes back inside the desktop.
    kit.WriteSettings(QStringLiteral("frmDockHost"), QStringLiteral("Left"), QStringLiteral("-20000"));
    kit.WriteSettings(QStringLiteral("frmDockHost"), QStringLiteral("Top"), QStringLiteral("-20000"));
    {
        TfrmDockHost restarted(kit.main.get(), nullptr, Qt::Window);
        // A second host created on the same settings file stands for the next start. Visible was
        // saved as false by the close above, so this one stays hidden.
        restarted.FormCreate();
        EXPECT_FALSE(restarted.isVisible());
        // The desktop is the rectangle around all screens. Starting from an empty one is harmless,
        // since uniting it with the first screen gives that screen.
        QRect desktop;
        for (const QScreen* screen : QGuiApplication::screens())
            desktop = desktop.united(screen->geometry());
        EXPECT_TRUE(desktop.contains(restarted.pos())) << restarted.pos().x() << "," << restarted.pos().y();
    }
    kit.WriteSettings(QStringLiteral("frmDockHost"), QStringLiteral("Visible"), QStringLiteral("1"));
    TfrmDockHost shown(kit.main.get(), nullptr, Qt::Window);
    shown.FormCreate();
    EXPECT_TRUE(shown.isVisible());
}

TEST(WindowManagement, UndockAllFloatsEveryDockedWindowAndASavedDockIsRestored)
{
    WindowKit kit;
    ASSERT_TRUE(kit.started);
    kit.Unlock();
    QWidget* f1 = kit.Window(QStringLiteral("F1"));
    QWidget* f2 = kit.Window(QStringLiteral("F2"));
    QWidget* linear = kit.Window(LinearMapWindowName);
    ASSERT_TRUE(kit.Docks().Dock(f1, DockSiteName::LiveTabs));
    ASSERT_TRUE(kit.Docks().Dock(f2, DockSiteName::MainTabs));
    ASSERT_TRUE(kit.Docks().Dock(linear, DockSiteName::RightPanel));
    EXPECT_TRUE(kit.main->pgMaster->tabBar()->isVisible());

    // The command floats them even while docking is locked.
    kit.main->Item(QStringLiteral("mnuDisableDocking"))->setChecked(true);
    // Undock refuses while docking is locked, but this command has to work regardless.
    kit.Click("mnuUndockAll");
    for (QWidget* window : {f1, f2, linear})
        EXPECT_TRUE(window->isWindow()) << qPrintable(window->objectName());
    // The outer tab bar shows only while a window is docked beside the default page, so it goes
    // away with the last one.
    EXPECT_FALSE(kit.main->pgMaster->tabBar()->isVisible());
    EXPECT_EQ(kit.main->pgMaster->currentWidget(), kit.main->tabDefault);

    // A window saved as docked goes back to its site at the next start.
    kit.WriteSettings(QStringLiteral("F1"), QStringLiteral("Docked"), QStringLiteral("1"));
    kit.WriteSettings(QStringLiteral("F1"), QStringLiteral("DockSite"), DockSiteName::LiveTabs);
    // Docking is still locked at this point, so restoring a saved dock is not stopped by the lock.
    // The second window was not saved as docked, and the call for it returns false.
    ASSERT_TRUE(kit.Docks().RestoreDock(f1, IniFile(kit.SettingsFile())));
    EXPECT_EQ(kit.Docks().SiteOf(f1), DockSiteName::LiveTabs);
    EXPECT_FALSE(kit.Docks().RestoreDock(f2, IniFile(kit.SettingsFile())));
}

TEST(WindowManagement, OpenAllPopupsOpensEachWindowOnce)
{
    WindowKit kit;
    ASSERT_TRUE(kit.started);
    // A timing window is opened first, so that opening everything has one it must not duplicate.
    kit.Click("mnuScoreboard");
    kit.Click("mnuOpenAllPopups");
    auto count = [&](WindowGroup group) { return kit.registry.Group(group).size(); };
    // The windows may appear after the click has returned, so the group counts are polled until
    // each has reached exactly one.
    ASSERT_TRUE(WaitFor([&] {
        return count(WindowGroup::CustomWindows) == 1 && count(WindowGroup::GraphWindows) == 1 &&
               count(WindowGroup::MapWindows) == 1;
    }));
    // The scoreboard was open already: no second one.
    EXPECT_EQ(count(WindowGroup::TimingWindows), 1);
    for (const char* name : {"F1", "F2", "F3", "F4", "frmLapChart", "frmFlagTimes", "frmRunningOrder"})
        EXPECT_TRUE(kit.Window(QString::fromLatin1(name))->isVisible()) << name;
    EXPECT_TRUE(kit.registry.Find(QStringLiteral("BestSplitsMap")));
}
