#pragma once

// Flag periods as the heartbeat, flag and second-family heartbeat messages keep them: one
// TFlagInfo per period in the race model's FlagHistory and one row per period in the FlagTimes
// table of the session database.

#include <cstdint>
#include <optional>
#include <string_view>

class QString;

struct FeedContext;
struct TFlagInfo;
struct TSessionInfo;
class RaceModel;
class SqlTable;

// Whether a track status (or a feed field) begins with the flag letter.
bool StartsWithFlag(const QString& status, char letter);
bool StartsWithFlag(std::string_view status, char letter);

// Reads a flag period number (hexadecimal) into `number`; an unreadable one leaves it as it is.
void ReadFlagNumber(std::string_view field, int32_t& number);

// Time units per millisecond of the session (its TimeDivisor, at least 1).
int32_t SessionTimeUnits(const TSessionInfo& session);

// Copies the session's running totals into a period: the green, yellow and red times (seconds in
// the session) as rounded time units, the green and yellow laps, yellow periods, lead changes and
// average speed, and the period's start (the session's last flag change) in time units.
void TakeSessionTotals(TFlagInfo& period, const TSessionInfo& session);

// The lap the leader of the running order is on (its CurrentLapIndex; for a car of the feed's
// snapshot that has no lap index yet, the lap after its completed laps), when the running order
// holds a car and its entry 1 names a competitor of the list.
std::optional<int32_t> RunningLeaderLap(const RaceModel& model);

// The number of the running order's leader (its entry 1), or empty when there is none.
QString RunningLeaderNumber(const RaceModel& model);

// The FlagTimes table when a row may be written now: a session database is open, row logging is
// on and the table is open. Null otherwise: the decoders then keep the flag history only.
SqlTable* WritableFlagTimes(const FeedContext& context);

// Makes a row of `session` ready for writing the period's columns: a new row for a new period,
// else the row of the last period (the most recently added row; a new one when the table has none
// or that row is another session's: a database can hold several sessions).
void BeginFlagRow(SqlTable& table, const QString& session, bool newPeriod);

// Makes the row of the last period of `session` (the most recently added row) the one being
// edited; false, with nothing to edit, when the table has none or that row is another session's.
bool EditLastFlagRow(SqlTable& table, const QString& session);

// Writes the time of day at which a period begins (the session's last feed time, in the hour
// offset of the clock texts) as the row's "TOD"; nothing before the feed gave a time of day.
void SetFlagStartTimeOfDay(SqlTable& table, const TSessionInfo& session);

// Writes the period's totals to the row being written: "TrackStatus", "GreenTime", "GreenLaps",
// "YellowTime", "YellowLaps", "RedTime", "NumYellows", "LeadChanges", "AverageSpeed" and the
// period's start, "ElapsedTime" (a restored session goes on with the period from there).
void SetFlagTotalColumns(SqlTable& table, const TFlagInfo& period);
