#include <gtest/gtest.h>

#include "feed/feedbuffer.h"
#include "feed/tallyrig.h"
#include "model/racemodel.h"
#include "support/feedtext.h"

#include <stdexcept>
#include <string>

namespace {

// What the stand-in decoders saw and do; reset by the fixture.
struct Recorder
{
    std::string Calls;      // type letters in call order ("V" for the driver-id lines)
    std::string FirstField; // field 1 of the last message
    int32_t Returns = 7;    // what a decoder returns
    bool Throw = false;     // decoders fail with a conversion error
} recorded;

int32_t RecordingDecoder(FeedContext& context)
{
    const std::string_view tag = context.Message[0];
    // Driver-id lines are recorded as '#', because the second character of their tag is the V that
    // version messages also have.
    recorded.Calls += tag.starts_with("$VEXA:") ? '#' : tag[1];
    // Reading the text moves on to the second field, so the Hex call below fails on that one: for
    // "$C|12|zz|R24" it stores "12" and then trips over "zz".
    recorded.FirstField = std::string(context.Fields.Text());
    if (recorded.Throw)
        context.Fields.Hex(); // the next field holds no number in these tests
    return recorded.Returns;
}

// Sizes a list by a rank from the feed, the way lap and position decoders do.
QList<int> sizedByRank;

// The rank is checked before the list is resized, so a rejected rank ends the decoder with the
// list untouched. Rank 3 is an index and needs four elements, hence the + 1.
int32_t RankDecoder(FeedContext& context)
{
    context.Fields.CarNumber();
    const int32_t rank = context.Fields.Bounded(FeedBound::Position, true);
    sizedByRank.resize(rank + 1);
    return 100;
}

class TallyrigTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        recorded = Recorder{};
        sizedByRank.clear();
        for (char letter = 'A'; letter <= 'Z'; ++letter) {
            if (letter != 'V')
                rig.SetDecoder(letter, RecordingDecoder);
        }
        rig.SetDriverIdDecoder(RecordingDecoder);
    }

    // Feeds one line and returns the result of one call.
    int32_t Feed(std::string_view line)
    {
        // The buffer lives for this one call, so whatever the rig leaves in it is lost. Tests that
        // look at the remaining bytes or call the rig repeatedly make their own buffer.
        FeedBuffer buffer(FeedLine(line));
        return rig.ProcessMessage(buffer);
    }

    // Must stay declared before the rig, which is constructed from it; members are built in order
    // of declaration.
    RaceModel model;
    TTallyrig rig{model};
};

TEST_F(TallyrigTest, StrayBytesBeforeAMessageAreDropped)
{
    FeedBuffer buffer("xy" + FeedLine("$C|12|R24|3"));
    EXPECT_EQ(rig.ProcessMessage(buffer), 7);
    EXPECT_EQ(recorded.Calls, "C");
    EXPECT_EQ(recorded.FirstField, "12");
    EXPECT_TRUE(buffer.IsEmpty());
}

// Two of the three dollars are dropped as stray bytes and the tag read is "$H". The result is 0
// although the decoder returned 7, because a heartbeat has a fixed result.
TEST_F(TallyrigTest, RunOfDollarsStartsTheMessageAtItsLast)
{
    FeedBuffer buffer(FeedLine("$$$H|R24|1|2"));
    EXPECT_EQ(rig.ProcessMessage(buffer), 0);
    EXPECT_EQ(recorded.Calls, "H");
    EXPECT_EQ(recorded.FirstField, "R24");
}

TEST_F(TallyrigTest, BufferWithoutDollarIsEmptied)
{
    FeedBuffer buffer("only letters here");
    EXPECT_EQ(rig.ProcessMessage(buffer), -1);
    EXPECT_TRUE(buffer.IsEmpty());
    EXPECT_EQ(rig.ProcessedCount, 0);
}

// Without a line end the call returns -1 and leaves the bytes as they were, so a message split
// over two reads is completed by a later Append.
TEST_F(TallyrigTest, IncompleteMessageWaitsForItsLineEnd)
{
    FeedBuffer buffer(FeedMessage("$C|12|R24|3"));
    EXPECT_EQ(rig.ProcessMessage(buffer), -1);
    EXPECT_EQ(buffer.View(), FeedMessage("$C|12|R24|3"));
    buffer.Append(std::string_view("\r\n"));
    EXPECT_EQ(rig.ProcessMessage(buffer), 7);
    EXPECT_EQ(recorded.Calls, "C");
}

// The short message is a complete line, yet it uses up the call: the result is -1 even though a
// good message follows. A caller cannot take -1 to mean that the buffer is empty. The dropped line
// is not counted either.
TEST_F(TallyrigTest, ShortMessageIsDroppedAndTheNextIsTaken)
{
    FeedBuffer buffer(FeedLine("$C|1234") + FeedLine("$C|12|R24|3"));
    EXPECT_EQ(rig.ProcessMessage(buffer), -1);
    EXPECT_EQ(recorded.Calls, "");
    EXPECT_EQ(rig.ProcessMessage(buffer), 7);
    EXPECT_EQ(recorded.Calls, "C");
    EXPECT_EQ(rig.ProcessedCount, 1);
}

// The quotes are removed and the separator between them stays part of the text. The expected text
// goes through FeedMessage so that it holds the same separator as the fed line.
TEST_F(TallyrigTest, QuotedFieldHoldingTheSeparatorIsOneField)
{
    EXPECT_EQ(Feed("$E|\"A|B\"|R24|x"), 1);
    EXPECT_EQ(recorded.FirstField, FeedMessage("A|B"));
}

// The fixture installs a decoder for J as well, so the empty call list shows that the rig rejects
// the type before it looks for a decoder.
TEST_F(TallyrigTest, UnknownTagSetsInvalidMessage)
{
    EXPECT_EQ(Feed("$J|1|2|3|4"), 0);
    EXPECT_EQ(model.StatusLine, QString::fromLatin1(FeedMessage("> Invalid Message:$J|1|2|3|4").c_str()));
    EXPECT_EQ(Feed("$7|1|2|3|4"), 0);
    EXPECT_EQ(recorded.Calls, "");
}

// A heartbeat is enough to put back divisor 1 and three digits, so a decoder cannot count on a
// resolution left by an earlier message.
TEST_F(TallyrigTest, EveryAcceptedMessageResetsTheTimeResolution)
{
    model.CurrentSession.TimeDivisor = 10;
    model.CurrentSession.TimeDigits = 4;
    EXPECT_EQ(Feed("$H|R24|1|2"), 0);
    EXPECT_EQ(model.CurrentSession.TimeDivisor, 1);
    EXPECT_EQ(model.CurrentSession.TimeDigits, 3);
}

TEST_F(TallyrigTest, AcceptedMessageCountsAndClearsTheCrossingNote)
{
    rig.CrossingStatusText = QStringLiteral("old");
    EXPECT_EQ(Feed("$H|R24|1|2"), 0);
    EXPECT_EQ(rig.ProcessedCount, 1);
    EXPECT_TRUE(rig.CrossingStatusText.isEmpty());
}

// One line fed under one filter, run type and jump state. Result alone cannot tell a dropped
// message from a decoded one whose type yields 0, such as a heartbeat; Calls does, being empty for
// a drop.
struct FilterCase
{
    const char* Name;
    const char* Filter;
    const char* RunType;
    bool Jump;
    const char* Line;
    int32_t Result;
    const char* Calls; // decoders called
};

class FilterAndJumpTable : public TallyrigTest, public ::testing::WithParamInterface<FilterCase>
{
};

TEST_P(FilterAndJumpTable, DecodesOrDrops)
{
    const FilterCase& c = GetParam();
    model.SessionFilter = QString::fromLatin1(c.Filter);
    model.CurrentSession.RunType = QString::fromLatin1(c.RunType);
    model.JumpInProgress = c.Jump;
    EXPECT_EQ(Feed(c.Line), c.Result);
    EXPECT_EQ(recorded.Calls, c.Calls);
}

// The session code is compared without regard to case and as a whole: "R*" takes "race", while
// "R2" does not take "R24". With a filter set, $Q also needs run type Q; without one it passes
// under P. During a jump laps, crossings and sections are skipped, while heartbeats and driver ids
// are still decoded. The Name column becomes the test name, so it must be unique and hold only
// letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Feed, FilterAndJumpTable,
    ::testing::Values(FilterCase{"WildcardMatchesLowerCaseCode", "R*", "R", false, "$C|12|x|race", 7, "C"},
                      FilterCase{"WildcardMissesOtherCode", "R*", "R", false, "$C|12|x|qual", 0, ""},
                      FilterCase{"ExactFilterDiffers", "R24", "R", false, "$C|12|x|R25", 0, ""},
                      FilterCase{"ExactFilterIgnoresCase", "R24", "R", false, "$C|12|x|r24", 7, "C"},
                      FilterCase{"ExactFilterNeedsWholeCode", "R2", "R", false, "$C|12|x|R24", 0, ""},
                      FilterCase{"StarAloneLetsAllPass", "*", "R", false, "$C|12|x|R24", 7, "C"},
                      FilterCase{"DriverIdLinesAreFiltered", "R24", "R", false, "$VEXA:DRIVERID|1|2|Q1", 0, ""},
                      FilterCase{"QualifyingNeedsRunTypeQ", "R*", "P", false, "$Q|12|x|R24", 0, ""},
                      FilterCase{"QualifyingWithRunTypeQ", "R*", "Q", false, "$Q|12|x|R24", 7, "Q"},
                      FilterCase{"QualifyingWithoutFilter", "", "P", false, "$Q|12|x|R24", 7, "Q"},
                      FilterCase{"HeartbeatNeverFiltered", "XYZ", "R", false, "$H|R24|1|2", 0, "H"},
                      FilterCase{"TelemetryNeverFiltered", "XYZ", "R", false, "$P|12|1|R24", -10, "P"},
                      FilterCase{"WeatherNeverFiltered", "XYZ", "R", false, "$W|12|1|R24", 6, "W"},
                      FilterCase{"BiometricNeverFiltered", "XYZ", "R", false, "$B|12|1|R24", 0, "B"},
                      FilterCase{"MessageNeverFiltered", "XYZ", "R", false, "$M|12|1|R24", 7, "M"},
                      FilterCase{"PitStopTimeNeverFiltered", "XYZ", "R", false, "$G|12|1|R24", 0, "G"},
                      FilterCase{"YNeverFiltered", "XYZ", "R", false, "$Y|12|1|R24", 0, "Y"},
                      FilterCase{"JumpSkipsCompletedLap", "", "R", true, "$C|12|x|R24", 0, ""},
                      FilterCase{"JumpSkipsLineCrossing", "", "R", true, "$L|12|x|R24", 0, ""},
                      FilterCase{"JumpSkipsSection", "", "R", true, "$S|12|x|R24", 0, ""},
                      FilterCase{"JumpDecodesHeartbeat", "", "R", true, "$H|R24|1|2", 0, "H"},
                      FilterCase{"JumpDecodesPitStopTime", "", "R", true, "$G|12|1|R24", 0, "G"},
                      FilterCase{"JumpDecodesY", "", "R", true, "$Y|12|1|R24", 0, "Y"},
                      FilterCase{"JumpDecodesDriverId", "", "R", true, "$VEXA:DRIVERID|1|2|R24", 7, "#"}),
    [](const ::testing::TestParamInfo<FilterCase>& info) { return std::string(info.param.Name); });

TEST_F(TallyrigTest, SwitchedOffTypeIsDropped)
{
    rig.Switches[SwitchCompletedLap] = false;
    EXPECT_EQ(Feed("$C|12|x|R24"), 0);
    EXPECT_EQ(recorded.Calls, "");
}

// A start time of 0 counts as not known, and then the section is decoded despite its switch. With
// 5000 set the switch applies again, so only one S is recorded.
TEST_F(TallyrigTest, SectionIsDecodedWithItsSwitchOffUntilTheStartTimeIsKnown)
{
    rig.Switches[SwitchSection] = false;
    model.CurrentSession.StartTimeOfDay = 0;
    EXPECT_EQ(Feed("$S|12|x|R24"), 4);
    model.CurrentSession.StartTimeOfDay = 5000;
    EXPECT_EQ(Feed("$S|12|x|R24"), 0);
    EXPECT_EQ(recorded.Calls, "S");
}

// The type passes its decoder's result on, so -99 would come back if a layout were decoded. Either
// condition alone drops it: the first call has a COLD track, the second a G track with a "_PQ"
// map.
TEST_F(TallyrigTest, TimelineLayoutIsDroppedOnAColdTrackOrPitMap)
{
    recorded.Returns = -99;
    model.CurrentSession.TrackStatus = QStringLiteral("COLD");
    EXPECT_EQ(Feed("$U|SF|x|R24"), 0);
    model.CurrentSession.TrackStatus = QStringLiteral("G");
    model.MapFileName = QStringLiteral("/maps/track_PQ.csv");
    EXPECT_EQ(Feed("$U|SF|x|R24"), 0);
    EXPECT_EQ(recorded.Calls, "");
    model.MapFileName = QStringLiteral("/maps/track.csv");
    EXPECT_EQ(Feed("$U|SF|x|R24"), -99);
}

// A decoder result of 4 comes back as 1000 + 4 = 1004, which keeps the competitor apart from the
// small fixed results.
TEST_F(TallyrigTest, LineCrossingAddsItsCompetitorAndShowsTheCrossingNote)
{
    recorded.Returns = 4;
    EXPECT_EQ(Feed("$L|12|x|R24"), 1004);
    EXPECT_EQ(model.StatusLine, rig.CrossingStatusText);
}

// A negative competitor is not added to the base: -1 gives 0, not 999.
TEST_F(TallyrigTest, UnplaceableLineCrossingYieldsNothing)
{
    recorded.Returns = -1;
    EXPECT_EQ(Feed("$L|12|x|R24"), 0);
}

TEST_F(TallyrigTest, EntryYieldsChangedWhateverItsDecoderReturns)
{
    recorded.Returns = -1;
    EXPECT_EQ(Feed("$E|12|x|R24"), 1);
}

// This rig gets none of the fixture's decoders. The count of 3 shows that the messages were
// accepted and not dropped as invalid.
TEST_F(TallyrigTest, TypesWithoutADecoderAreAcceptedAndYieldNothing)
{
    TTallyrig bare(model);
    bare.SetDecoder('C', nullptr); // a type whose decoder is not there
    FeedBuffer buffer(FeedLine("$C|12|x|R24") + FeedLine("$A|1|x|R24") + FeedLine("$G|12|1|R24"));
    EXPECT_EQ(bare.ProcessMessage(buffer), 0);
    EXPECT_EQ(bare.ProcessMessage(buffer), 0);
    EXPECT_EQ(bare.ProcessMessage(buffer), 0);
    EXPECT_EQ(bare.ProcessedCount, 3);
}

// One call removes all three telemetry messages, together with the junk between them, and stops
// before the heartbeat. It returns the telemetry result although nothing was decoded.
TEST_F(TallyrigTest, TelemetryIsShedDuringAJumpWhenTheTrackIsKnown)
{
    model.JumpInProgress = true;
    model.CurrentSession.TrackName = QStringLiteral("Speedway");
    FeedBuffer buffer(FeedLine("$P|1|a|b|c") + FeedLine("$P|2|a|b|c") + "junk" + FeedLine("$P|3|a|b|c") +
                      FeedLine("$H|R24|1|2"));
    EXPECT_EQ(rig.ProcessMessage(buffer), -10);
    EXPECT_EQ(recorded.Calls, "");
    EXPECT_EQ(rig.ProcessMessage(buffer), 0);
    EXPECT_EQ(recorded.Calls, "H");
    EXPECT_TRUE(buffer.IsEmpty());
}

// Without a track name only the first message goes, and the result is 0 instead of -10; the second
// is still in the buffer.
TEST_F(TallyrigTest, TelemetryIsDroppedAloneWhenNoTrackIsKnown)
{
    model.JumpInProgress = true;
    FeedBuffer buffer(FeedLine("$P|1|a|b|c") + FeedLine("$P|2|a|b|c"));
    EXPECT_EQ(rig.ProcessMessage(buffer), 0);
    EXPECT_EQ(buffer.View(), FeedLine("$P|2|a|b|c"));
}

// No jump is set here; the size of the backlog alone causes the shedding. The $C behind it is kept
// for the next call, and the unfinished $P at the end stays until its line end arrives, after
// which it is decoded as usual.
TEST_F(TallyrigTest, TelemetryBacklogIsShedUpToTheNextOtherMessage)
{
    model.CurrentSession.TrackName = QStringLiteral("Speedway");
    std::string feed;
    while (feed.size() < 100000)
        feed += FeedLine("$P|12|1F4|4.5|86.1|211|3");
    feed += FeedLine("$C|12|x|R24");
    feed += FeedMessage("$P|12|incomplete");
    FeedBuffer buffer(feed);
    EXPECT_EQ(rig.ProcessMessage(buffer), -10);
    EXPECT_EQ(recorded.Calls, ""); // shed, not decoded
    EXPECT_EQ(rig.ProcessMessage(buffer), 7);
    EXPECT_EQ(recorded.Calls, "C");
    EXPECT_EQ(buffer.View(), FeedMessage("$P|12|incomplete"));
    // With a short backlog telemetry is decoded again.
    buffer.Append(std::string_view("\r\n"));
    EXPECT_EQ(rig.ProcessMessage(buffer), -10);
    EXPECT_EQ(recorded.Calls, "CP");
}

// The feed version is made of fields 4 and 5 joined by a dot, "1" and "3" giving "1.3"; the
// protocol version is field 7. With protocol 1.5.3 numbers are no longer read as hexadecimal.
TEST_F(TallyrigTest, VersionMessageSetsFeedAndProtocolVersions)
{
    EXPECT_EQ(Feed("$V|N|1|R24|1|3|x|1.5.3"), 0);
    EXPECT_EQ(rig.FeedVersion, "1.3");
    EXPECT_EQ(rig.ProtocolVersion, "1.5.3");
    EXPECT_FALSE(rig.NumbersAreHex());
}

// A missing field counts as empty instead of keeping the old value: without field 7 the earlier
// "1.5.3" is cleared and numbers are hexadecimal again. With fields 4 and 5 missing too, just the
// joining dot is left.
TEST_F(TallyrigTest, ShortVersionMessageEmptiesTheProtocolVersion)
{
    rig.ProtocolVersion = "1.5.3";
    EXPECT_EQ(Feed("$V|N|1|R24|0|0|Connected"), 0);
    EXPECT_EQ(rig.FeedVersion, "0.0");
    EXPECT_EQ(rig.ProtocolVersion, "");
    EXPECT_TRUE(rig.NumbersAreHex());
    EXPECT_EQ(Feed("$V|N|1|R24"), 0);
    EXPECT_EQ(rig.FeedVersion, ".");
}

struct FailureCase
{
    const char* Line;
    int32_t Result;
};

class DecoderFailureTable : public TallyrigTest, public ::testing::WithParamInterface<FailureCase>
{
};

// The single recorded call proves that the message reached its decoder, so the result comes from
// the failure and not from a drop.
TEST_P(DecoderFailureTable, GivesTheTypesFailureResult)
{
    recorded.Throw = true;
    model.CurrentSession.TrackName = QStringLiteral("Speedway");
    EXPECT_EQ(Feed(GetParam().Line), GetParam().Result);
    EXPECT_EQ(recorded.Calls.size(), 1u);
}

// The second field "x" is no hexadecimal number, so every decoder here fails. A caller cannot
// recognise failure by -1 alone: $A gives 5, and $B and $Y give the 0 they also give on success.
INSTANTIATE_TEST_SUITE_P(Feed, DecoderFailureTable,
                         ::testing::Values(FailureCase{"$C|12|x|R24", -1}, FailureCase{"$E|12|x|R24", -1},
                                           FailureCase{"$S|12|x|R24", -1}, FailureCase{"$P|12|x|R24", -1},
                                           FailureCase{"$L|12|x|R24", -1}, FailureCase{"$W|12|x|R24", -1},
                                           FailureCase{"$A|12|x|R24", 5}, FailureCase{"$B|12|x|R24", 0},
                                           FailureCase{"$Y|12|x|R24", 0}));

// For these types ProcessMessage does not catch the conversion error, so its caller must.
TEST_F(TallyrigTest, FailuresOfSomeDecodersReachTheCaller)
{
    recorded.Throw = true;
    EXPECT_THROW(Feed("$D|12|x|R24"), FeedConversionError);
    EXPECT_THROW(Feed("$U|12|x|R24"), FeedConversionError);
    EXPECT_THROW(Feed("$VEXA:DRIVERID|12|x|R24"), FeedConversionError);
}

TEST_F(TallyrigTest, FailureLeavesANoteInTheStatusLine)
{
    recorded.Throw = true;
    EXPECT_EQ(Feed("$C|12|zz|R24"), -1);
    EXPECT_EQ(model.StatusLine, QStringLiteral("> Bad $C: 'zz' is not a hexadecimal number"));
}

TEST_F(TallyrigTest, FeedBytesQuotedInTheStatusLineHaveTheirControlBytesEscaped)
{
    // A terminal's escape sequence, a bell and a C1 control byte in a field, and an unknown tag
    // carrying the same: the notes show them as "\xNN", never raw.
    recorded.Throw = true;
    // Each \x escape is followed by a character that is no hexadecimal digit, since C++ would take
    // further digits into the same escape.
    EXPECT_EQ(Feed("$C|12|\x1B[2J\x07\x9B|R24"), -1);
    EXPECT_EQ(model.StatusLine, QStringLiteral("> Bad $C: '\\x1B[2J\\x07\\x9B' is not a hexadecimal number"));
    EXPECT_EQ(Feed("$J|\x1B]0;title\x07|2|3"), 0);
    EXPECT_EQ(model.StatusLine,
              QString::fromLatin1(FeedMessage("> Invalid Message:$J|\\x1B]0;title\\x07|2|3").c_str()));
}

// 7FFFFFFF is 2147483647, where rank + 1 would overflow, and FFFFFFFF is read as -1. Both are
// stopped by the bound before the resize, which the capacity of 0 confirms; rank 3 then gives four
// elements.
TEST_F(TallyrigTest, RankOutOfBoundsIsSkippedWithoutAllocating)
{
    rig.SetDecoder('C', RankDecoder);
    EXPECT_EQ(Feed("$C|12|7FFFFFFF|R24"), -1);
    EXPECT_EQ(model.StatusLine, QStringLiteral("> Skipped $C: position 2147483647 out of range"));
    EXPECT_EQ(Feed("$C|12|FFFFFFFF|R24"), -1);
    EXPECT_EQ(model.StatusLine, QStringLiteral("> Skipped $C: position -1 out of range"));
    EXPECT_EQ(sizedByRank.capacity(), 0);
    EXPECT_EQ(Feed("$C|12|3|R24"), 100);
    EXPECT_EQ(sizedByRank.size(), 4);
}

// A blank counts as empty. The car number is read first, so the valid rank 3 behind it never
// reaches the resize.
TEST_F(TallyrigTest, EmptyCarNumberIsSkipped)
{
    rig.SetDecoder('C', RankDecoder);
    EXPECT_EQ(Feed("$C| |3|R24"), -1);
    EXPECT_EQ(model.StatusLine, QStringLiteral("> Skipped $C: empty car number"));
    EXPECT_TRUE(sizedByRank.isEmpty());
}

// $E has three outcomes: 1 when decoded, 0 when a value is rejected by a bound as here, and -1
// when a field cannot be converted.
TEST_F(TallyrigTest, RejectedMessageOfAFixedResultTypeYieldsNothing)
{
    rig.SetDecoder('E', RankDecoder);
    EXPECT_EQ(Feed("$E|12|7FFFFFFF|R24"), 0);
    EXPECT_TRUE(model.StatusLine.startsWith(QStringLiteral("> Skipped $E:")));
}

} // namespace
