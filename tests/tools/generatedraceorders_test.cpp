#include "racefeedgen/racefeedgenerator.h"
#include "replaystat/feedreplayer.h"

#include "model/rankorders.h"
#include "model/trackorder.h"

#include "support/feedtext.h"

#include <gtest/gtest.h>

#include <string>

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
    const std::string feed = GenerateRaceFeedText(settings);

    ReplayOptions options;
    options.databaseLogging = false;
    FeedReplayer replayer(options);
    RaceModel& model = replayer.Model();
    int checked = 0;
    for (const std::string_view line : FeedTextLines(feed)) {
        replayer.Feed(line);
        if (!line.starts_with("$L") || checked > 20000)
            continue;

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
        ASSERT_EQ(model.TrackOrder, track) << checked;
        ASSERT_EQ(model.LeaderTrackOrder, leader) << checked;
        ASSERT_EQ(model.LiveProjectedOrder, projected) << checked;
        ASSERT_TRUE(model.CompetitorList == cars) << checked;
        ++checked;
    }
    replayer.Finish();
    EXPECT_EQ(replayer.Counts().failed, 0u);
    EXPECT_GT(checked, 5000);
}
