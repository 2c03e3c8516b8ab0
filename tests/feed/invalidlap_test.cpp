/*
 * Checks how a session handles two feed lines: $I, which marks one stored lap row as invalidated,
 * and $N, which is read without effect. Each test feeds raw text to a FeedSession and then reads
 * the database column or the model back. The fixture writes two lap rows before each of its tests,
 * so a match that is too wide would show in the other row.
 */
#include <gtest/gtest.h>

#include "feed/feedresult.h"
#include "model/competitorregistry.h"
#include "support/feedsession.h"
#include "support/scopeddatafolder.h"

#include <string>

namespace {

class InvalidLapTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Car 7 (transponder 1F4) completed laps 3 and 4, lap 4 at elapsed 600000 (927C0).
        AddLapRow(3, 540000);
        AddLapRow(4, 600000);
    }

    void AddLapRow(int lap, int elapsed)
    {
        feed.AddRow(QStringLiteral("SessionLog"), {{"SessionCode", "R24"},
                                                   {"Number", "7"},
                                                   {"TransponderID", 500},
                                                   {"Laps", lap},
                                                   {"ElapsedTime", elapsed},
                                                   {"Status", "Active"}});
    }

    QStringList Statuses() { return feed.Column(QStringLiteral("SessionLog"), QStringLiteral("Status")); }

    ScopedDataFolder data;
    FeedSession feed;
};

TEST_F(InvalidLapTest, MarksTheMatchingRowOnly)
{
    const int index = FindCompetitor(feed.Model, QStringLiteral("7"), true, 500);
    // Size 5 makes index 4 valid. Its status T must still be there afterwards: the line changes
    // the stored row, not the model.
    feed.Model.CompetitorList[index].LapTimes.resize(5);
    feed.Model.CompetitorList[index].LapTimes[4].Status = QStringLiteral("T");

    EXPECT_EQ(feed.Feed("$I|N||R24|7|1F4|927C0"), FeedResult::None);
    EXPECT_EQ(Statuses(), (QStringList{"Active", "Invalidated"}));
    ASSERT_GT(feed.Model.CompetitorList[index].LapTimes.size(), 4);
    EXPECT_EQ(feed.Model.CompetitorList[index].LapTimes[4].Status, "T");
}

TEST_F(InvalidLapTest, KeysThatDifferFindNoRow)
{
    // Each line alters one field of the line that matches, such as 927C1 (600001) for 927C0
    // (600000) or a blank before the 7. The rows are kept between rounds, so a wrong match would
    // show in later rounds too.
    for (const char* line :
         {"$I|N||R25|7|1F4|927C0", "$I|N||R24| 7|1F4|927C0", "$I|N||R24|7|1F5|927C0", "$I|N||R24|7|1F4|927C1",
          "$I|Y||R24|7|1F4|927C0", "$I|N||R24|7|1F4|", "$I|N||R24|7||927C0", "$I|N||R24|7|1F4|zz"}) {
        EXPECT_EQ(feed.Feed(line), FeedResult::None) << line;
        EXPECT_EQ(Statuses(), (QStringList{"Active", "Active"})) << line;
    }
}

TEST_F(InvalidLapTest, NothingIsWrittenWhileLoggingIsClear)
{
    feed.Model.DatabaseLoggingEnabled = false;
    EXPECT_EQ(feed.Feed("$I|N||R24|7|1F4|927C0"), FeedResult::None);
    EXPECT_EQ(Statuses(), (QStringList{"Active", "Active"}));
}

TEST(InvalidLapWithoutDatabase, ChangesNothing)
{
    FeedSession feed(false);
    EXPECT_EQ(feed.Feed("$I|N||R24|7|1F4|927C0"), FeedResult::None);
}

TEST(NewLeader, IsReadAndChangesNothing)
{
    FeedSession feed;
    // One session takes a full line, a line cut after R24 and one with empty fields, so nothing
    // may build up between them.
    for (const char* line : {"$N|1|2|R24|7|8|9|A|B|C|D", "$N|1|2|R24", "$N|||||||||"}) {
        EXPECT_EQ(feed.Feed(line), FeedResult::None) << line;
        EXPECT_EQ(feed.Model.StatusLine, ">") << line;
        EXPECT_TRUE(feed.Model.CompetitorList.isEmpty()) << line;
    }
}

} // namespace
