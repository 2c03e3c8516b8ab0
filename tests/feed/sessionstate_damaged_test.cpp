/*
 * Feeds one good line of each session-state type to a session, notes how many rows are stored,
 * then feeds the damaged variants of every line and checks that nothing throws and no row is lost.
 * All lines go through the same session, so damage from one line would show in the checks after
 * the next.
 */
#include <gtest/gtest.h>

#include "support/damagedlines.h"
#include "support/feedsession.h"

#include <string>

namespace {

// Good lines of the four session-state messages.
const char* const GoodLines[] = {
    "$H|0|2|R24|Y|66535C80|7A120|32|36EE80|0",
    "$R|0|1|R24|Grand Prix|GP|Race 1|R|66535C80",
    "$F|0|5|R24|G|0|3E8|2|7D0|1|0|1|12|3|123.5",
    "$X|0|0|R24|Indy 500|Speedway|2.5|Oval|3C|14|5|Y|3E8|E10|C8|66535C80|C8|0|C8||IndyCar|R|Running||16:00:00.00",
};

TEST(SessionStateMessages, DamagedLinesAreSkippedAndStoredRowsStay)
{
    FeedSession feed;
    feed.Model.CurrentSession.RunType = QStringLiteral("R");
    for (const char* line : GoodLines)
        feed.Feed(line);
    feed.Feed("$H|0|2|R24|G|66535C80|7A120|32|36EE80|0");
    const qsizetype flagRows = feed.Rows(QStringLiteral("FlagTimes")).size();
    const qsizetype infoRows = feed.Rows(QStringLiteral("SessionInfo")).size();
    ASSERT_GT(flagRows, 0);
    ASSERT_EQ(infoRows, 1);

    for (const char* good : GoodLines) {
        for (const std::string& line : DamagedLines(good)) {
            SCOPED_TRACE(line);
            EXPECT_NO_THROW(feed.Feed(line));
            // A lower bound, since a damaged line may still be readable enough to add a row.
            EXPECT_GE(feed.Rows(QStringLiteral("FlagTimes")).size(), flagRows);
            EXPECT_GE(feed.Rows(QStringLiteral("SessionInfo")).size(), infoRows);
        }
    }
    // The decoder goes on: a good heartbeat is applied after all of them.
    feed.Feed("$H|0|2|R24|G|66535C80|7A120|32|36EE80|0");
    // Damaged heartbeats may have changed the flag, so only a decoded good one guarantees G here.
    EXPECT_EQ(feed.Model.CurrentSession.TrackStatus, "G");
}

} // namespace
