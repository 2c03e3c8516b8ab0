/*
 * Checks which windows RefreshDispatchers calls, and in what order, for laps, best laps, best
 * sections, crossings and selection changes. Each test builds a rig with a small race model and a
 * registry of counting windows that write their names to one shared list when refreshed. The test
 * then hides windows, lets them decline an event or makes them throw, runs a dispatcher and
 * compares the list. Where one test runs several dispatchers, it clears the list between them to
 * keep their calls apart.
 */
#include <gtest/gtest.h>

#include "app/core/refreshdispatchers.h"
#include "dispatchstubs.h"
#include "model/racemodel.h"
#include "support/modelbuilder.h"

#include <memory>

namespace {

// Every window the dispatchers know, registered under its key, visible, recording the call order.
struct DispatchRig
{
    RaceModel model;
    WindowRegistry windows;
    QStringList calls;
    std::map<QString, std::unique_ptr<CountingWindow>> named;
    std::unique_ptr<CountingWindow> graph1, graph2, map1;
    // Holds references to the model and the registry, so both have to be declared before it.
    RefreshDispatchers dispatchers{model, windows};
    QStringList captions;

    DispatchRig()
    {
        for (const QString& key :
             {DispatchKey::LapChartGraph, WindowKey::LapChart, WindowKey::GraphAnalysis, DispatchKey::F3,
              DispatchKey::DriverPerformance, DispatchKey::DriveTimesReport, WindowKey::BestLapMap,
              WindowKey::PrimaryMap, DispatchKey::F4, WindowKey::BestSplitsMap, WindowKey::BestRollingLapMap,
              DispatchKey::F1, DispatchKey::F2, DispatchKey::LineChart, WindowKey::RunningOrder, DispatchKey::LinearMap,
              DispatchKey::TimeLineAudit}) {
            named[key] = std::make_unique<CountingWindow>(key, &calls);
            // The registry gets a bare pointer; the window stays owned by the map, which lives as
            // long as the rig.
            windows.Register(key, named[key].get());
        }
        graph1 = std::make_unique<CountingWindow>("Graph1", &calls);
        graph2 = std::make_unique<CountingWindow>("Graph2", &calls);
        map1 = std::make_unique<CountingWindow>("Map1", &calls);
        // An empty entry placed ahead of the real graphs: a dispatcher has to step over it and
        // still reach Graph1 and Graph2.
        windows.AddToGroup(WindowGroup::GraphWindows, nullptr);
        windows.AddToGroup(WindowGroup::GraphWindows, graph1.get());
        windows.AddToGroup(WindowGroup::GraphWindows, graph2.get());
        windows.AddToGroup(WindowGroup::MapWindows, map1.get());
        dispatchers.hooks.caption = [this](const QString& text) { captions.append(text); };
        ModelBuildParams params;
        params.cars = 6;
        params.laps = 5;
        BuildRaceModel(model, params);
    }
    // Looks up with at(), so a key that was not registered throws instead of adding an empty
    // window to the map.
    CountingWindow& operator[](const QString& key) { return *named.at(key); }
};

} // namespace

TEST(RefreshDispatchers, LapDispatcherCallsVisibleWindowsInOrderAndTheLapChartOnlyInRaces)
{
    struct Case
    {
        const char* runType;
        QStringList expected;
    };
    const QList<Case> cases = {
        {"P", {"frmGraphAnalysis", "Graph1", "Graph2", "F3", "frmDriverPerformance", "frmDriveTimesReport"}},
        {"R",
         {"frmLapChartGraph", "frmLapChart", "frmGraphAnalysis", "Graph1", "Graph2", "F3", "frmDriverPerformance",
          "frmDriveTimesReport"}},
    };
    for (const Case& c : cases) {
        DispatchRig rig;
        rig.model.CurrentSession.RunType = c.runType;
        rig.model.Changes.LapDataChanged = true;
        // Emptied first, so that entries found after the call can only have been computed by the
        // dispatcher.
        rig.model.LapChartOrders.clear();
        rig.dispatchers.RefreshLapPopups();
        EXPECT_EQ(rig.calls, c.expected) << c.runType;
        EXPECT_FALSE(rig.model.Changes.LapDataChanged);
        // The lap chart is brought up to date in a race only.
        EXPECT_EQ(rig.model.LapChartOrders.isEmpty(), QString(c.runType) != "R") << c.runType;
    }
}

TEST(RefreshDispatchers, HiddenWindowsAndDeclinedEventsAreNotRefreshed)
{
    DispatchRig rig;
    rig.model.CurrentSession.RunType = "R";
    rig[DispatchKey::F3].declined = {RefreshEvent::Laps}; // manual update
    rig[WindowKey::LapChart].visible = false;
    rig.graph2->visible = false;
    rig.dispatchers.RefreshLapPopups();
    // Three of the eight windows called in a race are missing: the hidden lap chart, the hidden
    // second graph, and F3, which is visible but declines lap events.
    EXPECT_EQ(rig.calls, (QStringList{"frmLapChartGraph", "frmGraphAnalysis", "Graph1", "frmDriverPerformance",
                                      "frmDriveTimesReport"}));
}

TEST(RefreshDispatchers, BestLapAndBestSectionDispatchersCallTheirWindows)
{
    DispatchRig rig;
    rig.model.Changes.BestLapChanged = rig.model.Changes.BestSectionsChanged = true;
    // The primary map is refreshed while it exists, even hidden; the best-lap map only while shown.
    rig[WindowKey::PrimaryMap].visible = false;
    rig.dispatchers.RefreshBestLapPopups();
    EXPECT_EQ(rig.calls, (QStringList{"BestLapMap", "frmCarTracker", "F4"}));
    EXPECT_FALSE(rig.model.Changes.BestLapChanged);

    rig.calls.clear();
    rig[WindowKey::BestSplitsMap].visible = false;
    rig.dispatchers.RefreshSectionPopups();
    // The primary map is still hidden from the step above and is called again, while the hidden
    // best-splits map is left out. Map1 comes from the map window group.
    EXPECT_EQ(rig.calls, (QStringList{"BestRollingLapMap", "frmCarTracker", "Map1", "F1", "F2"}));
    EXPECT_FALSE(rig.model.Changes.BestSectionsChanged);
}

TEST(RefreshDispatchers, CrossingDispatcherRefreshesTheHiddenLineChartAndFindsTheSafetyCar)
{
    DispatchRig rig;
    rig.dispatchers.hooks.updateLineChart = [] { return true; };
    rig[DispatchKey::LineChart].visible = false;
    rig.graph1->declined = {RefreshEvent::Crossings}; // not comparing the current lap
    TCompetitorInfo& safety = rig.model.CompetitorList[4];
    safety.ClassName = "Safety";
    safety.Telemetry.LastLine = "L1";
    safety.TrackStatus = "Y";
    ResetOrdering(rig.model.TrackOrder);
    for (int32_t c = 0; c < rig.model.CompetitorList.size(); ++c)
        rig.model.TrackOrder.append(TScoreboard{c, 0});
    // Starts as no car, so the index 4 expected below must have been found by the dispatcher.
    rig.model.CurrentSession.SafetyCarIndex = -1;

    rig.dispatchers.RefreshLivePopups();
    // The hidden line chart is called because the hook allows it, and Graph1 is missing because it
    // declines crossings.
    EXPECT_EQ(rig.calls, (QStringList{"frmLineChart", "frmRunningOrder", "frmLinearMap", "frmGraphAnalysis", "Graph2",
                                      "frmTimeLineAudit"}));
    EXPECT_EQ(rig.model.CurrentSession.SafetyCarIndex, 4);

    // Without "Update LineChart", or on a track without a timing layout, neither the line chart
    // nor the audit follows.
    rig.calls.clear();
    rig.dispatchers.hooks.updateLineChart = [] { return false; };
    rig.dispatchers.RefreshLivePopups();
    EXPECT_FALSE(rig.calls.contains("frmLineChart"));
    rig.calls.clear();
    rig.dispatchers.hooks.updateLineChart = [] { return true; };
    rig.model.TrackModel.TimeLines.clear();
    rig.dispatchers.RefreshLivePopups();
    // The hook allows the line chart again, so its absence here comes from the emptied timing
    // lines alone.
    EXPECT_EQ(rig.calls, (QStringList{"frmRunningOrder", "frmLinearMap", "frmGraphAnalysis", "Graph2"}));
}

TEST(RefreshDispatchers, AFailingWindowIsReportedAndTheOthersStillRun)
{
    DispatchRig rig;
    // One failing window for each of the two dispatchers run below, which report with different
    // captions.
    rig[WindowKey::RunningOrder].throws = true;
    rig[DispatchKey::F3].throws = true;
    rig.dispatchers.RefreshLivePopups();
    rig.dispatchers.RefreshLapPopups();
    EXPECT_EQ(rig.captions, (QStringList{"Error updating field", "Error in RefreshLapPopups"}));
    // The linear map follows the running order in the crossing calls, and the drive times report
    // follows F3 in the lap calls. One refresh each shows that the exception did not end the
    // round.
    EXPECT_EQ(rig[DispatchKey::LinearMap].Count(RefreshEvent::Crossings), 1);
    EXPECT_EQ(rig[DispatchKey::DriveTimesReport].Count(RefreshEvent::Laps), 1);
}

TEST(RefreshDispatchers, RefreshAllRunsTheFourDispatchers)
{
    DispatchRig rig;
    // The lap chart counted below is refreshed in a race only.
    rig.model.CurrentSession.RunType = "R";
    rig.dispatchers.RefreshAll();
    // One window stands for each dispatcher: laps, best lap, best sections and crossings.
    EXPECT_EQ(rig[WindowKey::LapChart].Count(RefreshEvent::Laps), 1);
    EXPECT_EQ(rig[DispatchKey::F4].Count(RefreshEvent::BestLap), 1);
    EXPECT_EQ(rig[DispatchKey::F1].Count(RefreshEvent::BestSections), 1);
    EXPECT_EQ(rig[DispatchKey::LinearMap].Count(RefreshEvent::Crossings), 1);
    // The primary map belongs to both the best-lap and the best-section dispatcher, hence two
    // refreshes.
    EXPECT_EQ(rig[WindowKey::PrimaryMap].Total(), 2);
}

TEST(RefreshDispatchers, SelectionChangeRebuildsTheVisibleWindowsThatListSelectedCars)
{
    DispatchRig rig;
    rig[DispatchKey::F2].visible = false;
    rig.dispatchers.RefreshSelectionPopups();
    EXPECT_EQ(rig.calls,
              QStringList({"frmGraphAnalysis", "frmDriveTimesReport", "Graph1", "Graph2", "F1", "F3", "F4"}));
    // The windows receive a rebuild event here, not the best-section event that F1 gets from its
    // own dispatcher.
    EXPECT_EQ(rig[DispatchKey::F1].Count(RefreshEvent::Rebuild), 1);
    rig.calls.clear();
    rig.dispatchers.RefreshDriveTimes();
    EXPECT_EQ(rig.calls, QStringList({"frmDriveTimesReport"}));
}
