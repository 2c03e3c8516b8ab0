#pragma once

// The message handlers of the web-socket JSON feed, one per message, called by VexaFeed's dispatch
// with the line's object. They write the live race model directly (the caller holds the input
// lock), keep the model's own indexes true, raise events through the feed and write no database
// row. A handler that finds no valid competitor, section or timing line changes nothing and logs
// nothing. Handlers may throw EJsonError (a member of the wrong kind read without a kind test):
// the feed logs it and goes on with the next line.

#include "feed/feedfields.h"
#include "feed/websocket/vexafeed.h"

#include <QByteArrayView>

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
};

// Competitor look-ups of the handlers: the index when it is valid, else -1.
// By car number: found, or created with the registry's defaults.
int VexaCarByNumber(RaceModel& model, const QString& number);
// By the web feed's entry id (ZorvikEntryId).
int VexaCarByEntryId(const RaceModel& model, int32_t entryId);

// Session-level messages.
void ApplyVexaHeartbeat(VexaLine& line);      // "$H"
void ApplyVexaRunInformation(VexaLine& line); // "$R"
void ApplyVexaAnnouncement(VexaLine& line);   // "$A"
void ApplyVexaTimeZone(VexaLine& line);       // "$VEXA:TZ"
void ApplyVexaWeather(VexaLine& line);        // "$VEXA:WEATHER"
void ApplyVexaTrack(VexaLine& line);          // "$T"
void ApplyVexaPositions(VexaLine& line);      // an object with "_type" and "positions"
