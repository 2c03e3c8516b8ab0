#pragma once

// The message-type decoders that the dispatch table calls, one per type, each in its own file.

#include "feed/feeddispatch.h"

#include <QString>

struct TSessionInfo;

// $V: the feed and protocol versions.
int32_t DecodeVersion(FeedContext& context);

// $C: a completed lap or a car's standing (position, laps, times, gaps, lap record, rows).
int32_t DecodeCompletedLap(FeedContext& context);

// $H: the heartbeat of the main feed (session clock, laps to go, flag periods).
int32_t DecodeHeartbeat(FeedContext& context);

// $R: the run information (session code, event and run names, SessionInfo row).
int32_t DecodeRunInformation(FeedContext& context);

// The run id a "$R" message names (field 2, hexadecimal); throws when it cannot be read.
int32_t RunIdOfRunInformation(const FeedFields& fields);

// The feed's new-session rule: the run id went from one above 0 to another one that is not 95.
bool StartsNewRun(int32_t previousRunId, int32_t runId);

// Whether the run message just decoded begins another session than the one held before it: the
// feed's new-session rule, or, where the held session's run id is not known (a session restored
// from its database holds cars but no run id), a first run id other than 95 naming another session
// code. A run of the same code goes on with the held session.
bool StartsOtherSession(int32_t previousRunId, const QString& previousSessionCode, bool carsHeld, int32_t runId,
                        const QString& sessionCode);

// What a "$R" names of the session besides its run id: the session code, event, run name and type,
// title and series. A session kept when another run's message came (the user refused the new
// session) gets its own back.
struct RunNaming
{
    QString SessionCode;
    QString EventName;
    QString EventShortName;
    QString RunName;
    QString RunType;
    QString Title;
    QString Series;
};
RunNaming RunNamingOf(const TSessionInfo& session);
void PutRunNaming(TSessionInfo& session, const RunNaming& naming);

// $F: the flag in force, the flag totals and the flag periods.
int32_t DecodeFlag(FeedContext& context);

// $X: the heartbeat of the second feed family.
int32_t DecodeSecondHeartbeat(FeedContext& context);

// $E: a car's entry (driver, transponder, start position, class and further texts).
int32_t DecodeEntry(FeedContext& context);

// $D: invalidates a lap in the race model ("I") or marks it deleted in the session log ("D").
int32_t DecodeLapDeletion(FeedContext& context);

// "$VEXA:" lines holding "DRIVERID": the driver now in the car with a transponder.
int32_t DecodeDriverId(FeedContext& context);

// $I: marks a lap's session-log row invalidated.
int32_t DecodeInvalidLap(FeedContext& context);

// $N: the new leader; read and not applied.
int32_t DecodeNewLeader(FeedContext& context);

// $Y: a car's intermediate rank.
int32_t DecodeMessageY(FeedContext& context);

// $B: the biometric readings of a car's driver.
int32_t DecodeBiometric(FeedContext& context);

// $T: the track's names, length and sections; the track is rebuilt from them.
int32_t DecodeTrack(FeedContext& context);

// $U: the timing lines' distances from the start/finish line; TimelineLayoutChanged when the
// layout's start/finish lines differ from the track's.
int32_t DecodeTimelineLayout(FeedContext& context);

// $Q: the qualifying state of one car (ranks, qualifying laps, status, points) and its row of the
// Session table.
int32_t DecodeQualifying(FeedContext& context);

// $O: the overall state of one car (position, laps or qualifying figures, points, push-to-pass,
// tyre, lap speeds, passes).
int32_t DecodeOverall(FeedContext& context);

// $P: a telemetry sample of one car (tyre, push-to-pass); never creates a car.
int32_t DecodeTelemetry(FeedContext& context);

// $A: a race-control announcement stored by number; the pit-lane state and "TEMP:" weather reports.
int32_t DecodeAnnouncement(FeedContext& context);

// $M: a text of the second feed source as a status line (5 or 0), the pit-lane state, and the
// manufacturer points (-1).
int32_t DecodeMessageM(FeedContext& context);

// $W: a weather-station reading: the session's weather, the timing lines' temperatures, the track
// temperature, the weather log and the weather table.
int32_t DecodeWeather(FeedContext& context);

// $S: a section time of a car: the section in its lap, the session's start time of day, bests,
// averages, pit stops and the SectionLog row.
int32_t DecodeSectionTime(FeedContext& context);

// $L: a car crossing a timing line: gaps, laps at the start/finish line, stints, the car's status
// and place on the track, the crossing history with passes and the LineCrossingLog row. The
// competitor's index, or -1 when the car or the timing line is unknown.
int32_t DecodeLineCrossing(FeedContext& context);
