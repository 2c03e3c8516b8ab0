/*
 * Feeds $VEXA:DRIVERID lines to a session with two known cars and checks who is driving
 * afterwards. A line finds its car by transponder, sets the driver's names on it, fills the
 * numbered slot of its driver list and, if the driver is a new one, opens a stint in the model and
 * in the Stints table. The result EntryChanged comes back even when the line changes nothing, so
 * the tests look at the car itself.
 */
#include <gtest/gtest.h>

#include "feed/feedresult.h"
#include "model/competitorregistry.h"
#include "support/elementat.h"
#include "support/feedsession.h"
#include "support/scopeddatafolder.h"

namespace {

class DriverIdTest : public ::testing::Test
{
protected:
    // Car 7 starts with a driver in slot 0 but no stint, so a stint found later was opened by the
    // line under test. Car 8 is there to show that the other car stays untouched.
    void SetUp() override
    {
        FindCompetitor(feed.Model, QStringLiteral("7"), true, 500);
        FindCompetitor(feed.Model, QStringLiteral("8"), true, 501);
        car().DriverName = QStringLiteral("John Smith");
        car().Drivers.append(TTeamDriver{});
        car().Drivers[0].FullName = QStringLiteral("John Smith");
    }

    // The index follows the order in which SetUp adds the cars: 0 is car 7 and 1 is car 8.
    TCompetitorInfo& car(int index = 0) { return ElementAt(feed.Model.CompetitorList, index); }

    // Declared before the session, so the folder is set up first and is torn down after it.
    ScopedDataFolder data;
    FeedSession feed;
};

TEST_F(DriverIdTest, NamesTheDriverOfTheCarWithTheTransponder)
{
    EXPECT_EQ(feed.Feed("$VEXA:DRIVERID||500|R24|1|Ann Marie Lee"), FeedResult::EntryChanged);
    EXPECT_EQ(car().DriverName, "Ann Marie Lee");
    // The name is split at its last space, so two given names stay together as the first name.
    EXPECT_EQ(car().FirstName, "Ann Marie");
    EXPECT_EQ(car().LastName, "Lee");
    ASSERT_EQ(car().Drivers.size(), 2);
    EXPECT_EQ(car().Drivers[0].FullName, "John Smith");
    const TTeamDriver& slot = car().Drivers[1];
    EXPECT_EQ(slot.Slot, 1);
    EXPECT_EQ(slot.FirstName, "Ann Marie");
    EXPECT_EQ(slot.LastName, "Lee");
    EXPECT_EQ(slot.FullName, "Ann Marie Lee");
    ASSERT_EQ(car().Stints.size(), 1);
    EXPECT_EQ(car().Stints[0].DriverName, "Ann Marie Lee");
    EXPECT_EQ(feed.Rows(QStringLiteral("Stints")).size(), 1);
    EXPECT_TRUE(car(1).DriverName.isEmpty());
}

// Slot 4 makes a list of one driver grow to five; the slots skipped on the way have empty names.
TEST_F(DriverIdTest, SlotBeyondTheListGrowsIt)
{
    feed.Feed("$VEXA:DRIVERID||500|R24|4|Ann Lee");
    ASSERT_EQ(car().Drivers.size(), 5);
    EXPECT_EQ(car().Drivers[4].FullName, "Ann Lee");
    EXPECT_EQ(car().Drivers[4].Slot, 4);
    EXPECT_TRUE(car().Drivers[2].FullName.isEmpty());
}

// The name equals the current driver's, so the missing first and last names are filled in without
// a driver change.
TEST_F(DriverIdTest, SameDriverAgainUpdatesTheSlotButStartsNoStint)
{
    EXPECT_EQ(feed.Feed("$VEXA:DRIVERID||500|R24|0|John Smith"), FeedResult::EntryChanged);
    EXPECT_EQ(car().FirstName, "John");
    EXPECT_EQ(car().LastName, "Smith");
    ASSERT_EQ(car().Drivers.size(), 1);
    EXPECT_EQ(car().Drivers[0].FirstName, "John");
    EXPECT_TRUE(car().Stints.isEmpty());
}

// Slot -1 still names the driver and opens a stint; only the list is passed over.
TEST_F(DriverIdTest, NegativeSlotLeavesTheDriverList)
{
    feed.Feed("$VEXA:DRIVERID||500|R24|-1|Ann Lee");
    EXPECT_EQ(car().DriverName, "Ann Lee");
    EXPECT_EQ(car().Drivers.size(), 1);
    EXPECT_EQ(car().Stints.size(), 1);
}

TEST_F(DriverIdTest, UnknownTransponderChangesNothing)
{
    EXPECT_EQ(feed.Feed("$VEXA:DRIVERID||999|R24|1|Ann Lee"), FeedResult::EntryChanged);
    EXPECT_EQ(feed.Model.CompetitorList.size(), 2);
    EXPECT_EQ(car().DriverName, "John Smith");
    EXPECT_TRUE(car(1).DriverName.isEmpty());
    EXPECT_TRUE(car().Stints.isEmpty());
}

// The transponder is decimal here, so 1F4 is unreadable, although an $E line reads it as 500. Slot
// 65 is already too high, and 2147483647 is the largest int, to which not even one can be added
// for a list size.
TEST_F(DriverIdTest, UnreadableOrOutOfBoundsNumbersChangeNothing)
{
    for (const char* line :
         {"$VEXA:DRIVERID||1F4|R24|1|Ann Lee", "$VEXA:DRIVERID|||R24|1|Ann Lee", "$VEXA:DRIVERID||500|R24|x|Ann Lee",
          "$VEXA:DRIVERID||500|R24|65|Ann Lee", "$VEXA:DRIVERID||500|R24|2147483647|Ann Lee"}) {
        EXPECT_EQ(feed.Feed(line), FeedResult::EntryChanged) << line;
        EXPECT_EQ(car().DriverName, "John Smith") << line;
        EXPECT_EQ(car().Drivers.size(), 1) << line;
        EXPECT_TRUE(car().Stints.isEmpty()) << line;
    }
    // The status line holds the message for the last line of the loop.
    EXPECT_EQ(feed.Model.StatusLine, "> Skipped $VEXA:DRIVERID: driver slot 2147483647 out of range");
}

TEST_F(DriverIdTest, OtherServiceLinesYieldNothing)
{
    EXPECT_EQ(feed.Feed("$VEXA:ENTRY||500|R24|1|Ann Lee"), FeedResult::None);
    // The same line is fed again during a jump, since service lines are decoded then too and this
    // one must still yield nothing.
    feed.Model.JumpInProgress = true;
    EXPECT_EQ(feed.Feed("$VEXA:ENTRY||500|R24|1|Ann Lee"), FeedResult::None);
    EXPECT_EQ(car().DriverName, "John Smith");
}

TEST_F(DriverIdTest, IsDecodedDuringAReplayJump)
{
    feed.Model.JumpInProgress = true;
    EXPECT_EQ(feed.Feed("$VEXA:DRIVERID||500|R24|1|Ann Lee"), FeedResult::EntryChanged);
    EXPECT_EQ(car().DriverName, "Ann Lee");
}

} // namespace
