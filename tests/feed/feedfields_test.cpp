/*
 * Checks how a feed message is cut into fields and how the fields become values. Split fills a
 * FeedFields list, and a FeedCursor walks it from the second field on, each read taking the next
 * field as text, hex, decimal or car number. Text that is no number ends in FeedConversionError,
 * while a value outside its range ends in FeedRejected. The tables for integers, versions and
 * bounds test the free functions on their own, one case per row.
 */
#include <gtest/gtest.h>

#include "feed/feedfields.h"
#include "shared/texttokens.h"
#include "support/feedtext.h"

#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace {

TEST(FeedFields, QuotedFieldHoldsTheSeparator)
{
    const std::string message = FeedMessage("$E|\"Smith | Sons\"|12|\"tail\"");
    FeedFields fields;
    fields.Split(message);
    ASSERT_EQ(fields.Count(), 4);
    EXPECT_EQ(fields[0], "$E");
    // The expected text goes through FeedMessage as well, so that it holds the same separator as
    // the message. The quotes themselves are not part of the field.
    EXPECT_EQ(fields[1], FeedMessage("Smith | Sons"));
    EXPECT_EQ(fields[2], "12");
    EXPECT_EQ(fields[3], "tail");
}

// The fields of a message as the general tokeniser cuts them, one after the other.
std::vector<std::string_view> TokensOf(std::string_view message)
{
    // A view of one character needs its length given, as no terminating zero follows it.
    static constexpr std::string_view separator(&FeedSeparator, 1);
    std::vector<std::string_view> tokens;
    // The message is a by-value view that each call shortens from the front. The loop runs at
    // least once, so an empty message still gives one token.
    do {
        tokens.push_back(NextAnsiToken(separator, message));
    } while (!message.empty());
    return tokens;
}

// Quotes at every place a field can hold them, empty fields, a separator at either end, messages
// longer than a block of sixteen bytes with separators at every place of a block, at its last
// byte before a quoted field and in the last bytes: the split gives the fields the general
// tokeniser gives.
TEST(FeedFields, SplitCutsAsTheTokeniserDoes)
{
    // In the row with fifteen letters before the separator, that separator is byte sixteen and the
    // opening quote starts the next block. The rows with an unclosed quote, or with text after a
    // closing one, have no expected fields written out; the tokeniser decides what they give.
    for (const char* text : {"",
                             "|",
                             "||",
                             "a",
                             "a|",
                             "|a",
                             "a||b",
                             "\"",
                             "\"\"",
                             "\"|",
                             "\"a\"",
                             "\"a\"|b",
                             "\"a|b\"|c",
                             "\"a|b",
                             "\"a|b\"",
                             "a\"|b",
                             "\"a\"b|c\"|d",
                             "\"\"|\"\"",
                             "\"|\"|",
                             "$L|\"x\"\"|y\"|",
                             "a|\"b|\"c\"|d\"",
                             "\"\"\"|x",
                             "abcdefg|",
                             "abcdefgh|",
                             "abcdefghijklmnop",
                             "abcdefghijklmno|p",
                             "a|b|c|d|e|f|g|h|i|j|k|l|m|n|o|p|q",
                             "$L|RACE|12|0A1B|SF|T|1F40A2|G|T|a field longer than a word",
                             "0123456789|\"a|b\"|c",
                             "$S|abcdefgh|\"quoted|inside\"|tail of the message|",
                             "abcdefghijklmno|\"p|q\"",
                             "abcdefghijklmnop|\"q|r\"",
                             "abcdefghijklmnopqrstuvwxyz01234|\"a|b\"|c",
                             "0123456789abcdef0123456789abcde|",
                             "abcdefghijklmnopqrstu|\"v|w\"",
                             "abcdefghijklmnopq|"}) {
        const std::string message = FeedMessage(text);
        FeedFields fields;
        fields.Split(message);
        const std::vector<std::string_view> expected = TokensOf(message);
        // A fatal check, because the loop below indexes the expected list by the count of the
        // split.
        ASSERT_EQ(fields.Count(), int(expected.size())) << text;
        for (int i = 0; i < fields.Count(); ++i)
            EXPECT_EQ(fields[i], expected[size_t(i)]) << text << " field " << i;
    }
}

// A long message, and a short one after it that the list of the long one still holds fields for.
TEST(FeedFields, SplitsAVeryLongMessageAndAShortOneAfterIt)
{
    std::string longText = "$C";
    for (int i = 0; i < 1500; ++i)
        longText += "|" + std::to_string(i);
    const std::string message = FeedMessage(longText.c_str());
    FeedFields fields;
    fields.Split(message);
    // The leading $C and 1500 numbers make 1501 fields. Field i holds i - 1, so the last one,
    // 1500, reads 1499.
    ASSERT_EQ(fields.Count(), 1501);
    EXPECT_EQ(fields[1500], "1499");
    const std::string shorter = FeedMessage("$H|1|2");
    fields.Split(shorter);
    EXPECT_EQ(fields.Count(), 3);
    EXPECT_EQ(fields[2], "2");
    // In the long message field 3 was "2". Reading it as empty shows that the new count limits
    // access, not what the list held before.
    EXPECT_EQ(fields[3], "");
}

TEST(FeedFields, FieldsBeyondTheEndReadEmpty)
{
    const std::string message = FeedMessage("$V|N|1");
    FeedFields fields;
    fields.Split(message);
    EXPECT_EQ(fields[2], "1");
    EXPECT_EQ(fields[7], "");
    // An index below zero reads as empty too, just like one past the end.
    EXPECT_EQ(fields[-1], "");
    // The cursor starts after field 0, so its first read gives N and not $V.
    FeedCursor cursor(fields);
    EXPECT_EQ(cursor.Text(), "N");
    EXPECT_EQ(cursor.Text(), "1");
    EXPECT_FALSE(cursor.HasMore());
    EXPECT_EQ(cursor.Text(), "");
    // Past the end, text reads as empty, but a number has no such fallback: an empty field fails
    // to convert.
    EXPECT_THROW(cursor.Hex(), FeedConversionError);
}

TEST(FeedFields, ReusedListKeepsNoFieldsOfTheLongerMessageBefore)
{
    const std::string longer = FeedMessage("$C|1|2|3|4|5|6");
    const std::string shorter = FeedMessage("$H|9");
    FeedFields fields;
    fields.Split(longer);
    fields.Split(shorter);
    EXPECT_EQ(fields.Count(), 2);
    EXPECT_EQ(fields[2], "");
}

TEST(FeedFields, CursorReadsNumbersByTheirBase)
{
    const std::string message = FeedMessage("$C|1F4|500|-12| 7 ");
    FeedFields fields;
    fields.Split(message);
    FeedCursor cursor(fields);
    // The method called decides the base, not the look of the text: 1F4 as hex is 256 + 240 + 4 =
    // 500, and the next field gives 500 as decimal.
    EXPECT_EQ(cursor.Hex(), 500);
    EXPECT_EQ(cursor.Decimal(), 500);
    EXPECT_EQ(cursor.Decimal(), -12);
    // The blanks round the 7 are trimmed, and the car number stays text.
    EXPECT_EQ(cursor.CarNumber(), "7");
}

struct IntCase
{
    const char* Text;
    bool Hex;
    std::optional<int32_t> Value; // nullopt: conversion failure
};

class ParseFeedIntTable : public ::testing::TestWithParam<IntCase>
{
};

// The expected value is optional because each int32_t, -1 included, is a valid result and none
// could mark a failure.
TEST_P(ParseFeedIntTable, ReadsOrFails)
{
    const IntCase& c = GetParam();
    if (c.Value)
        EXPECT_EQ(ParseFeedInt(c.Text, c.Hex), *c.Value);
    else
        EXPECT_THROW(ParseFeedInt(c.Text, c.Hex), FeedConversionError);
}

// Hex fills the 32 bits as they are, so FFFFFFFF is -1. Leading zeros do not count towards the
// size: 000000001F4 has eleven digits and is 500, while 1FFFFFFFF needs 33 bits and fails. Hex
// takes no sign, decimal takes one. 2147483648 is one too many for int32_t, but its negative just
// fits. Cases are named by index, since GoogleTest allows no signs, dots or blanks in a name.
INSTANTIATE_TEST_SUITE_P(
    Feed, ParseFeedIntTable,
    ::testing::Values(IntCase{"FFFF", true, 65535}, IntCase{"FFFFFFFF", true, -1}, IntCase{"ffffffff", true, -1},
                      IntCase{"1F4", true, 500}, IntCase{"7FFFFFFF", true, std::numeric_limits<int32_t>::max()},
                      IntCase{"000000001F4", true, 500}, IntCase{"0", true, 0}, IntCase{"", true, std::nullopt},
                      IntCase{"1FFFFFFFF", true, std::nullopt}, IntCase{"$1F", true, std::nullopt},
                      IntCase{"-1", true, std::nullopt}, IntCase{"1G", true, std::nullopt},
                      IntCase{" 1F", true, std::nullopt}, IntCase{"1234", false, 1234}, IntCase{"-42", false, -42},
                      IntCase{"+42", false, 42}, IntCase{"", false, std::nullopt}, IntCase{"1F4", false, std::nullopt},
                      IntCase{"12.5", false, std::nullopt}, IntCase{"+-1", false, std::nullopt},
                      IntCase{"-", false, std::nullopt}, IntCase{"2147483648", false, std::nullopt},
                      IntCase{"-2147483648", false, std::numeric_limits<int32_t>::min()}),
    [](const ::testing::TestParamInfo<IntCase>& info) { return "Case" + std::to_string(info.index); });

struct VersionCase
{
    const char* Version;
    bool Hex;
};

class VersionRuleTable : public ::testing::TestWithParam<VersionCase>
{
};

TEST_P(VersionRuleTable, NumbersAreHexBelowOneFiveThree)
{
    EXPECT_EQ(FeedNumbersAreHex(GetParam().Version), GetParam().Hex) << GetParam().Version;
}

// Parts compare as numbers, so 1.5.10 lies above 1.5.3 and 1.05.03 equals it; both are decimal.
// 1.5 has no third part and ranks below 1.5.3, so it is hex, as is an empty version.
INSTANTIATE_TEST_SUITE_P(Feed, VersionRuleTable,
                         ::testing::Values(VersionCase{"", true}, VersionCase{"1.5.2", true},
                                           VersionCase{"1.5.3", false}, VersionCase{"1.5.10", false},
                                           VersionCase{"1.5", true}, VersionCase{"1.6", false}, VersionCase{"2", false},
                                           VersionCase{"1.05.03", false}, VersionCase{"1.4.99", true}),
                         [](const ::testing::TestParamInfo<VersionCase>& info) {
                             // The V gives the empty version a name of its own, and dots become
                             // underscores because GoogleTest does not accept them: 1.5.2 is
                             // listed as V1_5_2.
                             std::string name = std::string("V") + info.param.Version;
                             for (char& c : name)
                                 c = c == '.' ? '_' : c;
                             return name;
                         });

TEST(FeedVersions, CompareNumericallyPerComponent)
{
    EXPECT_LT(CompareFeedVersions("1.5.3", "1.5.10"), 0);
    EXPECT_GT(CompareFeedVersions("1.10", "1.9"), 0);
    // A missing part counts as zero here, yet the empty version below ranks under "0" and equals
    // only another empty one in these checks.
    EXPECT_EQ(CompareFeedVersions("1.5.0", "1.5"), 0);
    // A letter after the number ranks the version above the same number without it.
    EXPECT_LT(CompareFeedVersions("1.5.3", "1.5.3b"), 0);
    EXPECT_LT(CompareFeedVersions("", "0"), 0);
    EXPECT_EQ(CompareFeedVersions("", ""), 0);
}

struct BoundCase
{
    FeedBound Bound;
    int64_t Value;
    bool Accepted;
};

class FeedBoundTable : public ::testing::TestWithParam<BoundCase>
{
};

// An accepted value comes back unchanged, so the check can wrap a value where it is used; a
// refused one throws and returns nothing.
TEST_P(FeedBoundTable, AcceptsOnlyValuesInRange)
{
    const BoundCase& c = GetParam();
    if (c.Accepted)
        EXPECT_EQ(CheckFeedBound(c.Value, c.Bound), c.Value);
    else
        EXPECT_THROW(CheckFeedBound(c.Value, c.Bound), FeedRejected);
}

// The upper limits are inclusive: position 10000 passes and 10001 is refused, driver slot 64
// passes and 65 is refused. Zero is a valid position, -1 is not.
INSTANTIATE_TEST_SUITE_P(
    Feed, FeedBoundTable,
    ::testing::Values(BoundCase{FeedBound::Position, 0, true}, BoundCase{FeedBound::Position, 10000, true},
                      BoundCase{FeedBound::Position, 10001, false}, BoundCase{FeedBound::Position, 0x7FFFFFFF, false},
                      BoundCase{FeedBound::Position, -1, false}, BoundCase{FeedBound::Lap, 100000, true},
                      BoundCase{FeedBound::Lap, 100001, false}, BoundCase{FeedBound::Section, 1000, true},
                      BoundCase{FeedBound::Section, 1001, false}, BoundCase{FeedBound::TimingLine, 1001, false},
                      BoundCase{FeedBound::Announcement, 100000, true},
                      BoundCase{FeedBound::Announcement, 100001, false}, BoundCase{FeedBound::DriverSlot, 64, true},
                      BoundCase{FeedBound::DriverSlot, 65, false}),
    [](const ::testing::TestParamInfo<BoundCase>& info) {
        // A minus sign is not allowed in a test name, so -1 is written as Minus1. Bound and value
        // together keep the names unique, which GoogleTest requires.
        return "Bound" + std::to_string(static_cast<int>(info.param.Bound)) + "Value" +
               (info.param.Value < 0 ? "Minus" : "") +
               std::to_string(info.param.Value < 0 ? -info.param.Value : info.param.Value);
    });

TEST(FeedBounds, EmptyCarNumberIsRejected)
{
    EXPECT_THROW(CheckCarNumber(""), FeedRejected);
    // Blanks are trimmed before the check for emptiness, so a field of blanks is refused like an
    // empty one, and an accepted number comes back trimmed.
    EXPECT_THROW(CheckCarNumber("  "), FeedRejected);
    EXPECT_EQ(CheckCarNumber(" 12 "), "12");
}

TEST(FeedBounds, RejectionNamesTheNumber)
{
    try {
        CheckFeedBound(0x7FFFFFFF, FeedBound::Position);
        // Reached only if the call above did not throw.
        FAIL();
    } catch (const FeedRejected& e) {
        // The value is given as hex in the call but appears in decimal in the text, after the name
        // of its bound.
        EXPECT_STREQ(e.what(), "position 2147483647 out of range");
    }
}

} // namespace
