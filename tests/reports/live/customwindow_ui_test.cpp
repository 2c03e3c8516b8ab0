/*
 * Exercises the custom clock window inside a started program, and standalone where only its
 * services matter. Time is driven either by a manual tick clock, which steps the window's own
 * timer, or by calling its display tick directly. The tests follow the session from the live copy
 * through the view into the label, then the link that ties the window's visibility and position to
 * the track map, the fitting of the font, and the limits put on stored placement. Window factories
 * are shared by the whole process, so each program kit has to clear them when it ends.
 */
#include <gtest/gtest.h>

#include "app/alertwindow.h"
#include "app/mainwindow.h"
#include "app/programkit.h"
#include "app/programwiring.h"
#include "app/windowmanagement.h"
#include "app/windowset.h"
#include "model/racemodel.h"
#include "reports/live/core/customclocksetup.h"
#include "reports/live/customwindow.h"
#include "reports/live/livewindows.h"
#include "shared/platform/svatimer.h"
#include "support/manualtickclock.h"
#include "trackmap/trackmapwindow.h"

#include <QAction>
#include <QLabel>
#include <QScreen>

#include <chrono>

namespace {

using namespace std::chrono_literals;

// The program started with its window management and the live windows.
struct CustomKit : ProgramKit
{
    CustomKit()
    {
        // The result is kept in a flag because a fatal gtest assertion cannot be used in a
        // constructor; each test asserts it before touching kit.main.
        started = Start([this](TfrmMain& m) {
            RegisterAlertWindow(m);
            InstallWindowManagement(m, *windows);
            InstallLiveWindows(m);
        });
    }
    // The factories are registered statically and would outlive this kit. They are cleared here,
    // before the base class takes the program down, so that the next test starts with none.
    ~CustomKit() { WindowSet::ClearFactories(); }
    bool started = false;
};

// The whole program, offline: the main track map is among its windows.
struct WholeProgramKit : ProgramKit
{
    WholeProgramKit() : ProgramKit{QStringList{QStringLiteral("-offline")}}
    {
        started = Start([this](TfrmMain& main) { InstallProgramSteps(main, *windows); });
    }
    ~WholeProgramKit() { WindowSet::ClearFactories(); }
    bool started = false;
};

// Steps the window's timer by one period and waits until the tick has shown `text`.
bool TickUntil(ManualTickClock& clock, TfrmCustomWindow& window, const QString& text)
{
    clock.Advance(100ms);
    return ProcessEventsUntil([&] { return window.labClock->text() == text; });
}

} // namespace

TEST(CustomWindow, AddCustomPopupMakesAClockThatShowsTheCheckedKindEveryTick)
{
    CustomKit kit;
    ASSERT_TRUE(kit.started);
    kit.main->Item(QStringLiteral("mnuAddCustom"))->trigger();
    // value(0) gives a null pointer when the group is empty, and the cast then gives null too, so
    // the assertion below catches a window that was never made as well as one of another class.
    auto* window = dynamic_cast<TfrmCustomWindow*>(kit.registry.Group(WindowGroup::CustomWindows).value(0));
    ASSERT_TRUE(window);
    EXPECT_EQ(window->objectName(), QStringLiteral("frmCustomWindow_0"));
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Clock"));
    EXPECT_EQ(window->ClockType(), ClockKind::TimeOfDay);
    EXPECT_TRUE(window->Timer().Enabled());
    EXPECT_EQ(window->Timer().Interval(), 100u);

    // The main window's display tick rests: its status panel writes the shown session back into
    // the live one, which would hide what the clock writes.
    kit.main->tmrDisplay.stop();
    auto clock = std::make_shared<ManualTickClock>();
    window->UseTickClock(clock);
    // The clock reads the view, so a change to the live session shows only after PointViews. The
    // half second is dropped from the shown text.
    kit.model.CurrentSession.TimeOfDayText = QStringLiteral("10:11:12.5");
    PointViews(kit.model);
    // The timer has to have armed its deadline before the clock is moved on. Deadlines count from
    // the start of the manual clock, so after one step of 100 ms the next one is at 200 ms.
    ASSERT_TRUE(clock->AwaitDeadline(100ms));
    ASSERT_TRUE(TickUntil(*clock, *window, QStringLiteral("10:11:12")));
    EXPECT_TRUE(window->windowTitle().startsWith(QStringLiteral("Time Of Day: (StartTime:")));

    // The timer runs again after each tick; a kind that writes the session writes the display copy.
    ASSERT_TRUE(clock->AwaitDeadline(200ms));
    window->Item(QStringLiteral("mnuLapsToGo"))->trigger();
    EXPECT_EQ(window->ClockType(), ClockKind::LapsToGo);
    // The live session (the display tick copies it into the view).
    kit.model.CurrentSession.RunType = QStringLiteral("R");
    // The clock shows this count as 0L and writes the 0 into ViewSession only. CurrentSession must
    // keep 70000, or a mere display would change the live data.
    kit.model.CurrentSession.LapsToGo = 70000;
    PointViews(kit.model);
    ASSERT_TRUE(TickUntil(*clock, *window, QStringLiteral("0L")));
    EXPECT_EQ(kit.model.ViewSession.LapsToGo, 0);
    EXPECT_EQ(kit.model.CurrentSession.LapsToGo, 70000);

    window->hide();
    EXPECT_FALSE(window->Timer().Enabled());
    window->show();
    EXPECT_TRUE(window->Timer().Enabled());
}

TEST(CustomWindow, LinkedToTheTrackMapItShowsOnlyWithTheMap)
{
    CustomKit kit;
    ASSERT_TRUE(kit.started);
    bool mapShown = false;
    CustomWindowServices services;
    services.Model = &kit.model;
    // Captured by reference, so that changing mapShown below acts on the next tick.
    services.trackMapShown = [&] { return mapShown; };
    StartupWindowEntry entry;
    entry.ClassName = QStringLiteral("TfrmCustomWindow");
    entry.ObjectName = QStringLiteral("frmCustomWindow_0");
    auto clock = std::make_shared<ManualTickClock>();
    // The manual clock goes in through the constructor, so the timer runs on it from the first
    // period.
    TfrmCustomWindow window(entry, AnalysisFrameServices(), services, nullptr, clock);
    window.show();
    window.SetChecked(QStringLiteral("mnuLinktoTrackMap"), true);
    ASSERT_TRUE(clock->AwaitDeadline(100ms));
    clock->Advance(100ms);
    ASSERT_TRUE(ProcessEventsUntil([&] { return !window.isVisible(); }));
    // Hidden by the link it keeps ticking, and comes back with the map.
    ASSERT_TRUE(clock->AwaitDeadline(200ms));
    mapShown = true;
    clock->Advance(100ms);
    ASSERT_TRUE(ProcessEventsUntil([&] { return window.isVisible(); }));
}

TEST(CustomWindow, ALinkedWindowFollowsTheProgramsMainTrackMap)
{
    WholeProgramKit kit;
    ASSERT_TRUE(kit.started);
    TfrmCarTracker* map = PrimaryTrackMap(*kit.main);
    ASSERT_NE(map, nullptr);
    kit.main->Item(QStringLiteral("mnuAddCustom"))->trigger();
    auto* window = dynamic_cast<TfrmCustomWindow*>(kit.registry.Group(WindowGroup::CustomWindows).value(0));
    ASSERT_TRUE(window);
    window->SetChecked(QStringLiteral("mnuLinktoTrackMap"), true);
    // Both directions are covered: the last false shows that a window brought back by the link can
    // be hidden by it again. The tick is called directly, so no waiting is needed.
    for (const bool shown : {false, true, false}) {
        map->setVisible(shown);
        window->tmrDisplayTimer();
        EXPECT_EQ(window->isVisible(), shown);
    }
}

// A linked window keeps its offset to the main map when the floating map is moved, and when the map
// goes into the main window ("Dock") and out again.
TEST(CustomWindow, ALinkedWindowFollowsTheMapWhenItMovesDocksAndFloats)
{
    WholeProgramKit kit;
    ASSERT_TRUE(kit.started);
    TfrmCarTracker* map = PrimaryTrackMap(*kit.main);
    ASSERT_NE(map, nullptr);
    map->show();
    // The map must be floating here, since move() on a child widget would be relative to its
    // parent and not to the screen.
    ASSERT_TRUE(map->isWindow());
    map->move(100, 100);
    ASSERT_TRUE(ProcessEventsUntil([&] { return map->pos() == QPoint(100, 100); }));
    kit.main->Item(QStringLiteral("mnuAddCustom"))->trigger();
    auto* window = dynamic_cast<TfrmCustomWindow*>(kit.registry.Group(WindowGroup::CustomWindows).value(0));
    ASSERT_TRUE(window);
    window->move(400, 300);
    // The link takes its offset from the current positions, so the move has to have arrived before
    // the item is clicked.
    ASSERT_TRUE(ProcessEventsUntil([&] { return window->pos() == QPoint(400, 300); }));
    window->Item(QString::fromLatin1(kLinkToTrackMapItem))->trigger();
    ASSERT_TRUE(window->Checked(QString::fromLatin1(kLinkToTrackMapItem)));
    const QPoint offset(window->RelativeX, window->RelativeY);
    // Measures from the map's image rather than from its window, since docking hides that window
    // while the image still has a place on the screen. The sign is image minus clock, the same as
    // in RelativeX and RelativeY.
    const auto keepsOffset = [&] {
        return ProcessEventsUntil(
            [&] { return map->imgTrack()->mapToGlobal(QPoint(0, 0)) - window->mapToGlobal(QPoint(0, 0)) == offset; });
    };

    // The map moves by (50, 30), so the clock goes from (400, 300) to (450, 330).
    map->move(150, 130);
    EXPECT_TRUE(keepsOffset());
    EXPECT_EQ(window->pos(), QPoint(450, 330));

    // Into the main window's map panel and back out.
    QAction* dock = map->MenuItem(QStringLiteral("mnuDockMap"));
    ASSERT_NE(dock, nullptr);
    dock->trigger();
    ASSERT_FALSE(map->isVisible());
    EXPECT_TRUE(keepsOffset());
    dock->trigger();
    ASSERT_TRUE(map->isVisible());
    EXPECT_TRUE(keepsOffset());
}

TEST(CustomWindow, TheLabelFontFollowsTheWindowSize)
{
    CustomKit kit;
    ASSERT_TRUE(kit.started);
    CustomWindowServices services;
    services.Model = &kit.model;
    StartupWindowEntry entry;
    entry.ClassName = QStringLiteral("TfrmCustomWindow");
    entry.ObjectName = QStringLiteral("frmCustomWindow_0");
    TfrmCustomWindow window(entry, AnalysisFrameServices(), services, nullptr);
    window.resize(300, 80);
    window.show();
    // The font is fitted in the display tick, so each resize needs a tick before the label is
    // measured.
    window.tmrDisplayTimer();
    const int small = window.labClock->font().pointSize();
    EXPECT_EQ(window.LastFittedHeight, window.labClock->height());
    window.resize(900, 300);
    window.tmrDisplayTimer();
    EXPECT_GT(window.labClock->font().pointSize(), small);
    // The larger font may grow with the height only as far as the text still fits the width.
    EXPECT_LE(window.labClock->fontMetrics().horizontalAdvance(window.labClock->text()), window.labClock->width());
}

TEST(CustomWindow, PlacementAndTransparencyFromTheSettingsAreKeptWhereTheWindowCanBeSeen)
{
    // A plain ProgramKit, because CustomKit starts the program in its constructor and these
    // settings are to be in place before that.
    ProgramKit kit;
    const QString clock = QStringLiteral("Clock");
    // The extremes of a 32-bit integer: Left plus Width would overflow in int arithmetic, so the
    // values have to be limited before they are added.
    kit.WriteSettings(clock, QStringLiteral("Left"), QStringLiteral("2147483647"));
    kit.WriteSettings(clock, QStringLiteral("Top"), QStringLiteral("-2147483648"));
    kit.WriteSettings(clock, QStringLiteral("Width"), QStringLiteral("2147483647"));
    kit.WriteSettings(clock, QStringLiteral("Height"), QStringLiteral("-40"));
    kit.WriteSettings(clock, QStringLiteral("AlphaValue"), QStringLiteral("0"));
    ASSERT_TRUE(kit.Start([&kit](TfrmMain& m) {
        RegisterAlertWindow(m);
        InstallWindowManagement(m, *kit.windows);
        InstallLiveWindows(m);
    }));
    // A local guard instead of a kit destructor: it also runs when an assertion below returns
    // early, and before kit is destroyed.
    const struct FactoryReset
    {
        ~FactoryReset() { WindowSet::ClearFactories(); }
    } reset;
    kit.main->Item(QStringLiteral("mnuAddCustom"))->trigger();
    auto* window = dynamic_cast<TfrmCustomWindow*>(kit.registry.Group(WindowGroup::CustomWindows).value(0));
    ASSERT_TRUE(window);
    const QRect desktop = window->screen()->availableVirtualGeometry();
    EXPECT_TRUE(desktop.intersects(window->geometry()));
    EXPECT_LE(window->width(), desktop.width());
    EXPECT_GE(window->height(), MinClockWindowSide);
    EXPECT_LE(window->height(), desktop.height());
    // The stored 0 would make the window fully transparent, so it is raised to the minimum.
    EXPECT_EQ(window->AlphaValue(), MinClockAlpha);
    EXPECT_GT(window->windowOpacity(), 0.0);
}
