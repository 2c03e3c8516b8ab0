#include <gtest/gtest.h>

#include "feed/feedbuffer.h"
#include "feed/feedinput.h"
#include "support/feedtext.h"

#include <algorithm>
#include <string>

namespace {

struct FramingCase
{
    const char* Name;
    std::string Buffer;
    std::string Message; // what one call cuts off
    std::string Left;    // what stays in the buffer
};

class FramingTable : public ::testing::TestWithParam<FramingCase>
{
};

TEST_P(FramingTable, CutsOneMessageOffTheFront)
{
    const FramingCase& c = GetParam();
    FeedBuffer buffer(c.Buffer);
    EXPECT_EQ(std::string(GetNextMessage(buffer)), c.Message);
    EXPECT_EQ(std::string(buffer.View()), c.Left);
}

INSTANTIATE_TEST_SUITE_P(
    Feed, FramingTable,
    ::testing::Values(
        FramingCase{"StrayBytesBeforeMessage", "xy" + FeedLine("$C|1|2|3"), FeedMessage("$C|1|2|3"), ""},
        FramingCase{"RunOfDollarsStartsAtLast", FeedLine("$$$H|1|2|3"), FeedMessage("$H|1|2|3"), ""},
        FramingCase{"LettersOnlyEmptyTheBuffer", "abcdefgh", "", ""},
        FramingCase{"IncompleteMessageIsKeptFromItsDollar", "zz" + FeedMessage("$C|1|2"), "", FeedMessage("$C|1|2")},
        FramingCase{"LoneCrOrLfDoesNotEndAMessage", FeedMessage("$C|a\rb\nc\r\n$X"), FeedMessage("$C|a\rb\nc"), "$X"},
        FramingCase{"CrAtTheEndWaitsForItsLf", FeedMessage("$C|1|2\r"), "", FeedMessage("$C|1|2\r")},
        FramingCase{"BlanksAndControlsAreTrimmed", FeedMessage("$C|1|2 \t\x01\r\n"), FeedMessage("$C|1|2"), ""},
        FramingCase{"DollarAtTheEndWaits", "ab$", "", "$"},
        FramingCase{"OnlyTheFirstMessageIsTaken", FeedLine("$A|1") + FeedLine("$B|2"), FeedMessage("$A|1"),
                    FeedLine("$B|2")}),
    [](const ::testing::TestParamInfo<FramingCase>& info) { return std::string(info.param.Name); });

TEST(FeedBuffer, MessageCompletedByALaterAppendIsTaken)
{
    FeedBuffer buffer(FeedMessage("$C|1|2|3"));
    EXPECT_TRUE(GetNextMessage(buffer).empty());
    buffer.Append(std::string_view("\r\n"));
    EXPECT_EQ(std::string(GetNextMessage(buffer)), FeedMessage("$C|1|2|3"));
    EXPECT_TRUE(buffer.IsEmpty());
}

TEST(FeedBuffer, DrainsManyMessagesInOrderAcrossAppends)
{
    FeedBuffer buffer;
    int taken = 0;
    int appended = 0;
    // Appends in uneven pieces so that messages straddle appends and the buffer compacts.
    std::string pending;
    for (int i = 0; i < 20000; ++i)
        pending += FeedLine("$L|" + std::to_string(i) + "|SF|00001");
    size_t at = 0;
    while (at < pending.size()) {
        const size_t piece = std::min<size_t>(pending.size() - at, 997 + (appended % 7) * 13);
        buffer.Append(std::string_view(pending).substr(at, piece));
        at += piece;
        ++appended;
        for (std::string_view m = GetNextMessage(buffer); !m.empty(); m = GetNextMessage(buffer)) {
            EXPECT_EQ(std::string(m), FeedMessage("$L|" + std::to_string(taken) + "|SF|00001"));
            ++taken;
        }
    }
    EXPECT_EQ(taken, 20000);
    EXPECT_TRUE(buffer.IsEmpty());
}

// The input's appends grow the store outside the lock while half of what came is still unread:
// every message comes out once, in order, whether the store moved or the text fitted.
TEST(FeedBuffer, StoreGrownOutsideTheLockKeepsTheUnreadText)
{
    FeedInput input;
    std::string pending;
    for (int i = 0; i < 50000; ++i)
        pending += FeedLine("$L|" + std::to_string(i) + "|SF|00001");
    int taken = 0;
    size_t at = 0;
    for (size_t piece = 100; at < pending.size(); piece = piece * 3 / 2) {
        const size_t n = std::min(pending.size() - at, piece);
        input.Append(std::string_view(pending).substr(at, n));
        at += n;
        const std::lock_guard<std::mutex> lock(input.InputLock);
        for (size_t i = 0, half = input.InputBuffer.Size() / 2; i < half;) {
            const size_t before = input.InputBuffer.Size();
            const std::string_view m = GetNextMessage(input.InputBuffer);
            if (m.empty())
                break;
            EXPECT_EQ(std::string(m), FeedMessage("$L|" + std::to_string(taken++) + "|SF|00001"));
            i += before - input.InputBuffer.Size();
        }
    }
    for (std::string_view m = GetNextMessage(input.InputBuffer); !m.empty(); m = GetNextMessage(input.InputBuffer))
        EXPECT_EQ(std::string(m), FeedMessage("$L|" + std::to_string(taken++) + "|SF|00001"));
    EXPECT_EQ(taken, 50000);

    // A store too small for the unread text is refused and changes nothing.
    FeedBuffer buffer("$A|1\r\n$A|2\r\n");
    std::string small(3, '\0');
    EXPECT_FALSE(buffer.Adopt(small, 1));
    EXPECT_EQ(buffer.View(), "$A|1\r\n$A|2\r\n");
}

// A line of exactly `bytes` bytes with its CR LF: "$A", separators and filler.
std::string LineOfBytes(size_t bytes)
{
    std::string line = FeedMessage("$A|");
    line.append(bytes - line.size() - 2, 'x');
    return line + "\r\n";
}

TEST(FeedBuffer, LineOfTheLongestLengthIsTaken)
{
    const std::string line = LineOfBytes(MaxFeedLineBytes);
    FeedBuffer buffer(line + FeedLine("$B|2"));
    EXPECT_EQ(GetNextMessage(buffer).size(), MaxFeedLineBytes - 2);
    EXPECT_EQ(buffer.TakeDroppedLineBytes(), 0u);
    EXPECT_EQ(std::string(GetNextMessage(buffer)), FeedMessage("$B|2"));
}

TEST(FeedBuffer, LineOneByteLongerIsDroppedAndTheNextTaken)
{
    const std::string line = LineOfBytes(MaxFeedLineBytes + 1);
    FeedBuffer buffer(line + FeedLine("$B|2"));
    EXPECT_TRUE(GetNextMessage(buffer).empty());
    EXPECT_EQ(buffer.TakeDroppedLineBytes(), MaxFeedLineBytes + 1);
    EXPECT_EQ(buffer.TakeDroppedLineBytes(), 0u);
    EXPECT_EQ(std::string(GetNextMessage(buffer)), FeedMessage("$B|2"));
    EXPECT_TRUE(buffer.IsEmpty());
}

TEST(FeedBuffer, EndlessLineIsNotHeldWhileItGrows)
{
    // A peer sending one line without end: the buffer never holds much more than the longest
    // line, and the text after the line's eventual CR LF is framed as usual.
    FeedBuffer buffer;
    buffer.Append(std::string_view("$A|"));
    size_t dropped = 0;
    const std::string piece(4096, '$'); // "$" inside the line starts no message
    for (int i = 0; i < 200; ++i) {
        buffer.Append(piece);
        EXPECT_TRUE(GetNextMessage(buffer).empty());
        dropped += buffer.TakeDroppedLineBytes();
        EXPECT_LE(buffer.Size(), MaxFeedLineBytes + piece.size());
    }
    buffer.Append(std::string_view("tail\r\n"));
    buffer.Append(FeedLine("$B|2"));
    EXPECT_TRUE(GetNextMessage(buffer).empty());
    dropped += buffer.TakeDroppedLineBytes();
    EXPECT_EQ(dropped, 3 + 200 * piece.size() + 6);
    EXPECT_EQ(std::string(GetNextMessage(buffer)), FeedMessage("$B|2"));
}

} // namespace
