/*
 * Checks a registry that refers to windows by name and by position in a group. The tests own the
 * windows, on the stack or through a unique_ptr, and the registry only points at them. Either side
 * may therefore go first: a destroyed window must disappear from the registry, and a destroyed
 * registry must leave its windows usable.
 */
#include <gtest/gtest.h>

#include "app/core/windowregistry.h"
#include "settingstestsupport.h"

#include <memory>

TEST(WindowRegistry, KeepsTheOrderInWhichWindowsWereFirstRegistered)
{
    WindowRegistry windows;
    StubWindow lineChart(QStringLiteral("frmLineChart")), flagTimes(QStringLiteral("frmFlagTimes"));
    StubWindow otherLineChart(QStringLiteral("frmLineChart"));
    windows.Register(QStringLiteral("frmLineChart"), &lineChart);
    windows.Register(QStringLiteral("frmFlagTimes"), &flagTimes);
    // A second window under a known name replaces the pointer but keeps the name's original place.
    windows.Register(QStringLiteral("frmLineChart"), &otherLineChart);
    EXPECT_EQ(windows.Names(), (QStringList{QStringLiteral("frmLineChart"), QStringLiteral("frmFlagTimes")}));
    EXPECT_EQ(windows.Find(QStringLiteral("frmLineChart")), &otherLineChart);
    EXPECT_EQ(windows.Find(QStringLiteral("F1")), nullptr);

    windows.Unregister(QStringLiteral("frmLineChart"));
    EXPECT_EQ(windows.Names(), QStringList{QStringLiteral("frmFlagTimes")});
    EXPECT_EQ(windows.Find(QStringLiteral("frmLineChart")), nullptr);
}

TEST(WindowRegistry, ADestroyedWindowLeavesItsEntries)
{
    WindowRegistry windows;
    auto map = std::make_unique<StubWindow>(QStringLiteral("TrackMap"));
    StubWindow timing(QStringLiteral("F7_1"));
    windows.Register(WindowKey::PrimaryMap, map.get());
    // Setting index 2 in an empty group grows it to three entries, with null at 0 and 1.
    windows.SetGroupEntry(WindowGroup::MapWindows, 2, map.get());
    windows.AddToGroup(WindowGroup::TimingWindows, &timing);
    EXPECT_EQ(windows.Group(WindowGroup::MapWindows).size(), 3);

    map.reset();
    EXPECT_EQ(windows.Find(WindowKey::PrimaryMap), nullptr);
    EXPECT_TRUE(windows.Names().isEmpty());
    // The name is dropped, but the group entry only becomes null, so the group keeps its size and
    // other windows keep their index.
    EXPECT_EQ(windows.Group(WindowGroup::MapWindows), (QList<AnalysisWindow*>{nullptr, nullptr, nullptr}));
    EXPECT_EQ(windows.Group(WindowGroup::TimingWindows), QList<AnalysisWindow*>{&timing});
}

TEST(WindowRegistry, WindowsOutliveARegistryAndMoveBetweenRegistries)
{
    StubWindow graph(QStringLiteral("Graph"));
    {
        WindowRegistry first;
        first.AddToGroup(WindowGroup::GraphWindows, &graph);
        WindowRegistry second;
        second.Register(WindowKey::GraphAnalysis, &graph);
        // Registering the window with the second registry took it out of the first, which keeps a
        // null at its index.
        EXPECT_EQ(first.Group(WindowGroup::GraphWindows), QList<AnalysisWindow*>{nullptr});
        EXPECT_EQ(second.Find(WindowKey::GraphAnalysis), &graph);
    }
    // Both registries are gone; the window's destruction at the end of the test touches neither.
    WindowRegistry third;
    third.AddToGroup(WindowGroup::GraphWindows, &graph);
    third.ClearGroup(WindowGroup::GraphWindows);
    EXPECT_TRUE(third.Group(WindowGroup::GraphWindows).isEmpty());
}

TEST(WindowRegistry, GroupsKeepEmptyEntriesAtTheirIndex)
{
    WindowRegistry windows;
    StubWindow a(QStringLiteral("Clock_0")), b(QStringLiteral("Clock_3"));
    windows.ResizeGroup(WindowGroup::CustomWindows, 2);
    windows.SetGroupEntry(WindowGroup::CustomWindows, 0, &a);
    windows.SetGroupEntry(WindowGroup::CustomWindows, 3, &b);
    EXPECT_EQ(windows.Group(WindowGroup::CustomWindows), (QList<AnalysisWindow*>{&a, nullptr, nullptr, &b}));
    // Shrinking cuts off entries 1 to 3, including the one for b; the window itself lives on.
    windows.ResizeGroup(WindowGroup::CustomWindows, 1);
    EXPECT_EQ(windows.Group(WindowGroup::CustomWindows), QList<AnalysisWindow*>{&a});
    // A group that was never filled reads as empty.
    EXPECT_TRUE(windows.Group(WindowGroup::TimeCards).isEmpty());
}
