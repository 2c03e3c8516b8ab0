#include "model/rankorders.h"
#include "model/trackorder.h"
#include "support/fullorders.h"
#include "support/generatedrace.h"
#include "support/qtgtest.h"

#include <gtest/gtest.h>

#include <string_view>

// The track order and the live projected order are sorted from the orders held before. Along a
// generated race (pit stops, yellows, cars passing), at every line crossing, each is computed
// once from the order held and once from an empty order (the insertion of the cars one by one in
// list order): both give the same orders and ranks.
TEST(GeneratedRaceOrders, SortingFromTheHeldOrderEqualsPlacingCarsOneByOne)
{
    RaceFeedSettings settings;
    settings.cars = 30;
    settings.hours = 0.25;
    settings.seed = 5;
    settings.pitEveryMinutes = 6;
    settings.yellowsPerHour = 6;
    int checked = 0;
    const ReplayCounts counts = ReplayGeneratedRace(settings, [&](RaceModel& model, std::string_view line) {
        if (!line.starts_with("$L") || checked > 20000)
            return true;

        ComputeTrackOrder(model, false);
        ComputeLiveProjectedRank(model);
        const TArrayOfScoreboard track = model.TrackOrder;
        const TArrayOfScoreboard leader = model.LeaderTrackOrder;
        const TArrayOfScoreboard projected = model.LiveProjectedOrder;
        const ArrayOfCompetitors cars = model.CompetitorList;

        model.TrackOrder.clear();
        model.LiveProjectedOrder.clear();
        ComputeTrackOrder(model, false);
        ComputeLiveProjectedRank(model);
        EXPECT_EQ(model.TrackOrder, track) << checked;
        EXPECT_EQ(model.LeaderTrackOrder, leader) << checked;
        EXPECT_EQ(model.LiveProjectedOrder, projected) << checked;
        EXPECT_TRUE(model.CompetitorList == cars) << checked;
        ++checked;
        return !HasFailure();
    });
    if (HasFailure())
        return;
    EXPECT_EQ(counts.failed, 0u);
    EXPECT_GT(checked, 5000);
}

// The two orders keep what they sorted and at the next rebuild move only the cars whose keys
// changed. Along a generated race, after every line crossing, the rebuild from what was kept (by
// the crossing's own rebuilds and the messages since) equals a full rebuild with nothing kept.
TEST(GeneratedRaceOrders, KeptOrdersEqualAFullRebuildAfterEveryCrossing)
{
    RaceFeedSettings settings;
    settings.cars = 24;
    settings.hours = 0.12;
    settings.seed = 11;
    settings.pitEveryMinutes = 5;
    settings.yellowsPerHour = 8;
    int checked = 0;
    const ReplayCounts counts = ReplayGeneratedRace(settings, [&](RaceModel& model, std::string_view line) {
        if (!line.starts_with("$L") || checked > 1500)
            return true;
        ComputeTrackOrder(model, false);
        ComputeLiveProjectedRank(model);
        const RebuiltOrders kept = OrdersOf(model);
        EXPECT_EQ(OrdersDifference(kept, RebuildOrdersInFull(model)), QString()) << "crossing " << checked;
        ++checked;
        return !HasFailure();
    });
    if (HasFailure())
        return;
    EXPECT_EQ(counts.failed, 0u);
    EXPECT_GT(checked, 1000);
}
