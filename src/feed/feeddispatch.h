#pragma once

// The dispatch table: for every message type its switch, how it fares during a replay jump and
// under the session filter, the result of a decoded message, how a decoder failure is answered,
// and its decoder.
//
// A decoder is a plain function, one per message type, living in its own file
// (decode_<family>.cpp) and declared in feed/decoders.h. It gets the context of the message and
// reads the fields through the context's cursor, which stands at field 1.

#include "feed/feedfields.h"

#include <cstdint>

class RaceModel;
struct SessionDatabase;
class TTallyrig;

// What a decoder works with for one message.
struct FeedContext
{
    FeedContext(TTallyrig& tallyrig, RaceModel& model, SessionDatabase* database, FeedCursor& fields,
                const FeedFields& message)
        : Tallyrig(tallyrig), Model(model), Database(database), Fields(fields), Message(message)
    {
    }

    TTallyrig& Tallyrig;       // settings, switches, versions and counters of the decoder
    RaceModel& Model;          // the race model the message is applied to
    SessionDatabase* Database; // the open session database, or none: then no row is written
    FeedCursor& Fields;        // the message's fields, from field 1 on
    const FeedFields& Message; // the same fields by number (field 0 is the type tag)

    // The local clock (the rig's LocalClock), read at the first call and then the same for the
    // rest of the message: a message takes microseconds, and every "now" it stores agrees.
    double Now()
    {
        if (!clockRead_)
            ReadClock();
        return clock_;
    }

private:
    void ReadClock();

    double clock_ = 0;
    bool clockRead_ = false;
};

// A message-type decoder; its return value is used where the type's result is the decoder's.
using FeedDecoder = int32_t (*)(FeedContext& context);

// While a replay jump runs: the message is skipped, decoded, or (telemetry) shed with the queue
// of telemetry behind it. What a jump decodes is what the session needs to go on from the point it
// reaches: the clock, the flags, the track and timeline layout and the entries (and a run message
// naming another run); laps, crossings and section times of the skipped part are lost.
enum class FeedJumpRule : uint8_t { Skip, Decode, Shed };

// A failure inside the decoder (a number that cannot be read and the like): the message yields
// -1; the failure is ignored and the type's result stands; or the failure goes on to the caller.
enum class FeedFailureRule : uint8_t { Fail, Ignore, Raise };

struct FeedTypeRule
{
    // Result of a decoded message taken from the decoder's own return value.
    static constexpr int32_t DecoderResult = INT32_MIN;

    char Letter;       // type letter; 0 for the driver-id lines ("$VEXA:" prefix)
    int Switch;        // index of the type's switch, -1 when it has none
    FeedJumpRule Jump; // while a replay jump runs
    bool Filtered;     // whether the session filter applies
    int32_t Result;    // result of a decoded message, or DecoderResult
    FeedFailureRule Failure;
    FeedDecoder Decoder; // null while the type has no decoder: the message is accepted, result 0
};

// The rule of a type letter, or null for a letter the feed does not use.
const FeedTypeRule* FindFeedTypeRule(char letter);

// The rule of the driver-id lines, whose tag begins "$VEXA:".
const FeedTypeRule& DriverIdRule();
