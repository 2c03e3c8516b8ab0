#include <gtest/gtest.h>

#include "feed/feedresult.h"
#include "model/competitorregistry.h"
#include "support/completedlapline.h"
#include "support/elementat.h"
#include "support/feedsession.h"

namespace {

// Car 7 (transponder 1A2B, class GT) has completed laps 1 to 7 through completed-lap messages, lap 7 at
// elapsed time 600000 (927C0); the corrections name those laps.
class LapCorrectionsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        feed.Model.CurrentSession.SessionCode = QStringLiteral("R24");
        feed.Model.CurrentSession.RunType = QStringLiteral("R");
        feed.Model.CurrentSession.StartTimeOfDay = 36000000;
        feed.Model.TrackModel.TimeLines.resize(4);
        const int index = FindCompetitor(feed.Model, QStringLiteral("7"), true, 0x1A2B);
        feed.Model.CompetitorList[index].ClassName = QStringLiteral("GT"); // cars without a class log no rows
        for (int lap = 1; lap <= 6; ++lap)
            ASSERT_EQ(feed.Feed(CompletedLapLine("7", lap).Text()), FeedResult::LapCompleted(0));
        // Field 8 is set so that the lap carries the time the corrections send: 927C0 hex is
        // 600000.
        ASSERT_EQ(feed.Feed(CompletedLapLine("7", 7).SetHex(8, 600000).Text()), FeedResult::LapCompleted(0));
        // The snapshot is taken before any correction, so WithLastLap can expect every other row
        // to be unchanged.
        logged = Statuses();
        ASSERT_EQ(logged.size(), 7);
    }

    TCompetitorInfo& car() { return ElementAt(feed.Model.CompetitorList, 0); }
    QStringList Statuses() { return feed.Column(QStringLiteral("SessionLog"), QStringLiteral("Status")); }

    // The statuses as logged, with the row of lap 7 (the last) replaced.
    QStringList WithLastLap(const QString& status)
    {
        QStringList expected = logged;
        expected.last() = status;
        return expected;
    }

    FeedSession feed;
    QStringList logged;
};

TEST_F(LapCorrectionsTest, InvalidLapMarksTheLoggedLapAndLeavesTheModel)
{
    // LapTimes is indexed by lap number with an entry 0, so lap 7 needs at least eight entries.
    ASSERT_GT(car().LapTimes.size(), 7);
    const QString lapStatus = car().LapTimes[7].Status;
    EXPECT_EQ(feed.Feed("$I|N||R24|7|1A2B|927C0"), FeedResult::None);
    EXPECT_EQ(Statuses(), WithLastLap(QStringLiteral("Invalidated")));
    ASSERT_GT(car().LapTimes.size(), 7);
    EXPECT_EQ(car().LapTimes[7].Status, lapStatus);
}

TEST_F(LapCorrectionsTest, DeletionMarksTheLoggedLapDeleted)
{
    EXPECT_EQ(feed.Feed("$D|D||R24|1A2B||7|7|927C0"), FeedResult::None);
    EXPECT_EQ(Statuses(), WithLastLap(QStringLiteral("DELETED")));
    // Deleting the logged lap does not take it off the car's lap count.
    EXPECT_EQ(car().Laps, 7);
}

TEST_F(LapCorrectionsTest, LapDeletionInvalidatesTheLapInTheModelOnly)
{
    EXPECT_EQ(feed.Feed("$D|I||R24|1A2B||7|7|927C0"), FeedResult::None);
    ASSERT_GT(car().LapTimes.size(), 7);
    EXPECT_EQ(car().LapTimes[7].Status, "Invalidated");
    // The lap before is checked too, to catch an index that is off by one.
    EXPECT_NE(car().LapTimes[6].Status, "Invalidated");
    EXPECT_EQ(Statuses(), logged);
}

} // namespace
