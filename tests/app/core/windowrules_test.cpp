/*
 * Checks the decisions behind the program's windows: which slot, settings file and section a
 * window uses, what the windows menu lists, where a window may dock, and what a drag or a toggle
 * does. Most tests pass in plain values and compare the returned value, so the rules are exercised
 * without real windows. The tests that read settings files set up a SettingsFolders first and stop
 * if it is not valid.
 */
#include <gtest/gtest.h>

#include "app/core/windowrules.h"
#include "settingstestsupport.h"

// The result is an index into the visibility list, or its size when no slot is hidden: two visible
// windows give 2, the next free slot, while {true, false, false} gives 1, the first of two hidden
// ones.
TEST(WindowRules, ScoreboardReusesTheFirstHiddenSlotElseAppends)
{
    struct Case
    {
        QList<bool> visible;
        qsizetype slot;
    };
    const Case cases[] = {
        {{}, 0},
        {{true, true}, 2},
        {{false, true}, 0},
        {{true, false, false}, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TimingWindowSlot(c.visible), c.slot) << c.visible.size();
    EXPECT_EQ(TimingWindowName(0), QStringLiteral("F7_0"));
    EXPECT_EQ(TimingWindowSection(12), QStringLiteral("TimingWindow_12"));
}

TEST(WindowRules, TimingWindowReadsTheCheckedTemplateElseTheProgramSettings)
{
    SettingsFolders folders;
    ASSERT_TRUE(folders.IsValid());
    EXPECT_EQ(TimingWindowSettingsFile(QString()), folders.SettingsFile());
    // The file name comes from the menu item's name: "mnu" is dropped and the rest is placed
    // between "corvalo_" and ".ini". An empty name, with no template checked, means the program's
    // settings file.
    EXPECT_EQ(TimingWindowSettingsFile(QStringLiteral("mnuRaceOval")),
              DataFolder + QStringLiteral("corvalo_RaceOval.ini"));
    EXPECT_EQ(TimingWindowSettingsFile(QStringLiteral("mnuQualifyingRoad")),
              DataFolder + QStringLiteral("corvalo_QualifyingRoad.ini"));
}

TEST(WindowRules, CustomWindowReadsItsOwnClockSectionElseTheDefault)
{
    SettingsFolders folders;
    ASSERT_TRUE(folders.IsValid());
    IniFile ini(folders.SettingsFile());
    // A single key is enough for the section Clock_1 to exist. Nothing is written for Clock_0, so
    // window 0 falls back to the shared section "Clock".
    ini.WriteString(QStringLiteral("Clock_1"), QStringLiteral("Top"), QStringLiteral("5"));
    EXPECT_EQ(CustomWindowSection(ini, 1), QStringLiteral("Clock_1"));
    EXPECT_EQ(CustomWindowSection(ini, 0), QStringLiteral("Clock"));
}

TEST(WindowRules, WindowsMenuKeepsOneItemPerFloatingWindow)
{
    const QStringList floating = {QStringLiteral("frmLapChart"), QStringLiteral("F7_0"), QStringLiteral("myfrm")};
    const WindowsMenuChange first = UpdateWindowsList({}, floating);
    EXPECT_TRUE(first.Remove.isEmpty());
    // Only a leading "frm" is cut from the item's text, so "myfrm" stays whole.
    EXPECT_EQ(first.Add, (QStringList{QStringLiteral("LapChart"), QStringLiteral("F7_0"), QStringLiteral("myfrm")}));

    // Opened again: nothing changes; a window that went away loses its item.
    const WindowsMenuChange again = UpdateWindowsList(first.Add, floating);
    EXPECT_TRUE(again.Remove.isEmpty());
    EXPECT_TRUE(again.Add.isEmpty());
    // The first argument is what the menu holds and the second is the complete list of floating
    // windows, so an item whose window is not in that list is removed.
    const WindowsMenuChange closed = UpdateWindowsList(first.Add, {QStringLiteral("F7_0")});
    EXPECT_EQ(closed.Remove, (QStringList{QStringLiteral("LapChart"), QStringLiteral("myfrm")}));
    EXPECT_TRUE(closed.Add.isEmpty());
}

TEST(WindowRules, WindowsMenuItemNamesItsWindowOrNothing)
{
    const QStringList names = {QStringLiteral("F7_0"), QStringLiteral("frmLapChart")};
    // The "&" marks the shortcut letter in a Qt menu text and is not part of the name. Without it,
    // "LapChart" still has to find the window registered with the "frm" prefix.
    EXPECT_EQ(WindowNamedBy(QStringLiteral("&LapChart"), names), QStringLiteral("frmLapChart"));
    EXPECT_EQ(WindowNamedBy(QStringLiteral("F7_0"), names), QStringLiteral("F7_0"));
    EXPECT_TRUE(WindowNamedBy(QStringLiteral("StintReport"), names).isEmpty());
    // Nothing remains once the "&" is gone, and an empty name must not match a window.
    EXPECT_TRUE(WindowNamedBy(QStringLiteral("&"), names).isEmpty());
}

TEST(WindowRules, DockSitesTakeOnlyTheirWindowsAndNothingWhileLocked)
{
    struct Case
    {
        QString site;
        QString window;
        bool locked;
        bool accepted;
    };
    // The right panel and the running order site each take their own window and refuse F1, and a
    // site with an unknown name refuses as well. The last three rows set the lock, which overrules
    // even the right panel's own window.
    const Case cases[] = {
        {DockSiteName::MainTabs, QStringLiteral("frmLapChart"), false, true},
        {DockSiteName::LiveTabs, QStringLiteral("F1"), false, true},
        {DockSiteName::Host, QStringLiteral("F2"), false, true},
        {DockSiteName::RightPanel, LinearMapWindowName, false, true},
        {DockSiteName::RightPanel, QStringLiteral("F1"), false, false},
        {DockSiteName::RunningOrder, RunningOrderWindowName, false, true},
        {DockSiteName::RunningOrder, QStringLiteral("F1"), false, false},
        {QStringLiteral("pnlTop"), QStringLiteral("F1"), false, false},
        {DockSiteName::MainTabs, QStringLiteral("F1"), true, false},
        {DockSiteName::Host, QStringLiteral("F1"), true, false},
        {DockSiteName::RightPanel, LinearMapWindowName, true, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DockSiteAccepts(c.site, c.window, c.locked), c.accepted) << qPrintable(c.site + " " + c.window);
    EXPECT_FALSE(UndockAllowed(true));
    EXPECT_TRUE(UndockAllowed(false));
}

TEST(WindowRules, DockHostHidesWhenItsLastWindowLeaves)
{
    EXPECT_TRUE(DockHostStays(1, true));
    EXPECT_FALSE(DockHostStays(0, false));
    // A count of two does not keep the host when the second argument is false.
    EXPECT_FALSE(DockHostStays(2, false));
    // The tab bar appears only from two tabs on.
    EXPECT_FALSE(MainTabBarShown(1));
    EXPECT_TRUE(MainTabBarShown(2));
}

TEST(WindowRules, OnlyAMoveWithTheButtonHeldOnTheTitleBarIsATitleDrag)
{
    // A window manager's frame: a 24-pixel title bar and 4-pixel borders around the client area.
    const QRect frame(96, 176, 408, 328);
    // The client area starts at y 200 and the frame at y 176, so the title bar covers y 176 to
    // 199. The pointer at y 185 is on it, y 170 is above the frame, and x 600 is past the frame's
    // right edge at 503.
    const QRect client(100, 200, 400, 300);
    struct Case
    {
        QPoint pointer;
        bool held;
        bool drag;
    };
    const Case cases[] = {
        {{300, 185}, true, true},   // on the title bar
        {{300, 185}, false, false}, // moved by the program or the keyboard
        {{300, 300}, true, false},  // held inside the window (a drag in a grid)
        {{97, 300}, true, false},   // on the left border: a resize that moves the window
        {{300, 170}, true, false},  // above the frame
        {{600, 185}, true, false},  // beside it
    };
    for (const Case& c : cases)
        EXPECT_EQ(TitleDragStarts(frame, client, c.pointer, c.held), c.drag) << c.pointer.x() << "," << c.pointer.y();
}

// The number in a step is an index into the list of parents, counted from the nearest one
// outwards. With five parents, the tab pages at 0 and 2 are activated and the form at 4 is shown.
TEST(WindowRules, ShowOrToggleWalksTheParents)
{
    using K = ParentKind;
    using S = ToggleStep;
    // Floating: toggles; minimised and visible: restored only.
    EXPECT_EQ(PlanShowOrToggle(true, false, {}), QList<S>{{S::InvertVisibility}});
    EXPECT_EQ(PlanShowOrToggle(false, false, {}), QList<S>{{S::InvertVisibility}});
    // Restoring comes before the parents are considered: the tab page in the list leads to no
    // activation step.
    EXPECT_EQ(PlanShowOrToggle(true, true, {K::TabPage, K::TabControl}), QList<S>{{S::RestoreMinimised}});
    // A tab of the live sections inside "Main" of the main window: both tabs shown, the form too.
    EXPECT_EQ(PlanShowOrToggle(true, false, {K::TabPage, K::TabControl, K::TabPage, K::TabControl, K::Form}),
              (QList<S>{{S::ActivateTab, 0}, {S::ActivateTab, 2}, {S::ShowForm, 4}}));
    // In a panel: toggles; in an unknown container: floats.
    EXPECT_EQ(PlanShowOrToggle(true, false, {K::Panel, K::Form}), (QList<S>{{S::InvertVisibility, 0}}));
    EXPECT_EQ(PlanShowOrToggle(false, false, {K::Other, K::Form}), (QList<S>{{S::Float, 0}}));
    // A tab page followed by something other than a tab control is not handled as a tab, and the
    // window floats as it does from an unknown container.
    EXPECT_EQ(PlanShowOrToggle(false, false, {K::TabPage, K::Form}), (QList<S>{{S::Float, 0}}));
}

TEST(WindowRules, AnalysisMapsHaveTheirCaptionsAndNames)
{
    const QList<AnalysisMapInfo>& maps = AnalysisMaps();
    // This has to end the test on a wrong size, because the lines below index the entries 0 to 2
    // directly.
    ASSERT_EQ(maps.size(), 3);
    EXPECT_EQ(AnalysisMapCaption(maps[0], QStringLiteral("7"), QStringLiteral("Ana"), QStringLiteral("Berg")),
              QStringLiteral("Best Lap Map - Car #7 Ana Berg"));
    EXPECT_EQ(maps[1].CaptionPrefix, QStringLiteral("Best Splits Map - Car #"));
    EXPECT_EQ(maps[2].CaptionPrefix, QStringLiteral("Best Rolling Lap Map - Car #"));
    EXPECT_EQ((QStringList{maps[0].ObjectName, maps[1].ObjectName, maps[2].ObjectName}),
              (QStringList{QStringLiteral("BestLap"), QStringLiteral("BestSplits"), QStringLiteral("BestRollingLap")}));
    // Each map's display type must be one of those on offer in MapDisplayTypes.
    for (const AnalysisMapInfo& map : maps)
        EXPECT_TRUE(MapDisplayTypes().contains(map.DisplayType)) << qPrintable(map.DisplayType);
}

TEST(WindowRules, OpenAllPopupsLeavesOutCommandsAndWindowsAlreadyOpen)
{
    const OpenWindowCounts none;
    OpenWindowCounts some;
    some.Graphs = some.Maps = some.Custom = some.Timing = 1;
    // These four are refused even when no window is open, so the counts play no part for them.
    for (const char* name : {"mnuUndockAll", "mnuCloseAllPopups", "mnuCompare2Laps", "mnuTimeCard"})
        EXPECT_FALSE(OpenAllPopupsClicks(QString::fromLatin1(name), none)) << name;
    // These depend on the counts: each is clicked while nothing is open and skipped once there is
    // one window of each kind.
    for (const char* name : {"mnuAddGraph", "mnuAddMap", "mnuAddCustom", "mnuScoreboard"}) {
        EXPECT_TRUE(OpenAllPopupsClicks(QString::fromLatin1(name), none)) << name;
        EXPECT_FALSE(OpenAllPopupsClicks(QString::fromLatin1(name), some)) << name;
    }
    // The counts do not hold this item back, so it is clicked although windows of all four counted
    // kinds are open.
    EXPECT_TRUE(OpenAllPopupsClicks(QStringLiteral("mnuFastestSplits"), some));
}

TEST(WindowRules, MainWindowSizeRules)
{
    // The limit is 15 more than the height passed in: 1040 gives 1055.
    EXPECT_EQ(MaximumWindowHeight(1040), 1055);
    EXPECT_EQ(MapWidthToRestore(320, 50), 320);
    // A stored width of 40 is too small and is raised to the minimum. The second argument steps in
    // when no width is stored, and it is held to the same minimum, as the 0 below shows.
    EXPECT_EQ(MapWidthToRestore(40, 300), MinimumMapWidth);
    EXPECT_EQ(MapWidthToRestore(std::nullopt, 250), 250);
    EXPECT_EQ(MapWidthToRestore(std::nullopt, 0), MinimumMapWidth);
}
