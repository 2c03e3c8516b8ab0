/*
 * Feeds one good line of several car messages, then the damaged forms of each, and checks that the
 * decoder neither loses stored rows nor stops working. The rows left by the good lines are the
 * baseline, so they must be fed first. All damaged lines go to the same session, and a final good
 * entry shows that it still decodes.
 */
#include <gtest/gtest.h>

#include "feed/feedfields.h"
#include "support/damagedlines.h"
#include "support/feedsession.h"
#include "support/scopeddatafolder.h"

#include <string>

namespace {

// Good lines of the entry, driver, lap-correction and per-car reading messages for car 7.
const char* const GoodLines[] = {
    "$E|||R24|7|1F4|John Smith|3|8|GT3|unused|Acme|Endurance|Porsche 911|Team Blue|Flat six|USA|K-17",
    "$VEXA:DRIVERID||500|R24|1|Ann Lee",
    "$I|N||R24|7|1F4|3E8",
    "$N|1|2|R24|7|8|9|A|B",
    "$Y|||R24|7|3|0|0|0",
    "$B|7|x|72|18|1|36.6|5|6|7",
    "$D|I||R24|1F4||7|1|3E8",
    "$D|D||R24|1F4||7|1|3E8",
};

TEST(CarMessages, DamagedLinesAreSkippedAndStoredRowsStay)
{
    ScopedDataFolder data;
    FeedSession feed;
    feed.AddRow(QStringLiteral("SessionLog"), {{"SessionCode", "R24"},
                                               {"Number", "7"},
                                               {"TransponderID", 500},
                                               {"Laps", 1},
                                               {"ElapsedTime", 1000},
                                               {"Status", "Active"}});
    for (const char* line : GoodLines)
        feed.Feed(line);
    ASSERT_EQ(feed.Rows(QStringLiteral("Competitors")).size(), 1);
    // Used as a lower bound, as a damaged line that can still be read may add a stint but must not
    // remove one.
    const qsizetype stints = feed.Rows(QStringLiteral("Stints")).size();
    ASSERT_GE(stints, 1);

    for (const char* good : GoodLines) {
        const bool raises = std::string(good).starts_with("$D"); // its conversion failures go to the caller
        for (const std::string& line : DamagedLines(good)) {
            SCOPED_TRACE(line);
            if (raises) {
                // Only FeedConversionError is accepted here; an exception of another type leaves
                // the test and fails it.
                try {
                    feed.Feed(line);
                } catch (const FeedConversionError&) {
                }
            } else {
                EXPECT_NO_THROW(feed.Feed(line));
            }
            EXPECT_GE(feed.Rows(QStringLiteral("Competitors")).size(), 1);
            EXPECT_EQ(feed.Rows(QStringLiteral("SessionLog")).size(), 1);
            EXPECT_GE(feed.Rows(QStringLiteral("Stints")).size(), stints);
        }
    }
    // The decoder goes on: a good entry is applied after all of them.
    feed.Feed("$E|||R24|7|1F4|Bob Ray|3|1|GT3|x");
    // Stops the test before the index below would reach into an empty list.
    ASSERT_FALSE(feed.Model.CompetitorList.isEmpty());
    EXPECT_EQ(feed.Model.CompetitorList[0].DriverName, "Bob Ray");
}

} // namespace
