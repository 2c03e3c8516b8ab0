#include <gtest/gtest.h>

#include "feed/feedfields.h"
#include "feed/feedresult.h"
#include "model/competitorregistry.h"
#include "sessiondb/sessiondatabase.h"
#include "support/feedsession.h"
#include "support/scopeddatafolder.h"

#include <string>

namespace {

// One lap row of the session log.
struct LapRow
{
    QString SessionCode;
    QString Number;
    int Laps;
    int Elapsed;
};

class LapDeletionTest : public ::testing::Test
{
protected:
    // Car 7 (transponder 1F4) with laps 0 to 20, each with the status "T".
    TCompetitorInfo& CarWithLaps()
    {
        // 500 is 1F4 hex, the transponder in the messages.
        const int index = FindCompetitor(feed.Model, QStringLiteral("7"), true, 500);
        // The caller keeps this reference while it feeds lines, which holds only as long as the
        // competitor list does not reallocate.
        TCompetitorInfo& car = feed.Model.CompetitorList[index];
        car.LapTimes.resize(21);
        for (TLapTimes& lap : car.LapTimes)
            lap.Status = QStringLiteral("T");
        return car;
    }

    // Transponder and status are the same in every row, so rows differ only in the four fields of
    // LapRow.
    void AddLapRow(const LapRow& row)
    {
        feed.AddRow(QStringLiteral("SessionLog"), {{"SessionCode", row.SessionCode},
                                                   {"Number", row.Number},
                                                   {"TransponderID", 500},
                                                   {"Laps", row.Laps},
                                                   {"ElapsedTime", row.Elapsed},
                                                   {"Status", "Active"}});
    }

    QStringList Statuses() { return feed.Column(QStringLiteral("SessionLog"), QStringLiteral("Status")); }

    // Declared before the feed so that the folder is set up first and destroyed last.
    ScopedDataFolder data;
    FeedSession feed;
};

TEST_F(LapDeletionTest, InvalidatesTheLapInTheModel)
{
    TCompetitorInfo& car = CarWithLaps();
    EXPECT_EQ(feed.Feed("$D|I||R24|1F4||7|5|3E8"), FeedResult::None);
    ASSERT_GT(car.LapTimes.size(), 6);
    EXPECT_EQ(car.LapTimes[5].Status, "Invalidated");
    EXPECT_EQ(car.LapTimes[4].Status, "T");
    EXPECT_EQ(car.LapTimes[6].Status, "T");
}

TEST_F(LapDeletionTest, InvalidateOfAMissingCarChangesNothing)
{
    EXPECT_EQ(feed.Feed("$D|I||R24|1F4||7|5|3E8"), FeedResult::None);
    // Invalidating looks the car up without adding it to the list.
    EXPECT_TRUE(feed.Model.CompetitorList.isEmpty());
}

TEST_F(LapDeletionTest, InvalidateBeyondTheLapListChangesNothing)
{
    TCompetitorInfo& car = CarWithLaps();
    // The laps are 26, 21 and FFFFFFFF, which is -1 in a signed 32-bit integer. 21 is the first
    // index past the 21 entries, so it tests the exact bound.
    for (const char* line : {"$D|I||R24|1F4||7|1A|3E8", "$D|I||R24|1F4||7|15|3E8", "$D|I||R24|1F4||7|FFFFFFFF|3E8"}) {
        EXPECT_EQ(feed.Feed(line), FeedResult::None) << line;
        EXPECT_EQ(car.LapTimes.size(), 21) << line;
        for (const TLapTimes& lap : car.LapTimes)
            EXPECT_EQ(lap.Status, "T") << line;
    }
}

TEST_F(LapDeletionTest, UnreadableNumbersReachTheCaller)
{
    TCompetitorInfo& car = CarWithLaps();
    // Only the elapsed time is missing here, and lap 5 must still keep its "T": the numbers are
    // read before the status is written.
    EXPECT_THROW(feed.Feed("$D|I||R24|1F4||7|5|"), FeedConversionError);
    EXPECT_THROW(feed.Feed("$D|I||R24|xyz||7|5|3E8"), FeedConversionError);
    EXPECT_THROW(feed.Feed("$D|D||R24|1F4||7|lap|3E8"), FeedConversionError);
    ASSERT_GT(car.LapTimes.size(), 5);
    EXPECT_EQ(car.LapTimes[5].Status, "T");
}

TEST_F(LapDeletionTest, DeleteMarksExactlyTheLapsRow)
{
    // Only the first of the eight rows matches the message in session code, number, lap (1A is 26)
    // and elapsed time (3E8 is 1000). Each other row of its group differs in one field, and the
    // second group differs in the code.
    for (const char* code : {"R'24", "R24"}) {
        AddLapRow({code, "7", 26, 1000});
        AddLapRow({code, "7", 25, 1000});
        AddLapRow({code, "8", 26, 1000});
        AddLapRow({code, "7", 26, 1001});
    }
    // The quote in the code must survive the query, and the spaces around the car number are
    // trimmed before comparing.
    EXPECT_EQ(feed.Feed("$D|D||R'24|1F4|| 7 |1A|3E8"), FeedResult::None);
    EXPECT_EQ(Statuses(),
              (QStringList{"DELETED", "Active", "Active", "Active", "Active", "Active", "Active", "Active"}));
    EXPECT_TRUE(feed.Model.CompetitorList.isEmpty());
}

TEST_F(LapDeletionTest, HostileSessionCodeIsOnlyAValue)
{
    AddLapRow({"R24", "7", 26, 1000});
    // Pasted into the SQL text, this code would turn the condition true for the row; bound as a
    // value it equals no session code.
    EXPECT_EQ(feed.Feed("$D|D||R24' OR '1'='1|1F4||7|1A|3E8"), FeedResult::None);
    EXPECT_EQ(feed.Feed("$D|D||R24'; DROP TABLE SessionLog; --|1F4||7|1A|3E8"), FeedResult::None);
    EXPECT_EQ(Statuses(), QStringList{"Active"});
    EXPECT_TRUE(feed.Database.Session.tableExists(QStringLiteral("SessionLog")));
}

TEST_F(LapDeletionTest, DatabaseFailureIsCaught)
{
    // Without the table the update fails, and the error ends up in the status line instead of
    // being thrown as unreadable numbers are.
    feed.Database.Session.exec("DROP TABLE SessionLog");
    EXPECT_EQ(feed.Feed("$D|D||R24|1F4||7|1A|3E8"), FeedResult::None);
    EXPECT_TRUE(feed.Model.StatusLine.startsWith(QStringLiteral("> SessionLog lap not deleted: ")));
}

TEST_F(LapDeletionTest, DeleteWritesNothingWhileLoggingIsClear)
{
    AddLapRow({"R24", "7", 26, 1000});
    feed.Model.DatabaseLoggingEnabled = false;
    // The line matches the row in every field, so only the cleared flag keeps it "Active".
    EXPECT_EQ(feed.Feed("$D|D||R24|1F4||7|1A|3E8"), FeedResult::None);
    EXPECT_EQ(Statuses(), QStringList{"Active"});
}

TEST_F(LapDeletionTest, OtherCommandsAndEmptyNumbersChangeNothing)
{
    TCompetitorInfo& car = CarWithLaps();
    AddLapRow({"R24", "7", 5, 1000});
    // Lap 5 exists in both the model and the log, so only the unknown command letter prevents a
    // change.
    EXPECT_EQ(feed.Feed("$D|X||R24|1F4||7|5|3E8"), FeedResult::None);
    // A number of blanks counts as empty and is reported in the status line.
    EXPECT_EQ(feed.Feed("$D|D||R24|1F4|| |5|3E8"), FeedResult::None);
    EXPECT_EQ(feed.Model.StatusLine, "> Skipped $D: empty car number");
    ASSERT_GT(car.LapTimes.size(), 5);
    EXPECT_EQ(car.LapTimes[5].Status, "T");
    EXPECT_EQ(Statuses(), QStringList{"Active"});
}

TEST(LapDeletionWithoutDatabase, DeleteDoesNothing)
{
    FeedSession feed(false);
    EXPECT_EQ(feed.Feed("$D|D||R24|1F4||7|1A|3E8"), FeedResult::None);
}

} // namespace
