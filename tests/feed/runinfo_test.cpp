/*
 * Feeds $R run messages through a feed session and checks two results: the current session in the
 * model and the rows of the SessionInfo table. After the run number a message carries session
 * code, event, short event name, run name, run type and a start time in hexadecimal Unix seconds.
 * The code that is finally stored depends on the message and on what the session already holds, so
 * tests preset run number, code, series or run name before feeding. Model and table are checked
 * separately because a message can update the first without writing the second.
 */
#include <gtest/gtest.h>

#include "feed/feedresult.h"
#include "shared/timetext.h"
#include "support/feedsession.h"

#include <string>

namespace {

// 2024-05-26 16:00:00 as the feed writes it.
const std::string Start = "66535C80";

// gtest builds a new fixture, and with it a new FeedSession, for each test, so a test may change
// switches or rename a table handle without restoring them.
class RunInformationTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        session().Series = QStringLiteral("Series");
        session().SessionState = QStringLiteral("Waiting to Begin");
    }

    TSessionInfo& session() { return feed.Model.CurrentSession; }

    // Returns a copy read at the time of the call; call it again after a further message instead
    // of reusing an earlier list.
    QList<QVariantMap> rows() { return feed.Rows(QStringLiteral("SessionInfo")); }

    FeedSession feed;
};

TEST_F(RunInformationTest, NamesTheSessionAndWritesItsRow)
{
    EXPECT_EQ(feed.Feed("$R|0|1|R24|Grand Prix|GP| Race 1 |R|" + Start), FeedResult::None);
    EXPECT_EQ(session().RunId, 1);
    EXPECT_EQ(session().SessionCode, "R24");
    EXPECT_EQ(session().EventName, "Grand Prix");
    EXPECT_EQ(session().EventShortName, "GP");
    EXPECT_EQ(session().RunName, "Race 1");
    EXPECT_EQ(session().RunType, "R");
    // The message pads the run name on both sides: RunName loses both spaces, while Title is
    // expected with one leading space.
    EXPECT_EQ(session().Title, " Race 1");

    const QList<QVariantMap> written = rows();
    ASSERT_EQ(written.size(), 1);
    EXPECT_EQ(written[0]["SessionCode"], "R24");
    EXPECT_EQ(written[0]["EventName"], "Grand Prix");
    EXPECT_EQ(written[0]["EventShortName"], "GP");
    EXPECT_EQ(written[0]["RunName"], "Race 1");
    EXPECT_EQ(written[0]["RunType"], "R");
    EXPECT_DOUBLE_EQ(written[0]["StartDateTime"].toDouble(), UnixSecondsToDateTime(1716739200));
}

TEST_F(RunInformationTest, SameCodeAgainEditsItsRow)
{
    feed.Feed("$R|0|1|R24|Grand Prix|GP|Race 1|R|" + Start);
    // Code and run number match the stored ones, so the existing R24 row is found and edited; only
    // the run name differs.
    feed.Feed("$R|0|1|R24|Grand Prix|GP|Race One|R|" + Start);
    const QList<QVariantMap> written = rows();
    ASSERT_EQ(written.size(), 1);
    EXPECT_EQ(written[0]["RunName"], "Race One");
}

TEST_F(RunInformationTest, FirstMessageWithoutCodeKeepsTheSessionCode)
{
    session().SessionCode = QStringLiteral("OLD");
    // The code field is empty here, and the code already held wins over building one from series
    // and run name.
    feed.Feed("$R|0|1||Grand Prix|GP|Race 1|R|" + Start);
    EXPECT_EQ(session().SessionCode, "OLD");
    EXPECT_EQ(session().RunName, "Race 1");
}

TEST_F(RunInformationTest, SameRunWithoutCodeIsKeyedBySeriesAndRunName)
{
    session().Series = QStringLiteral("GT");
    session().RunName = QStringLiteral("Practice");
    // The key is built from what the session held before this message, GT and Practice. Race 1
    // from the message plays no part, so the code has to be formed before RunName is replaced.
    feed.Feed("$R|0|3||Grand Prix|GP|Race 1|R|" + Start);
    EXPECT_EQ(session().SessionCode, "GT_Practice");
    ASSERT_EQ(rows().size(), 1);
    EXPECT_EQ(rows()[0]["SessionCode"], "GT_Practice");
}

TEST_F(RunInformationTest, NewRunUnderTheSameCodeBecomesNew)
{
    feed.Feed("$R|0|1|R24|Grand Prix|GP|Race 1|R|" + Start);
    // Run 2 arrives under the code that run 1 already uses. Storing it as "new" gives it a row of
    // its own and leaves the R24 row of run 1 in place.
    feed.Feed("$R|0|2|R24|Grand Prix|GP|Race 2|R|" + Start);
    EXPECT_EQ(session().SessionCode, "new");
    EXPECT_EQ(session().RunId, 2);
    QStringList codes;
    for (const QVariantMap& row : rows())
        codes << row["SessionCode"].toString();
    EXPECT_EQ(codes, QStringList({"R24", "new"}));

    // The next message of that run keeps the code the server sends.
    feed.Feed("$R|0|2|R24|Grand Prix|GP|Race 2|R|" + Start);
    EXPECT_EQ(session().SessionCode, "R24");
}

TEST_F(RunInformationTest, NewRunWithoutCodeResetsTheSeries)
{
    // The value must differ from the "Series" given in SetUp, otherwise the reset could not be
    // seen. RunId 1 makes the message's run 2 count as a new run.
    session().Series = QStringLiteral("GT");
    session().SessionCode = QStringLiteral("R24");
    session().RunId = 1;
    feed.Feed("$R|0|2||Grand Prix|GP|Race 2|R|" + Start);
    EXPECT_EQ(session().Series, "Series");
    EXPECT_EQ(session().SessionCode, "R24");
}

TEST_F(RunInformationTest, OverrideSessionKeepsTheRunNamesButWritesTheRow)
{
    // The switch protects only the run name, type and title in the model; the event name is still
    // taken over, and the row gets the message's own values.
    feed.Rig.Switches[SwitchOverrideSession] = true;
    session().RunName = QStringLiteral("My run");
    session().RunType = QStringLiteral("Q");
    session().Title = QStringLiteral("Mine");
    feed.Feed("$R|0|1|R24|Grand Prix|GP|Race 1|R|" + Start);
    EXPECT_EQ(session().RunName, "My run");
    EXPECT_EQ(session().RunType, "Q");
    EXPECT_EQ(session().Title, "Mine");
    EXPECT_EQ(session().EventName, "Grand Prix");
    ASSERT_EQ(rows().size(), 1);
    EXPECT_EQ(rows()[0]["RunName"], "Race 1");
    EXPECT_EQ(rows()[0]["RunType"], "R");
}

TEST_F(RunInformationTest, EmptyShortNameIsX)
{
    feed.Feed("$R|0|1|R24|Grand Prix||Race 1|R|" + Start);
    EXPECT_EQ(session().EventShortName, "X");
    ASSERT_EQ(rows().size(), 1);
    EXPECT_EQ(rows()[0]["EventShortName"], "X");
}

TEST_F(RunInformationTest, LongLayoutTakesTypeAndStartFromTheLaterFields)
{
    // This layout has one more field, 17, between run name and type. Read by the short layout, 17
    // would become the type and Q the start time.
    feed.Feed("$R|0|1|Q1|Grand Prix|GP|Qualifying|17|Q|" + Start);
    EXPECT_EQ(session().RunType, "Q");
    ASSERT_EQ(rows().size(), 1);
    EXPECT_EQ(rows()[0]["RunType"], "Q");
    EXPECT_DOUBLE_EQ(rows()[0]["StartDateTime"].toDouble(), UnixSecondsToDateTime(1716739200));
}

TEST_F(RunInformationTest, UnreadableRunNumberChangesNothing)
{
    session().SessionCode = QStringLiteral("OLD");
    // The run number is checked before anything is stored, so text that is not a number and an
    // empty field both leave the event name blank and the table without a row.
    EXPECT_EQ(feed.Feed("$R|0|xyz|R24|Grand Prix|GP|Race 1|R|" + Start), FeedResult::NoMessage);
    EXPECT_EQ(feed.Feed("$R|0||R24|Grand Prix|GP|Race 1|R|" + Start), FeedResult::NoMessage);
    EXPECT_EQ(session().SessionCode, "OLD");
    EXPECT_EQ(session().EventName, "");
    EXPECT_TRUE(rows().isEmpty());
}

TEST_F(RunInformationTest, UnreadableStartTimeKeepsTheSessionWithoutARow)
{
    // Unlike a bad run number, a bad start time is met after the session is filled in, so the
    // result is None and only the row is dropped.
    EXPECT_EQ(feed.Feed("$R|0|1|R24|Grand Prix|GP|Race 1|R|soon"), FeedResult::None);
    EXPECT_EQ(session().SessionCode, "R24");
    EXPECT_EQ(session().RunName, "Race 1");
    EXPECT_TRUE(rows().isEmpty());
    EXPECT_TRUE(feed.Model.StatusLine.contains(QStringLiteral("SessionInfo row not written")));

    // The table is usable afterwards.
    feed.Feed("$R|0|1|R24|Grand Prix|GP|Race 1|R|" + Start);
    // A failed write must not leave a half-finished edit behind that blocks the next row.
    EXPECT_EQ(rows().size(), 1);
}

TEST_F(RunInformationTest, NegativeStartTimeOfDayIsClampedToZero)
{
    session().StartTimeOfDay = -5;
    feed.Feed("$R|0|1|R24|Grand Prix|GP|Race 1|R|" + Start);
    EXPECT_EQ(session().StartTimeOfDay, 0);
}

TEST_F(RunInformationTest, RenamedTableHandleIsPointedBackAtSessionInfo)
{
    // This is the handle the feed itself writes through, so the message has to restore the name
    // and have the table open before it adds the row.
    SqlTable& table = *feed.Database.SessionInfoTable;
    table.setTableName(QStringLiteral("SectionInfo"));
    feed.Feed("$R|0|1|R24|Grand Prix|GP|Race 1|R|" + Start);
    EXPECT_EQ(table.tableName(), "SessionInfo");
    EXPECT_TRUE(table.isOpen());
    EXPECT_EQ(rows().size(), 1);
}

TEST_F(RunInformationTest, NoRowWhileLoggingIsOff)
{
    // Logging governs only the table; the model still follows the message.
    feed.Model.DatabaseLoggingEnabled = false;
    feed.Feed("$R|0|1|R24|Grand Prix|GP|Race 1|R|" + Start);
    EXPECT_EQ(session().SessionCode, "R24");
    EXPECT_TRUE(rows().isEmpty());
}

} // namespace
