/*
 * Checks how a $U message places the timing lines of a track. The tests feed raw messages to a
 * session whose track already holds three unplaced lines, then read back distances, line order,
 * indexes, the status text or the remembered message. In a message, the track length and a line
 * count come before a name, a type and a distance in inches for each line; a star after a name
 * marks a start/finish line. The feed result tells a changed layout from a message that was
 * repeated, stopped or skipped.
 */
#include <gtest/gtest.h>

#include "feed/feedresult.h"
#include "model/tracklookups.h"
#include "model/tracktestmodel.h"
#include "support/feedsession.h"
#include "support/testsupport.h"

#include <cmath>
#include <string>

namespace {

// A mile has 63360 inches, so this turns the inches of a message into the unit of kMile.
constexpr double kInch = kMile / 63360.0;

// A one-mile track after its track message: lines SF, SFP and A, none placed yet.
class TimelineLayoutTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TTrackData& t = track();
        t.LastTrackMessage = QStringLiteral("$T");
        t.TrackLength = 1.0;
        t.SFLine = QStringLiteral("SF");
        t.PitSFLine = QStringLiteral("SFP");
        t.PitOutName = QStringLiteral("OL");
        // SF stands last here, so a test that expects it first also proves the sorting.
        t.TimeLines = {TrackLine("A", -1), TrackLine("SFP", -1), TrackLine("SF", -1)};
        t.Sections = {TrackSection("S1", 1.0, "SF", "SF"), TrackSection("OL", 0.1, "SFP", "A")};
        feed.Model.PitInLineName = QStringLiteral("SFP");
    }

    TTrackData& track() { return feed.Model.TrackModel; }
    double distance(const char* line) { return LineNamed(feed.Model, QString::fromLatin1(line)).Distance; }

    FeedSession feed{false};
};

TEST_F(TimelineLayoutTest, PlacesLinesFromTheStartFinishLineWithinOneLap)
{
    // Distances count from SF at 1000 inches: B gets 30000 - 1000 = 29000, while A gets 500 - 1000
    // = -500 and wraps to 63360 - 500 = 62860.
    EXPECT_EQ(feed.Feed("$U|0|0|R24|0|0|1|3|SF*|T|1000|A|T|500|B|T|30000"), FeedResult::TimelineLayoutChanged);
    EXPECT_NEAR(distance("SF"), 0.0, kNear);
    EXPECT_NEAR(distance("A"), kMile - 500 * kInch, kNear);
    EXPECT_NEAR(distance("B"), 29000 * kInch, kNear);
    // SFP was not in the layout: an unknown line lies just before the finish.
    EXPECT_NEAR(distance("SFP"), kMile - 1.0, kNear);
    EXPECT_EQ(LineNames(feed.Model), QStringList({"SF", "B", "A", "SFP"}));
    EXPECT_EQ(feed.Model.StatusLine, "SF,SF"); // the pit start/finish line took the name of SF
}

TEST_F(TimelineLayoutTest, RefreshesTheIndexesAfterSorting)
{
    feed.Feed("$U|0|0|R24|0|0|1|3|SF*|T|0|SFP*|P|0|A|T|20000");
    EXPECT_EQ(LineNames(feed.Model), QStringList({"SF", "SFP", "A"}));
    // SF moved from index 2 to 0, so an index kept from before the sort would now point at A.
    EXPECT_EQ(track().SFLineIndex, 0);
    EXPECT_EQ(track().PitSFLineIndex, 1);
    EXPECT_EQ(feed.Model.PitInLineIndex, 1);
    EXPECT_EQ(track().PitOutSection, 1);
    EXPECT_EQ(track().PitInSection, -1);
}

TEST_F(TimelineLayoutTest, MatchingStartFinishLinesApplyOnceAndKeepTheFoundText)
{
    const std::string layout = "$U|0|0|R24|0|0|1|3|A|T|20000|SFP*|P|0|SF*|T|0";
    EXPECT_EQ(feed.Feed(layout), FeedResult::None);
    EXPECT_EQ(feed.Model.StatusLine, "$U SF Line SF found 0 inches from SF.");
    EXPECT_FALSE(track().LastTimelineMessage.isEmpty());

    ASSERT_GT(track().TimeLines.size(), 2);
    // A changed distance acts as a probe: if the repeated message were applied again, it would
    // overwrite the 5.0.
    track().TimeLines[2].Distance = 5.0;
    EXPECT_EQ(feed.Feed(layout), FeedResult::None);
    ASSERT_GT(track().TimeLines.size(), 2);
    EXPECT_NEAR(track().TimeLines[2].Distance, 5.0, kNear);
}

TEST_F(TimelineLayoutTest, MarkedPitLineAloneNamesBothStartFinishLines)
{
    EXPECT_EQ(feed.Feed("$U|0|0|R24|0|0|1|2|SFP*|P|0|A|T|100"), FeedResult::TimelineLayoutChanged);
    EXPECT_EQ(feed.Model.StatusLine, "SFP,SFP");
}

TEST_F(TimelineLayoutTest, UnmarkedLayoutReportsAChangeEveryTime)
{
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(feed.Feed("$U|0|0|R24|0|0|1|1|A|T|100"), FeedResult::TimelineLayoutChanged);
        // Both names are empty, leaving just the comma. Nothing is remembered either, so the
        // second pass is not taken for a repeat.
        EXPECT_EQ(feed.Model.StatusLine, ",");
        EXPECT_TRUE(track().LastTimelineMessage.isEmpty());
    }
}

TEST_F(TimelineLayoutTest, MarkedLineThatDoesNotExistStopsTheMessage)
{
    track().LastTimelineMessage = QStringLiteral("older");
    EXPECT_EQ(feed.Feed("$U|0|0|R24|0|0|1|3|B|T|100|Q*|T|0|C|T|200"), FeedResult::None);
    EXPECT_EQ(feed.Model.StatusLine, "$U SF Line Q not found.");
    EXPECT_TRUE(track().LastTimelineMessage.isEmpty());
    // The line named before the marked one was created; the one after it was not.
    EXPECT_GE(FindTimeLine(feed.Model, QStringLiteral("B"), false), 0);
    EXPECT_LT(FindTimeLine(feed.Model, QStringLiteral("C"), false), 0);
}

TEST_F(TimelineLayoutTest, NothingHappensWithoutATrackMessage)
{
    for (const char* last : {"", "X"}) {
        track().LastTrackMessage = QString::fromLatin1(last);
        // Neither an empty text nor the single character X counts as a track message, and line B
        // must not be created.
        EXPECT_EQ(feed.Feed("$U|0|0|R24|0|0|1|1|B|T|100"), FeedResult::None);
        EXPECT_LT(FindTimeLine(feed.Model, QStringLiteral("B"), false), 0);
    }
}

TEST_F(TimelineLayoutTest, UnreadableNumbersFallBack)
{
    // Unreadable length: the track keeps its own; unreadable distance: 0.
    feed.Feed("$U|0|0|R24|0|0|x|2|SF*|T|0|A|T|far");
    EXPECT_DOUBLE_EQ(track().TrackLength, 1.0);
    EXPECT_NEAR(distance("A"), 0.0, kNear);
    // Unreadable count: no lines, so no start/finish line either.
    EXPECT_EQ(feed.Feed("$U|0|0|R24|0|0|1|?|SF*|T|0"), FeedResult::TimelineLayoutChanged);
}

TEST_F(TimelineLayoutTest, TinyTrackLengthIsIgnoredAndFarLinesWrapAtOnce)
{
    feed.Feed("$U|0|0|R24|0|0|0.001|2|SF*|T|0|A|T|2000000000");
    EXPECT_DOUBLE_EQ(track().TrackLength, 1.0);
    const double a = distance("A");
    EXPECT_GE(a, 0.0);
    EXPECT_LE(a, kMile);
    // 2000000000 inches are 31565 whole miles and 41600 inches, so the line ends up 41600 inches
    // into the lap.
    EXPECT_NEAR(a, std::fmod(2000000000 * kInch, kMile), 1e-3);
}

TEST_F(TimelineLayoutTest, CountOutsideTheBoundsIsSkipped)
{
    const QList<TTimeLine> before = track().TimeLines;
    // FFFF is readable as a hexadecimal count, so it does not fall back to no lines as a question
    // mark does; the whole message is dropped and the lines stay untouched.
    EXPECT_EQ(feed.Feed("$U|0|0|R24|0|0|1|FFFF|SF*|T|0"), FeedResult::NoMessage);
    EXPECT_EQ(track().TimeLines, before);
    EXPECT_TRUE(feed.Model.StatusLine.contains(QLatin1String("Skipped $U"))) << feed.Model.StatusLine.toStdString();
}

} // namespace
