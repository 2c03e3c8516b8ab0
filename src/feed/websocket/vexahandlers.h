#pragma once

// The message handlers of the web-socket JSON feed, one per message, called by VexaFeed's dispatch
// with the line's object. They write the live race model directly (the caller holds the input
// lock), keep the model's own indexes true, mark what they change in the model's change set (so the
// display tick refreshes it), raise events through the feed and write no database row. A handler that finds no valid
// competitor, section or timing line changes nothing and logs nothing. Handlers may throw EJsonError (a member of the
// wrong kind read without a kind test): the feed logs it and goes on with the next line.

#include "feed/feedfields.h"
#include "feed/websocket/vexafeed.h"

#include <QByteArrayView>
#include <QStringView>

#include <cstdint>
#include <optional>

class RaceModel;
class TJsonObject;

// One line being applied.
struct VexaLine
{
    VexaFeed& Feed;
    RaceModel& Model;
    const TJsonObject& Object;
    QByteArrayView Text; // the line as received, for error-log lines

    // `prefix` directly followed by the line, as one error-log line.
    void Log(QByteArrayView prefix) const { Feed.LogError(prefix, Text); }
    // The bounds rule of the feed decoders (CheckFeedBound): the value when it keeps to the bound;
    // otherwise an error-log line and nullopt, and the caller skips the step the value would size
    // or index a list in.
    std::optional<int32_t> Bounded(int64_t value, FeedBound bound) const;
    // The lap check of the feed decoders (CheckReachableLap): whether car `car` may be given room
    // for lap `lap` (`claimedElapsed`: the message's elapsed time, 0 for none); otherwise an
    // error-log line and false, and the caller skips the step that would make room for the lap.
    bool Reachable(int car, int64_t lap, int64_t claimedElapsed) const;
};

// Competitor look-ups of the handlers: the index when it is valid, else -1.
// By car number: found, or created with the registry's defaults.
int VexaCarByNumber(RaceModel& model, const QString& number);
// By the web feed's entry id (ZorvikEntryId).
int VexaCarByEntryId(const RaceModel& model, int32_t entryId);
// The car of the line's "number" when it is a usable string (found or created), else -1.
int VexaCarOfNumber(const VexaLine& line);
// The car of the line's entry id `member`, read as a number without a kind test; -1 without one.
int VexaCarOfEntryId(const VexaLine& line, QStringView member);

// Session-level messages.
void ApplyVexaHeartbeat(VexaLine& line);      // "$H"
void ApplyVexaRunInformation(VexaLine& line); // "$R"
void ApplyVexaAnnouncement(VexaLine& line);   // "$A"
void ApplyVexaTimeZone(VexaLine& line);       // "$VEXA:TZ"
void ApplyVexaWeather(VexaLine& line);        // "$VEXA:WEATHER"
void ApplyVexaTrack(VexaLine& line);          // "$T"
void ApplyVexaPositions(VexaLine& line);      // an object with "_type" and "positions"

// Entry and driver messages.
void ApplyVexaEntry(VexaLine& line);        // "$VEXA:ENTRY"
void ApplyVexaTimingEntry(VexaLine& line);  // "$E"
void ApplyVexaCarLookup(VexaLine& line);    // "$I", "$N": the car is found or created, nothing else
void ApplyVexaDriverChange(VexaLine& line); // "$VEXA:DRIVERID"

// Lap, section and crossing messages.
void ApplyVexaCarState(VexaLine& line);       // "$C"
void ApplyVexaSectionTime(VexaLine& line);    // "$S"
void ApplyVexaLineCrossing(VexaLine& line);   // "$L"
void ApplyVexaLoopPassage(VexaLine& line);    // "$VEXA:L"
void ApplyVexaSectionPassage(VexaLine& line); // "$VEXA:S"
void ApplyVexaIntermediate(VexaLine& line);   // "$VEXA:INTPOS"

// Helpers the handlers share.
// Grows the car's lap list to hold lap number `lap` (new laps empty).
void GrowVexaLaps(TCompetitorInfo& car, int32_t lap);
// The car passed the timing line `lineIndex` named `name` at `time`: it becomes the car's last
// line, unless it is unknown (below 0) or the pit-lane loop "VIN" or "VOUT".
void MoveVexaLastLine(TCompetitorInfo& car, const QString& name, int lineIndex, int64_t time);
// "First Middle Last" with the blanks at both ends of "First Middle" and of the whole trimmed.
QString VexaDriverFullName(const TTeamDriver& driver);
