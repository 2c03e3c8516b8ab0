/*
 * Checks two messages that carry readings for a car: $Y, which sets the intermediate rank, and $B,
 * which fills the biometric values. Both look the car up by number and must not add one. They
 * differ on bad input: $Y stores its rank only when all four numbers can be read, while $B keeps
 * the readings before the first bad one. SetUp makes car 7 and gives it start values that reveal a
 * field left unwritten.
 */
#include <gtest/gtest.h>

#include "feed/feedresult.h"
#include "model/competitorregistry.h"
#include "support/elementat.h"
#include "support/feedsession.h"
#include "support/scopeddatafolder.h"

#include <array>
#include <string>

namespace {

class CarReadingsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Puts car 7 at index 0, which car() relies on. None of the messages below sends 9 as a
        // rank or -1 as a reading, so finding these values means nothing was stored.
        FindCompetitor(feed.Model, QStringLiteral("7"), true);
        car().IntermediateRank = 9;
        car().Telemetry.BiometricValues.fill(-1.0);
    }

    TCompetitorInfo& car() { return ElementAt(feed.Model.CompetitorList, 0); }

    // Declared before feed, so it is built first and destroyed last.
    ScopedDataFolder data;
    FeedSession feed{false};
};

struct RankCase
{
    const char* Numbers; // fields 5 to 8
    int32_t Expected;
};

class IntermediateRankTable : public CarReadingsTest, public ::testing::WithParamInterface<RankCase>
{
};

TEST_P(IntermediateRankTable, IsSetOnlyWhenAllFourNumbersRead)
{
    EXPECT_EQ(feed.Feed(std::string("$Y|||R24|7|") + GetParam().Numbers), FeedResult::None);
    EXPECT_EQ(car().IntermediateRank, GetParam().Expected);
}

// The numbers are hexadecimal: 1A gives 26. The 9 rows have a missing, empty or unreadable number,
// in the first place or a later one.
INSTANTIATE_TEST_SUITE_P(Feed, IntermediateRankTable,
                         ::testing::Values(RankCase{"3|0|0|0", 3}, RankCase{"1A|1|2|3", 26}, RankCase{"3|0|0|", 9},
                                           RankCase{"3|0|0", 9}, RankCase{"x|0|0|0", 9}, RankCase{"3|0|g|0", 9},
                                           RankCase{"|0|0|0", 9}));

TEST_F(CarReadingsTest, IntermediateRankOfAnUnknownCarCreatesNone)
{
    EXPECT_EQ(feed.Feed("$Y|||R24|99|3|0|0|0"), FeedResult::None);
    EXPECT_EQ(feed.Model.CompetitorList.size(), 1);
    EXPECT_EQ(car().IntermediateRank, 9);
}

TEST_F(CarReadingsTest, IntermediateRankIsDecodedDuringAReplayJump)
{
    feed.Model.JumpInProgress = true;
    feed.Feed("$Y|||R24|7|4|0|0|0");
    EXPECT_EQ(car().IntermediateRank, 4);
}

struct BiometricCase
{
    const char* Fields; // fields 2 to 9
    std::array<double, 7> Expected;
};

class BiometricTable : public CarReadingsTest, public ::testing::WithParamInterface<BiometricCase>
{
};

TEST_P(BiometricTable, StoresTheReadingsUpToTheFirstBadOne)
{
    EXPECT_EQ(feed.Feed(std::string("$B| 7 |") + GetParam().Fields), FeedResult::None);
    EXPECT_EQ(car().Telemetry.BiometricValues, GetParam().Expected);
}

// In the second row the third reading is bad, so 72.5 and 18 are stored and five values stay at
// -1. An empty field 2 stops the message before the first reading.
INSTANTIATE_TEST_SUITE_P(Feed, BiometricTable,
                         ::testing::Values(BiometricCase{"x|72.5|18|0.5|36.6|5|6|7", {72.5, 18, 0.5, 36.6, 5, 6, 7}},
                                           BiometricCase{"x|72.5|18|a|36.6|5|6|7", {72.5, 18, -1, -1, -1, -1, -1}},
                                           BiometricCase{"x|72|a|1|36.6|5|6|7", {72, -1, -1, -1, -1, -1, -1}},
                                           BiometricCase{"x|72|18|1|36.6|5|6", {72, 18, 1, 36.6, 5, 6, -1}},
                                           BiometricCase{"|72.5|18|0.5|36.6|5|6|7", {-1, -1, -1, -1, -1, -1, -1}},
                                           BiometricCase{"x||18|0.5|36.6|5|6|7", {-1, -1, -1, -1, -1, -1, -1}}));

TEST_F(CarReadingsTest, BiometricsOfAnUnknownCarCreateNone)
{
    EXPECT_EQ(feed.Feed("$B|99|x|72|18|1|36.6|5|6|7"), FeedResult::None);
    ASSERT_EQ(feed.Model.CompetitorList.size(), 1);
    EXPECT_EQ(car().Telemetry.BiometricValues[0], -1);
}

} // namespace
