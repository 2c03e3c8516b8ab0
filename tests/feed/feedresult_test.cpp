#include "feed/feedresult.h"
#include "model/competitorregistry.h"
#include "support/completedlapline.h"
#include "support/feedsession.h"
#include "support/scopeddatafolder.h"

#include <gtest/gtest.h>

#include <array>

// Completed laps and line crossings of every car index the registry allows are told apart, and
// no other result is taken for either.
TEST(FeedResult, LapsAndCrossingsOfEveryAllowedCarStayApart)
{
    for (const int32_t car : {0, 1, 99, 100, 899, MaxCompetitorCount - 1}) {
        SCOPED_TRACE(car);
        const int32_t lap = FeedResult::LapCompleted(car);
        const int32_t crossing = FeedResult::LineCrossed(car);
        EXPECT_TRUE(FeedResult::IsLapCompleted(lap));
        EXPECT_FALSE(FeedResult::IsLineCrossed(lap));
        EXPECT_EQ(FeedResult::CompetitorOf(lap), car);
        EXPECT_TRUE(FeedResult::IsLineCrossed(crossing));
        EXPECT_FALSE(FeedResult::IsLapCompleted(crossing));
        EXPECT_EQ(FeedResult::CompetitorOf(crossing), car);
    }
    // The values callers compare stay as they are.
    EXPECT_EQ(FeedResult::LapCompleted(0), 100);
    EXPECT_EQ(FeedResult::LineCrossed(0), 1000);
    EXPECT_EQ(FeedResult::LapCompleted(MaxCompetitorCount - 1), 999);
    const std::array<int32_t, 9> others{
        FeedResult::NoMessage,      FeedResult::None,        FeedResult::EntryChanged,
        FeedResult::CarUpdated,     FeedResult::SectionTime, FeedResult::Announcement,
        FeedResult::WeatherChanged, FeedResult::Telemetry,   FeedResult::TimelineLayoutChanged};
    for (const int32_t result : others) {
        SCOPED_TRACE(result);
        EXPECT_FALSE(FeedResult::IsLapCompleted(result));
        EXPECT_FALSE(FeedResult::IsLineCrossed(result));
        EXPECT_EQ(FeedResult::CompetitorOf(result), -1);
    }
}

// A field as large as a session holds: the lap of its last car is reported as a lap, and a car
// beyond it is refused with a note, leaving the field as it was.
TEST(FeedResult, LapOfTheLastCarIsALapAndACarBeyondItIsRefused)
{
    ScopedDataFolder data;
    FeedSession feed(false);
    for (int32_t i = 0; i < MaxCompetitorCount; ++i)
        ASSERT_EQ(FindCompetitor(feed.Model, QString::number(i + 1), true), i);
    for (TCompetitorInfo& car : feed.Model.CompetitorList)
        car.ClassName = QStringLiteral("GT");

    const int32_t last = feed.Feed(CompletedLapLine(std::to_string(MaxCompetitorCount)).Text());
    EXPECT_EQ(last, FeedResult::LapCompleted(MaxCompetitorCount - 1));
    EXPECT_TRUE(FeedResult::IsLapCompleted(last));
    EXPECT_FALSE(FeedResult::IsLineCrossed(last));

    EXPECT_EQ(feed.Feed(CompletedLapLine("9999").Text()), FeedResult::NoMessage);
    EXPECT_EQ(feed.Model.CompetitorList.size(), MaxCompetitorCount);
    EXPECT_TRUE(feed.Model.StatusLine.contains(QStringLiteral("9999"))) << feed.Model.StatusLine.toStdString();
}
