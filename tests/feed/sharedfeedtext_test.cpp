#include <gtest/gtest.h>

#include "feed/feedfields.h"
#include "feed/sharedfeedtext.h"

#include <string>

namespace {

// The same characters, and null only where FeedText gives a null text.
void ExpectSameText(const QString& shared, std::string_view field)
{
    const QString made = FeedText(field);
    EXPECT_EQ(shared, made) << std::string(field);
    EXPECT_EQ(shared.isNull(), made.isNull()) << std::string(field);
    EXPECT_EQ(shared.size(), made.size()) << std::string(field);
}

} // namespace

TEST(SharedFeedText, GivesTheTextFeedTextGives)
{
    const std::string latin1 = "\xE9t\xE9";
    const std::string_view fields[] = {"", "G", "T", " ", "~", "\x7F", "\xA6", "GREEN", "RACE", "race", latin1, "0"};
    const QString knowns[] = {QString(), QStringLiteral(""), QStringLiteral("RACE"), QStringLiteral("G"),
                              QString::fromLatin1(latin1)};
    for (const std::string_view field : fields) {
        ExpectSameText(FeedShortText(field), field);
        ExpectSameText(FeedRecentText(field), field);
        ExpectSameText(FeedRecentText(field), field);
        for (const QString& known : knowns)
            ExpectSameText(FeedTextLike(field, known), field);
    }
}

TEST(SharedFeedText, SharesTheKnownTextAndOneTextPerLetter)
{
    const QString known = QString::fromLatin1("RACE");
    EXPECT_TRUE(FeedTextLike("RACE", known).isSharedWith(known));
    EXPECT_FALSE(FeedTextLike("RACF", known).isSharedWith(known));
    EXPECT_TRUE(FeedShortText("G").isSharedWith(FeedShortText("G")));
    EXPECT_FALSE(FeedShortText("GG").isSharedWith(FeedShortText("GG")));
}

// Texts given again for the same bytes share one copy; many different texts in turn, longer
// fields and texts that differ in one byte each get their own characters.
TEST(SharedFeedText, RecentTextIsSharedForTheSameBytes)
{
    EXPECT_TRUE(FeedRecentText("12").isSharedWith(FeedRecentText("12")));
    const QString first = FeedRecentText("12");
    EXPECT_FALSE(FeedRecentText("13").isSharedWith(first));
    for (int round = 0; round < 2; ++round) {
        for (int number = 0; number < 2000; ++number) {
            const std::string field = std::to_string(number);
            ExpectSameText(FeedRecentText(field), field);
        }
    }
    const std::string longer(40, 'x');
    ExpectSameText(FeedRecentText(longer), longer);
}
