// Docking by dragging: a floating window dragged by its title onto the main window's tabs, the
// right-side panel or another floating window; a docked window dragged out by its tab; "Docking
// Locked"; and the hand-made layout kept through a restart and a layout template.
//
// The offscreen platform has no window manager, so no title bar exists to press: a title drag
// goes through the dock manager's drag entry, which the window manager's move of a window calls
// (with the pointer read from the display). A tab drag is a real mouse drag on the tab bar.

#include <gtest/gtest.h>

#include "app/core/windowrules.h"
#include "app/dockhost.h"
#include "app/dockmanager.h"
#include "app/installedprogram.h"
#include "app/layouttemplatewiring.h"
#include "app/windowmanagement.h"
#include "grids/fastestsplitspart.h"
#include "grids/livesectionspart.h"
#include "grids/livesectionsview.h"
#include "grids/resultsgridpart.h"
#include "grids/resultsgridview.h"
#include "racefeedgen/racefeedgenerator.h"
#include "reports/analyses/analysiswindows.h"
#include "reports/analyses/reportgrid.h"
#include "shared/inifile.h"

#include <QAction>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHeaderView>
#include <QPointer>
#include <QScreen>
#include <QSplitter>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTest>

#include <algorithm>
#include <functional>
#include <optional>

namespace {

QPoint CentreOf(const QWidget* widget)
{
    return widget->mapToGlobal(widget->rect().center());
}

// The full program, its main window placed at the top left of the screen.
struct DockingProgram : InstalledProgram
{
    // `programFile`: the program of an earlier DockingProgram, started again in its folder.
    explicit DockingProgram(const QByteArray& settings = {}, const QString& programFile = QString())
        : InstalledProgram(programFile)
    {
        if (!settings.isEmpty()) {
            QFile file(kit.SettingsFile());
            if (file.open(QIODevice::WriteOnly))
                file.write(settings);
        }
        started = Start();
        if (!started)
            return;
        // At the top left of the offscreen screen (800 x 600), as small as it goes.
        Main().move(0, 0);
        Main().resize(500, 500);
        QCoreApplication::processEvents();
    }

    DockManager& Docks() { return FindWindowManagement(Main())->Docks(); }
    TfrmDockHost* Host() { return FindWindowManagement(Main())->DockHost(); }
    QWidget* Window(const QString& name) { return qobject_cast<QWidget*>(kit.windows->Find(name)); }
    QAction* Item(const char* name) { return Main().Item(QString::fromLatin1(name)); }
    // "Docking Locked" clicked.
    void ToggleLock() { Item("mnuDisableDocking")->trigger(); }
    // A floating window shown with a place and size of its own (after it fitted itself to its
    // content on showing).
    QWidget* ShowFloating(const QString& name, const QRect& place)
    {
        QWidget* window = Window(name);
        if (!window)
            return nullptr;
        window->move(place.topLeft());
        window->show();
        QCoreApplication::processEvents();
        window->setGeometry(place);
        return window;
    }

    // A place over the results, on the main page outside the live-sections tabs.
    QPoint OverResults() { return CentreOf(Main().pnlSessionResults); }
    QPoint OverLiveSections() { return CentreOf(Main().pgMain); }
    // A few pixels inside the right edge of the track map.
    QPoint OverMapRightEdge()
    {
        const QSplitter* map = Main().splLinearMap;
        return map->mapToGlobal(QPoint(map->width() - 5, map->height() / 2));
    }

    // The user drags a floating window by its title to `to` and lets go; the window manager moves
    // the window along. `during` runs while the pointer is over `to`.
    bool TitleDrag(QWidget* window, const QPoint& to, const std::function<void()>& during = {})
    {
        const QPoint grip = window->frameGeometry().topLeft() + QPoint(40, 6);
        if (!Docks().BeginDrag(window, grip))
            return false;
        const QPoint offset = grip - window->frameGeometry().topLeft();
        for (const QPoint& at : {(grip + to) / 2, to}) {
            window->move(at - offset);
            Docks().DragTo(at);
        }
        if (during)
            during();
        return Docks().DropAt(to);
    }

    // The user drags the tab of `page` out of `tabs` to `to` and lets go (mouse on the tab bar).
    void TabDrag(QTabWidget* tabs, QWidget* page, const QPoint& to, const std::function<void()>& during = {})
    {
        QTabBar* bar = tabs->tabBar();
        const QPoint from = bar->tabRect(tabs->indexOf(page)).center();
        const QPoint target = bar->mapFromGlobal(to);
        QTest::mousePress(bar, Qt::LeftButton, {}, from);
        QTest::mouseMove(bar, from + QPoint(0, 12));
        QTest::mouseMove(bar, (from + target) / 2);
        QTest::mouseMove(bar, target);
        if (during)
            during();
        QTest::mouseRelease(bar, Qt::LeftButton, {}, target);
        QCoreApplication::processEvents();
    }

    // The highlighted frame, when it shows.
    std::optional<QRect> Indicator()
    {
        QWidget* indicator = Docks().DropIndicator();
        if (!indicator || !indicator->isVisible())
            return std::nullopt;
        return indicator->geometry();
    }

    bool started = false;
};

// The available area of the (one) screen.
QRect ScreenArea()
{
    return QGuiApplication::primaryScreen()->availableGeometry();
}

QRect GlobalRectOf(const QWidget* widget)
{
    return QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size());
}

} // namespace

// Places for the floating windows, right of the screen where nothing else lies.
const QRect SlotA(900, 10, 270, 110);
const QRect SlotB(900, 140, 270, 110);
const QRect SlotC(900, 270, 270, 110);
const QRect SlotD(900, 400, 270, 110);
// A place outside every window.
const QPoint Nowhere(1300, 700);

TEST(DockingByDragging, TitleDragShowsWhereTheWindowLandsAndDocksItBesideMainAndBesideLiveSections)
{
    DockingProgram program;
    ASSERT_TRUE(program.started);
    program.ToggleLock();
    TfrmMain& main = program.Main();
    QWidget* f1 = program.ShowFloating(QStringLiteral("F1"), SlotA);
    QWidget* f2 = program.ShowFloating(QStringLiteral("F2"), SlotB);
    QWidget* f3 = program.ShowFloating(QStringLiteral("F3"), SlotC);
    ASSERT_TRUE(f1 && f2 && f3);

    // Over the results: the frame covers the main tabs; let go, F1 is a page beside "Main".
    std::optional<QRect> shown;
    ASSERT_TRUE(program.TitleDrag(f1, program.OverResults(), [&] { shown = program.Indicator(); }));
    EXPECT_EQ(shown, GlobalRectOf(main.pgMaster));
    EXPECT_FALSE(program.Indicator());
    EXPECT_FALSE(f1->isWindow());
    EXPECT_EQ(program.Docks().SiteOf(f1), DockSiteName::MainTabs);
    ASSERT_EQ(main.pgMaster->count(), 2);
    EXPECT_EQ(main.pgMaster->tabText(0), QStringLiteral("Main"));
    EXPECT_EQ(main.pgMaster->widget(1), f1);
    EXPECT_TRUE(main.pgMaster->tabBar()->isVisible());

    // Over the live sections (with "Main" showing): the frame covers their tabs only.
    main.pgMaster->setCurrentWidget(main.tabDefault);
    ASSERT_TRUE(program.TitleDrag(f3, program.OverLiveSections(), [&] { shown = program.Indicator(); }));
    EXPECT_EQ(shown, GlobalRectOf(main.pgMain));
    EXPECT_EQ(program.Docks().SiteOf(f3), DockSiteName::LiveTabs);
    EXPECT_EQ(main.pgMain->tabText(0), QStringLiteral("Live Sections"));
    EXPECT_EQ(main.pgMain->widget(1), f3);

    // Let go outside every window: a floating window stays where it was moved, no frame shows.
    EXPECT_FALSE(program.TitleDrag(f2, Nowhere, [&] { shown = program.Indicator(); }));
    EXPECT_FALSE(shown);
    EXPECT_TRUE(f2->isWindow());
}

// The user shows a page beside "Main", so the live-sections tabs lie hidden under it: a window
// dropped where they would be lands on the page the user sees, beside "Main", not in a hidden tab.
TEST(DockingByDragging, ADropOverTheLiveSectionsHiddenUnderAnotherPageLandsOnThePageTheUserSees)
{
    DockingProgram program;
    ASSERT_TRUE(program.started);
    program.ToggleLock();
    TfrmMain& main = program.Main();
    QWidget* f1 = program.ShowFloating(QStringLiteral("F1"), SlotA);
    QWidget* f3 = program.ShowFloating(QStringLiteral("F3"), SlotC);
    ASSERT_TRUE(f1 && f3);
    const QPoint overLiveSections = program.OverLiveSections();
    ASSERT_TRUE(program.TitleDrag(f1, program.OverResults()));
    ASSERT_EQ(main.pgMaster->indexOf(f1), 1);
    QTabBar* pages = main.pgMaster->tabBar();
    QTest::mouseClick(pages, Qt::LeftButton, {}, pages->tabRect(1).center());
    ASSERT_EQ(main.pgMaster->currentWidget(), f1);
    ASSERT_FALSE(main.pgMain->isVisible());

    std::optional<QRect> shown;
    ASSERT_TRUE(program.TitleDrag(f3, overLiveSections, [&] { shown = program.Indicator(); }));
    EXPECT_EQ(shown, GlobalRectOf(main.pgMaster));
    EXPECT_EQ(program.Docks().SiteOf(f3), DockSiteName::MainTabs);
    EXPECT_EQ(main.pgMaster->indexOf(f3), 2);
    EXPECT_EQ(main.pgMain->indexOf(f3), -1);
}

TEST(DockingByDragging, AMapDroppedBesideMainLosesItsBorderAndFloatsAgainWithout)
{
    DockingProgram program;
    ASSERT_TRUE(program.started);
    program.ToggleLock();
    program.Item("mnuAddMap")->trigger();
    ASSERT_EQ(program.kit.registry.Group(WindowGroup::MapWindows).size(), 1);
    auto* map = dynamic_cast<QWidget*>(program.kit.registry.Group(WindowGroup::MapWindows).first());
    ASSERT_TRUE(map);
    map->setGeometry(SlotA);
    QAction* hideBorders = map->findChild<QAction*>(QStringLiteral("mnuHideBorders"));
    ASSERT_TRUE(hideBorders);
    ASSERT_FALSE(hideBorders->isChecked());

    ASSERT_TRUE(program.TitleDrag(map, program.OverResults()));
    EXPECT_EQ(program.Docks().SiteOf(map), DockSiteName::MainTabs);
    EXPECT_TRUE(hideBorders->isChecked());
    program.TabDrag(program.Main().pgMaster, map, SlotB.topLeft());
    EXPECT_TRUE(map->isWindow());
    EXPECT_TRUE(map->windowFlags().testFlag(Qt::FramelessWindowHint));
}

TEST(DockingByDragging, RightPanelTakesOnlyTheLinearMapDraggedOverTheRightEdgeOfTheMap)
{
    DockingProgram program;
    ASSERT_TRUE(program.started);
    program.ToggleLock();
    TfrmMain& main = program.Main();
    ASSERT_TRUE(main.splLinearMap->isVisible());
    QWidget* f1 = program.ShowFloating(QStringLiteral("F1"), SlotA);
    QWidget* linear = program.ShowFloating(LinearMapWindowName, {600, 250, 160, 300});
    ASSERT_TRUE(f1 && linear);

    // Any other window is refused there: no frame, and it stays floating.
    std::optional<QRect> shown;
    EXPECT_FALSE(program.TitleDrag(f1, program.OverMapRightEdge(), [&] { shown = program.Indicator(); }));
    EXPECT_FALSE(shown);
    EXPECT_TRUE(f1->isWindow());
    // It stays where it was let go, over the map; the user moves it away.
    f1->move(SlotA.topLeft());

    // The linear map: the frame shows the strip the panel will take, and the panel takes its width.
    const QRect map = GlobalRectOf(main.splLinearMap);
    ASSERT_TRUE(program.TitleDrag(linear, program.OverMapRightEdge(), [&] { shown = program.Indicator(); }));
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->right(), map.right());
    EXPECT_EQ(shown->width(), 160);
    EXPECT_EQ(program.Docks().SiteOf(linear), DockSiteName::RightPanel);
    EXPECT_EQ(program.Docks().LinearMapDockWidth, 160);
    EXPECT_TRUE(main.pnlRightSide->isVisible());
    EXPECT_EQ(main.splLinearMap->handleWidth(), 3);
}

TEST(DockingByDragging, WindowsDroppedOntoEachOtherShareTheDockHostUntilTheLastTabIsDraggedOut)
{
    DockingProgram program;
    ASSERT_TRUE(program.started);
    program.ToggleLock();
    TfrmDockHost* host = program.Host();
    ASSERT_TRUE(host);
    QWidget* f2 = program.ShowFloating(QStringLiteral("F2"), {540, 20, 250, 200});
    QWidget* f1 = program.ShowFloating(QStringLiteral("F1"), SlotC);
    QWidget* times = program.ShowFloating(QStringLiteral("frmDriveTimesReport"), {900, 400, 240, 150});
    ASSERT_TRUE(f2 && f1 && times);
    const QRect f2Rect = f2->geometry();
    const QRect f2Frame = f2->frameGeometry();

    // The drive times dropped onto F2: the frame covers F2; the host shows where F2 was, with both
    // as tabs.
    std::optional<QRect> shown;
    ASSERT_TRUE(program.TitleDrag(times, CentreOf(f2), [&] { shown = program.Indicator(); }));
    EXPECT_EQ(shown, f2Frame);
    EXPECT_TRUE(host->isVisible());
    EXPECT_EQ(host->geometry(), f2Rect);
    ASSERT_EQ(host->pgPageControl->count(), 2);
    EXPECT_EQ(program.Docks().SiteOf(f2), DockSiteName::Host);
    EXPECT_EQ(program.Docks().SiteOf(times), DockSiteName::Host);

    // A third window dropped onto the host joins it.
    ASSERT_TRUE(program.TitleDrag(f1, CentreOf(host->pgPageControl)));
    EXPECT_EQ(host->pgPageControl->count(), 3);

    // Dragged out by its tab and dropped outside every window, the drive times float at the drop
    // point with the size they had before they docked. The host keeps the others.
    // Below the main window, where the whole window and its frame fit on the screen.
    const QPoint drop(540, 600);
    ASSERT_TRUE(ScreenArea().contains(QRect(drop, QSize(250, 160))));
    program.TabDrag(host->pgPageControl, times, drop, [&] { shown = program.Indicator(); });
    EXPECT_TRUE(times->isWindow());
    EXPECT_TRUE(times->isVisible());
    EXPECT_EQ(times->frameGeometry().topLeft(), drop);
    EXPECT_EQ(times->size(), QSize(240, 150));
    EXPECT_EQ(shown, times->frameGeometry());
    // The second-to-last leaves the host visible with one tab; the last one hides it.
    program.TabDrag(host->pgPageControl, f1, {1000, 700});
    EXPECT_TRUE(f1->isWindow());
    EXPECT_TRUE(host->isVisible());
    EXPECT_EQ(host->pgPageControl->count(), 1);
    program.TabDrag(host->pgPageControl, f2, {1400, 100});
    EXPECT_TRUE(f2->isWindow());
    EXPECT_FALSE(host->isVisible());
}

// A tab dragged out and dropped near the screen's bottom right corner: the window floats with its
// whole frame on the screen, in the corner, where the highlighted frame showed it; a window larger
// than the screen is made as small as the screen.
TEST(DockingByDragging, AWindowDroppedNearTheScreensCornerLiesOnTheScreen)
{
    DockingProgram program;
    ASSERT_TRUE(program.started);
    program.ToggleLock();
    TfrmDockHost* host = program.Host();
    ASSERT_TRUE(host);
    const QRect area = ScreenArea();
    QWidget* f2 = program.ShowFloating(QStringLiteral("F2"), {540, 20, 250, 200});
    QWidget* times = program.ShowFloating(QStringLiteral("frmDriveTimesReport"), {900, 400, 240, 150});
    // F1 larger than the screen.
    QWidget* f1 = program.ShowFloating(QStringLiteral("F1"), QRect(SlotC.topLeft(), area.size() + QSize(300, 200)));
    ASSERT_TRUE(f2 && times && f1);
    ASSERT_TRUE(program.TitleDrag(times, CentreOf(f2)));
    ASSERT_TRUE(program.TitleDrag(f1, CentreOf(host->pgPageControl)));
    ASSERT_EQ(host->pgPageControl->count(), 3);

    const QPoint corner = area.bottomRight() - QPoint(10, 8);
    std::optional<QRect> shown;
    program.TabDrag(host->pgPageControl, times, corner, [&] { shown = program.Indicator(); });
    ASSERT_TRUE(times->isWindow());
    EXPECT_TRUE(times->isVisible());
    const QRect frame = times->frameGeometry();
    EXPECT_TRUE(area.contains(frame)) << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height();
    EXPECT_EQ(frame.bottomRight(), area.bottomRight());
    EXPECT_LT(frame.width(), area.width() / 2);
    EXPECT_EQ(shown, frame);

    // Larger than the screen before it docked, dropped near the top right corner: as large as the
    // screen.
    program.TabDrag(host->pgPageControl, f1, area.topRight() + QPoint(-4, 4));
    ASSERT_TRUE(f1->isWindow());
    EXPECT_EQ(f1->frameGeometry(), area);
}

TEST(DockingByDragging, ATabDraggedOutOrToAnotherSiteMovesItsWindowAndTheShownTabRefreshesIt)
{
    DockingProgram program;
    ASSERT_TRUE(program.started);
    program.ToggleLock();
    TfrmMain& main = program.Main();
    auto* f1 = dynamic_cast<TAnalysisWindow*>(program.ShowFloating(QStringLiteral("F1"), SlotA));
    auto* f3 = dynamic_cast<TAnalysisWindow*>(program.ShowFloating(QStringLiteral("F3"), SlotC));
    ASSERT_TRUE(f1 && f3);
    ASSERT_TRUE(program.TitleDrag(f1, program.OverLiveSections()));
    ASSERT_TRUE(program.TitleDrag(f3, program.OverLiveSections()));
    ASSERT_EQ(main.pgMain->count(), 3);

    // Bringing a docked window's tab forward refreshes the window.
    int rebuilt = 0;
    const auto rebuild = f1->report.rebuild;
    f1->report.rebuild = [&] {
        ++rebuilt;
        if (rebuild)
            rebuild();
    };
    QTabBar* bar = main.pgMain->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(main.pgMain->indexOf(f1)).center());
    EXPECT_EQ(main.pgMain->currentWidget(), f1);
    EXPECT_EQ(rebuilt, 1);

    // F1's tab dragged over the results: it moves beside "Main".
    std::optional<QRect> shown;
    program.TabDrag(main.pgMain, f1, program.OverResults(), [&] { shown = program.Indicator(); });
    EXPECT_EQ(shown, GlobalRectOf(main.pgMaster));
    EXPECT_EQ(program.Docks().SiteOf(f1), DockSiteName::MainTabs);
    EXPECT_EQ(main.pgMain->count(), 2);

    // A click on a tab is no drag: the tab comes forward and stays.
    main.pgMaster->setCurrentWidget(main.tabDefault);
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(main.pgMain->indexOf(f3)).center());
    EXPECT_EQ(program.Docks().SiteOf(f3), DockSiteName::LiveTabs);
    EXPECT_EQ(main.pgMain->currentWidget(), f3);

    // F1 dragged out of the main tabs floats at the drop point below the main window, moved left
    // and up as far as its frame needs to lie on the screen; with "Main" alone the main tab bar
    // hides.
    const QPoint drop(500, 600);
    program.TabDrag(main.pgMaster, f1, drop);
    EXPECT_TRUE(f1->isWindow());
    EXPECT_TRUE(f1->isVisible());
    const QRect area = ScreenArea();
    const QRect frame = f1->frameGeometry();
    EXPECT_TRUE(area.contains(frame)) << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height();
    EXPECT_EQ(frame.topLeft(), QPoint(std::min(drop.x(), area.right() + 1 - frame.width()),
                                      std::min(drop.y(), area.bottom() + 1 - frame.height())));
    EXPECT_EQ(main.pgMaster->count(), 1);
    EXPECT_FALSE(main.pgMaster->tabBar()->isVisible());
    EXPECT_EQ(main.pgMaster->currentWidget(), main.tabDefault);
}

TEST(DockingByDragging, DockingLockedRefusesEveryDropAndEveryDragOut)
{
    DockingProgram program;
    ASSERT_TRUE(program.started);
    program.ToggleLock();
    TfrmMain& main = program.Main();
    TfrmDockHost* host = program.Host();
    QWidget* f1 = program.ShowFloating(QStringLiteral("F1"), SlotA);
    QWidget* f2 = program.ShowFloating(QStringLiteral("F2"), SlotB);
    QWidget* f3 = program.ShowFloating(QStringLiteral("F3"), SlotC);
    QWidget* f4 = program.ShowFloating(QStringLiteral("F4"), SlotD);
    ASSERT_TRUE(program.TitleDrag(f1, program.OverLiveSections()));
    ASSERT_TRUE(program.TitleDrag(f4, CentreOf(f3)));
    ASSERT_EQ(host->pgPageControl->count(), 2);

    program.ToggleLock();
    ASSERT_TRUE(program.Item("mnuDisableDocking")->isChecked());
    // No drag begins, over a site nor onto a floating window.
    for (const QPoint& to : {program.OverResults(), program.OverLiveSections(), CentreOf(host->pgPageControl)}) {
        EXPECT_FALSE(program.TitleDrag(f2, to));
        EXPECT_TRUE(f2->isWindow());
    }
    EXPECT_FALSE(program.Docks().BeginDrag(f2, CentreOf(f2)));
    // No tab leaves the main window or the host.
    std::optional<QRect> shown;
    program.TabDrag(main.pgMain, f1, Nowhere, [&] { shown = program.Indicator(); });
    EXPECT_FALSE(shown);
    EXPECT_EQ(program.Docks().SiteOf(f1), DockSiteName::LiveTabs);
    program.TabDrag(host->pgPageControl, f3, Nowhere);
    EXPECT_EQ(program.Docks().SiteOf(f3), DockSiteName::Host);
    EXPECT_EQ(host->pgPageControl->count(), 2);
}

TEST(DockingByDragging, HandDockedWindowsComeBackDockedAfterARestart)
{
    QByteArray settings;
    {
        DockingProgram first;
        ASSERT_TRUE(first.started);
        first.ToggleLock();
        QWidget* f1 = first.ShowFloating(QStringLiteral("F1"), SlotA);
        QWidget* f2 = first.ShowFloating(QStringLiteral("F2"), SlotC);
        QWidget* f3 = first.ShowFloating(QStringLiteral("F3"), SlotD);
        QWidget* f4 = first.ShowFloating(QStringLiteral("F4"), SlotB);
        ASSERT_TRUE(first.TitleDrag(f1, first.OverResults()));
        first.Main().pgMaster->setCurrentWidget(first.Main().tabDefault);
        ASSERT_TRUE(first.TitleDrag(f3, first.OverLiveSections()));
        QWidget* linear = first.ShowFloating(LinearMapWindowName, {600, 300, 150, 200});
        ASSERT_TRUE(first.TitleDrag(linear, first.OverMapRightEdge()));
        ASSERT_TRUE(first.TitleDrag(f4, CentreOf(f2)));
        // Closed, with "Save Settings" answered Yes.
        first.kit.dialogs.answers = {DialogButton::Yes, DialogButton::Yes};
        ASSERT_TRUE(first.kit.Close());
        QFile file(first.kit.SettingsFile());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        settings = file.readAll();
    }

    DockingProgram next(settings);
    ASSERT_TRUE(next.started);
    EXPECT_EQ(next.Docks().SiteOf(next.Window(QStringLiteral("F1"))), DockSiteName::MainTabs);
    EXPECT_EQ(next.Docks().SiteOf(next.Window(QStringLiteral("F3"))), DockSiteName::LiveTabs);
    EXPECT_EQ(next.Docks().SiteOf(next.Window(QStringLiteral("F2"))), DockSiteName::Host);
    EXPECT_EQ(next.Docks().SiteOf(next.Window(QStringLiteral("F4"))), DockSiteName::Host);
    EXPECT_EQ(next.Docks().SiteOf(next.Window(LinearMapWindowName)), DockSiteName::RightPanel);
    ASSERT_TRUE(next.Host());
    EXPECT_TRUE(next.Host()->isVisible());
    EXPECT_TRUE(next.Main().pgMaster->tabBar()->isVisible());
}

TEST(DockingByDragging, ATemplateAppliedAfterHandDockingPutsEachWindowWhereItSays)
{
    DockingProgram program;
    ASSERT_TRUE(program.started);
    TfrmMain& main = program.Main();
    LayoutTemplateSteps& steps = FindLayoutTemplates(main)->Templates().steps;
    const QString file = program.kit.DataFolderPath() + QStringLiteral("corvalo_Mine.ini");
    steps.chooseTemplateToSave = [&](const QString&) { return file; };
    steps.chooseTemplateToLoad = [&](const QString&) { return file; };
    program.ToggleLock();
    QWidget* f1 = program.ShowFloating(QStringLiteral("F1"), SlotA);
    QWidget* f3 = program.ShowFloating(QStringLiteral("F3"), SlotC);
    QWidget* f2 = program.Window(QStringLiteral("F2"));
    ASSERT_TRUE(program.TitleDrag(f1, program.OverResults()));
    main.pgMaster->setCurrentWidget(main.tabDefault);
    ASSERT_TRUE(program.TitleDrag(f3, program.OverLiveSections()));
    ASSERT_FALSE(f2->isVisible());
    program.Item("mnuSaveTemplate")->trigger();
    ASSERT_TRUE(QFileInfo::exists(file));
    ASSERT_FALSE(program.Item("mnuDisableDocking")->isChecked());

    // By hand: F1 and F3 dragged out and closed, F2 docked beside the live sections.
    program.TabDrag(main.pgMaster, f1, SlotA.topLeft());
    program.TabDrag(main.pgMain, f3, SlotC.topLeft());
    ASSERT_TRUE(f1->isWindow() && f3->isWindow());
    f1->close();
    f3->close();
    program.ShowFloating(QStringLiteral("F2"), SlotB);
    ASSERT_TRUE(program.TitleDrag(f2, program.OverLiveSections()));

    program.Item("mnuLoadTemplate")->trigger();
    EXPECT_EQ(program.Docks().SiteOf(f1), DockSiteName::MainTabs);
    EXPECT_EQ(program.Docks().SiteOf(f3), DockSiteName::LiveTabs);
    EXPECT_TRUE(f2->isWindow());
    EXPECT_FALSE(f2->isVisible());
    // A template load locks docking.
    EXPECT_TRUE(program.Item("mnuDisableDocking")->isChecked());
}

namespace {

// The user double-clicks the name of the car in `row` (from 0) of the results grid: its time card
// opens.
void DoubleClickResultsRow(TfrmMain& main, int row)
{
    ResultsGridPart* results = FindResultsGrid(main);
    ASSERT_TRUE(results);
    QTableView& view = results->View();
    const int name = results->Grid().FindTitle(QStringLiteral("Name"));
    ASSERT_GT(name, 0);
    const QRect cell = view.visualRect(view.model()->index(row, name));
    ASSERT_TRUE(cell.isValid());
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(view.viewport(), Qt::LeftButton, {}, cell.center());
    QCoreApplication::processEvents();
}

// What the user sees of the main window's grids and panels.
struct ScreenState
{
    QStringList resultsTitles;
    QList<int> resultsWidths;
    QStringList liveTitles;
    QList<int> liveWidths;
    QList<int> stripWidths;
    QString toGoTitle;
    QString toGoValue;
};

ScreenState ScreenOf(TfrmMain& main)
{
    ScreenState s;
    ResultsGridPart* results = FindResultsGrid(main);
    for (int c = 0; c < results->Grid().ColumnCount(); ++c) {
        s.resultsTitles.append(results->Grid().Title(c));
        s.resultsWidths.append(results->View().isColumnHidden(c) ? 0 : results->View().columnWidth(c));
    }
    LiveSectionsPart* live = FindLiveSections(main);
    for (const ColumnSetting& column : live->Layout().Columns()) {
        s.liveTitles.append(column.Title);
        s.liveWidths.append(std::max(column.Width, 0));
    }
    FastestSplitsPart* strip = FindFastestSplits(main);
    for (int c = 0; c < strip->View().model()->columnCount(); ++c)
        s.stripWidths.append(strip->View().isColumnHidden(c) ? 0 : strip->View().columnWidth(c));
    s.toGoTitle = main.sgdSessionStatus->model()->index(0, 2).data().toString();
    s.toGoValue = main.sgdSessionStatus->model()->index(1, 2).data().toString();
    return s;
}

// The user clicks the tab of `page` on `tabs`.
void ClickTab(QTabWidget* tabs, QWidget* page)
{
    QTabBar* bar = tabs->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(tabs->indexOf(page)).center());
    QCoreApplication::processEvents();
}

// The titles of an analysis window's grid with the width each shows at (0: hidden).
QStringList ShownColumns(QWidget* window)
{
    auto* analysis = dynamic_cast<TAnalysisWindow*>(window);
    if (!analysis)
        return {};
    QStringList shown;
    QTableView& view = analysis->Results().View();
    const QStringList titles = analysis->Results().Grid().Titles();
    for (int c = 0; c < titles.size(); ++c)
        shown.append(titles[c] + QLatin1Char('=') + QString::number(view.isColumnHidden(c) ? 0 : view.columnWidth(c)));
    return shown;
}

// The live sections columns whose title is a section delta ("D" and a section name) that show.
QStringList ShownDeltaColumns(const ScreenState& s, const RaceModel& model)
{
    QStringList shown;
    for (int c = 0; c < s.liveTitles.size(); ++c)
        for (const TSectionData& section : model.TrackModel.Sections)
            if (!section.Name.isEmpty() && s.liveTitles[c] == QLatin1Char('D') + section.Name && s.liveWidths[c] > 0)
                shown.append(s.liveTitles[c]);
    return shown;
}

} // namespace

// File > Exit, "Save Settings" Yes and a new start of the program in the same folder: F1 beside
// "Main", F3 beside the live sections, two time cards in the dock host, "Hide Deltas" with the
// live sections and the headings, and the status panel come back as the user left them.
// With "Reset on NewSession" checked (the new session's track lays the columns out anew) and not.
class ArrangedScreen : public ::testing::TestWithParam<bool>
{
};

TEST_P(ArrangedScreen, ComesBackWholeAfterExitAndANewStartInTheSameFolder)
{
    const std::string race = SectionedRace();
    DockingProgram first;
    ASSERT_TRUE(first.started);
    TfrmMain& before = first.Main();
    QAction* resetOnNewSession = first.Item("mnuResetonNewSession");
    if (resetOnNewSession->isChecked() != GetParam())
        resetOnNewSession->trigger();
    ASSERT_EQ(resetOnNewSession->isChecked(), GetParam());
    first.kit.FeedInChunks(race, 400);
    ASSERT_GE(first.kit.model.CompetitorList.size(), 2);
    first.ToggleLock();
    QWidget* f1 = first.ShowFloating(QStringLiteral("F1"), SlotA);
    QWidget* f3 = first.ShowFloating(QStringLiteral("F3"), SlotC);
    ASSERT_TRUE(f1 && f3);
    ASSERT_TRUE(first.TitleDrag(f1, first.OverResults()));
    before.pgMaster->setCurrentWidget(before.tabDefault);
    ASSERT_TRUE(first.TitleDrag(f3, first.OverLiveSections()));
    before.pgMain->setCurrentWidget(before.tabPQ);
    // Two cars' time cards, the second dropped onto the first.
    DoubleClickResultsRow(before, 0);
    DoubleClickResultsRow(before, 1);
    const QList<AnalysisWindow*> cards = first.kit.registry.Group(WindowGroup::TimeCards);
    ASSERT_EQ(cards.size(), 2);
    auto* card1 = dynamic_cast<QWidget*>(cards[0]);
    auto* card2 = dynamic_cast<QWidget*>(cards[1]);
    ASSERT_TRUE(card1 && card2);
    card1->setGeometry(SlotB);
    card2->setGeometry(SlotD);
    ASSERT_TRUE(first.TitleDrag(card2, CentreOf(card1)));
    ASSERT_TRUE(first.Host()->isVisible());
    ASSERT_EQ(first.Host()->pgPageControl->count(), 2);
    const QString card1Name = card1->objectName();
    const QString card2Name = card2->objectName();
    // "Hide Deltas" checked.
    QAction* hideDeltas = first.Item("mnuHideDeltas");
    if (!hideDeltas->isChecked())
        hideDeltas->trigger();
    ASSERT_TRUE(hideDeltas->isChecked());
    before.triggerUpdateDisplays();
    const QString f1Tab = before.pgMaster->tabText(before.pgMaster->indexOf(f1));
    ClickTab(before.pgMaster, f1);
    const QStringList f1Columns = ShownColumns(f1);
    ClickTab(before.pgMaster, before.tabDefault);
    const ScreenState left = ScreenOf(before);
    EXPECT_EQ(ShownDeltaColumns(left, first.kit.model), QStringList());
    first.kit.dialogs.answers = {DialogButton::Yes, DialogButton::Yes};
    ASSERT_TRUE(first.kit.Close());
    first.kit.End();

    DockingProgram next({}, first.kit.program);
    ASSERT_TRUE(next.started);
    TfrmMain& after = next.Main();
    next.kit.FeedInChunks(race, 400);
    after.triggerUpdateDisplays();

    // F1 is a page beside "Main" with its own caption and columns; "Main" shows, F1 under it.
    QWidget* nextF1 = next.Window(QStringLiteral("F1"));
    EXPECT_EQ(next.Docks().SiteOf(nextF1), DockSiteName::MainTabs);
    EXPECT_EQ(after.pgMaster->currentWidget(), after.tabDefault);
    EXPECT_FALSE(nextF1->isVisible());
    EXPECT_EQ(after.pgMaster->tabText(after.pgMaster->indexOf(nextF1)), f1Tab);
    EXPECT_EQ(after.pgMaster->tabText(after.pgMaster->indexOf(nextF1)), nextF1->windowTitle());
    EXPECT_EQ(next.Docks().SiteOf(next.Window(QStringLiteral("F3"))), DockSiteName::LiveTabs);

    // The dock host with both cards.
    ASSERT_TRUE(next.Host());
    EXPECT_TRUE(next.Host()->isVisible());
    QStringList hostPages;
    for (int i = 0; i < next.Host()->pgPageControl->count(); ++i)
        hostPages.append(next.Host()->pgPageControl->widget(i)->objectName());
    EXPECT_EQ(hostPages, (QStringList{card1Name, card2Name}));

    // The grids and the status panel as they were.
    const ScreenState back = ScreenOf(after);
    EXPECT_EQ(ShownDeltaColumns(back, next.kit.model), QStringList());
    EXPECT_TRUE(next.Item("mnuHideDeltas")->isChecked());
    EXPECT_EQ(next.Item("mnuResetonNewSession")->isChecked(), GetParam());
    EXPECT_EQ(back.liveTitles, left.liveTitles);
    EXPECT_EQ(back.liveWidths, left.liveWidths);
    EXPECT_EQ(back.stripWidths, left.stripWidths);
    EXPECT_EQ(back.resultsTitles, left.resultsTitles);
    EXPECT_EQ(back.resultsWidths, left.resultsWidths);
    EXPECT_EQ(back.toGoTitle, left.toGoTitle);
    EXPECT_EQ(back.toGoValue, left.toGoValue);
    // F1's tab brought forward: its columns as they were.
    ClickTab(after.pgMaster, nextF1);
    EXPECT_TRUE(nextF1->isVisible());
    EXPECT_EQ(ShownColumns(nextF1), f1Columns);

    // Every heading whole.
    ResultsGridPart* results = FindResultsGrid(after);
    const QFontMetrics metrics(results->View().horizontalHeader()->font());
    for (int c = 0; c < back.resultsTitles.size(); ++c) {
        if (back.resultsWidths[c] > 0) {
            EXPECT_GE(back.resultsWidths[c], metrics.horizontalAdvance(back.resultsTitles[c]))
                << back.resultsTitles[c].toStdString();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(DockingByDragging, ArrangedScreen, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "ResetOnNewSession" : "KeptOnNewSession");
                         });
