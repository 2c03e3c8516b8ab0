/*
 * Keeps the constant table that says how each feed message type is handled, and looks up a row by
 * type letter. The rows are compile-time data; the first lookup builds an array of pointers to
 * them by letter, and later lookups only check the range and index it. Driver-id lines have a rule
 * of their own outside the table, handed out by a separate function. Nothing here runs a decoder:
 * callers get a pointer or reference to a constant rule that lives as long as the program.
 */
#include "feed/feeddispatch.h"

#include "feed/decoders.h"
#include "feed/decodersettings.h"
#include "feed/feedresult.h"

#include <array>

namespace {

// Marks rows whose result varies by message. As the marker is INT32_MIN, that value cannot serve
// as a fixed result in the table.
constexpr int32_t FromDecoder = FeedTypeRule::DecoderResult;
constexpr FeedJumpRule Skip = FeedJumpRule::Skip;
constexpr FeedJumpRule Decode = FeedJumpRule::Decode;
constexpr FeedFailureRule Fail = FeedFailureRule::Fail;
// Each row with this rule has a fixed result, so there is still a value to report when the decoder
// fails before returning one.
constexpr FeedFailureRule Ignore = FeedFailureRule::Ignore;
constexpr FeedFailureRule Raise = FeedFailureRule::Raise;

// clang-format off
constexpr std::array<FeedTypeRule, 23> TypeRules{{
    // letter switch                   jump    filtered result                          failure decoder
    {'A', SwitchAnnouncement,          Skip,   true,  FeedResult::Announcement,         Ignore, DecodeAnnouncement},
    {'B', SwitchBiometric,             Skip,   false, FeedResult::None,                 Ignore, DecodeBiometric},
    {'C', SwitchCompletedLap,          Skip,   true,  FromDecoder,                      Fail,   DecodeCompletedLap},
    {'D', SwitchDeleteLap,             Skip,   true,  FeedResult::None,                 Raise,  DecodeLapDeletion},
    {'E', SwitchEntry,                 Decode, true,  FeedResult::EntryChanged,         Fail,   DecodeEntry},
    {'F', SwitchFlag,                  Skip,   true,  FeedResult::None,                 Fail,   DecodeFlag},
    {'G', SwitchPitStopTime,           Decode, false, FeedResult::None,                 Fail,   nullptr},
    {'H', SwitchHeartbeat,             Decode, false, FeedResult::None,                 Fail,   DecodeHeartbeat},
    {'I', SwitchInvalidLap,            Skip,   true,  FeedResult::None,                 Fail,   DecodeInvalidLap},
    {'L', SwitchLineCrossing,          Skip,   true,  FromDecoder,                      Fail,   DecodeLineCrossing},
    {'M', SwitchMessage,               Skip,   false, FromDecoder,                      Fail,   DecodeMessageM},
    {'N', SwitchNewLeader,             Skip,   true,  FeedResult::None,                 Fail,   DecodeNewLeader},
    {'O', SwitchOverall,               Skip,   true,  FromDecoder,                      Fail,   DecodeOverall},
    {'P', SwitchTelemetry,             FeedJumpRule::Shed, false, FeedResult::Telemetry, Fail,  DecodeTelemetry},
    {'Q', SwitchQualifying,            Skip,   true,  FromDecoder,                      Fail,   DecodeQualifying},
    {'R', SwitchRunInformation,        Skip,   true,  FeedResult::None,                 Fail,   DecodeRunInformation},
    {'S', SwitchSection,               Skip,   true,  FeedResult::SectionTime,          Fail,   DecodeSectionTime},
    {'T', SwitchTrack,                 Decode, true,  FeedResult::None,                 Fail,   DecodeTrack},
    {'U', SwitchTimeline,              Decode, true,  FromDecoder,                      Raise,  DecodeTimelineLayout},
    {'V', SwitchVersion,               Skip,   true,  FeedResult::None,                 Fail,   DecodeVersion},
    {'W', -1,                          Skip,   false, FeedResult::WeatherChanged,       Fail,   DecodeWeather},
    {'X', SwitchSecondHeartbeat,       Skip,   true,  FromDecoder,                      Fail,   DecodeSecondHeartbeat},
    {'Y', -1,                          Decode, false, FeedResult::None,                 Ignore, DecodeMessageY},
}};

// Kept out of TypeRules because RuleIndex subtracts 'A' from the letter, and 0 would land far
// outside its array. Looking up 'V', the first letter of this tag, gives the version rule instead.
constexpr FeedTypeRule DriverIdLines{0, -1, Decode, true, FromDecoder, Raise, DecodeDriverId};
// clang-format on

// Rules by letter 'A' to 'Z'; letters without a rule are null.
struct RuleIndex
{
    // The braces start every entry as null, which is what J, K and Z keep. G differs: it has a
    // rule, but that rule's decoder is null.
    std::array<const FeedTypeRule*, 26> ByLetter{};
    RuleIndex()
    {
        // Iterates by reference because the stored addresses must point into TypeRules, not at a
        // loop copy. A row's letter must lie in 'A' to 'Z', as the index is not checked; with a
        // repeated letter the later row would win.
        for (const FeedTypeRule& rule : TypeRules)
            ByLetter[static_cast<size_t>(rule.Letter - 'A')] = &rule;
    }
};

} // namespace

const FeedTypeRule* FindFeedTypeRule(char letter)
{
    // Built once, on the first call; C++ makes this initialization safe when several threads
    // arrive together.
    static const RuleIndex index;
    // Must come before the indexing: 'a' would give 32, past the 26 entries, and a character below
    // 'A' would wrap to a huge index.
    if (letter < 'A' || letter > 'Z')
        return nullptr;
    return index.ByLetter[static_cast<size_t>(letter - 'A')];
}

const FeedTypeRule& DriverIdRule()
{
    return DriverIdLines;
}
