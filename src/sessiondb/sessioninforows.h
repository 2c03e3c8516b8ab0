#pragma once

// The SessionInfo table: one row per session, found by its session code, holding what is known
// of the session and its track. The run-information decoder (the event and run), the track
// definition (the track) and the import of a whole session (all of it) write it through
// WriteSessionInfoRow, each with the columns it knows; the heartbeat keeps the session clock in
// it through WriteSessionClock and every drain the end of the feed text it committed through
// WriteFeedTail; nothing else writes the table.

#include <QString>

#include <cstdint>
#include <optional>
#include <string_view>

class SqlTable;

// One write of a session's SessionInfo row: the key and the columns that are set. A column
// without a value is left as the row has it.
struct SessionInfoRow
{
    QString SessionCode;
    std::optional<QString> EventName;
    std::optional<QString> EventShortName;
    std::optional<QString> RunName;
    std::optional<QString> Series;
    std::optional<QString> RunType;
    std::optional<int32_t> StartDate; // left out when the table has no such column
    std::optional<int32_t> StartTime;
    std::optional<double> StartDateTime;
    std::optional<int32_t> QLaps;
    std::optional<int32_t> PitLaps;
    std::optional<QString> TrackName;
    std::optional<QString> Venue; // left out when the table has no such column
    std::optional<double> TrackLength;
    std::optional<int32_t> Sections;
    // Time units per millisecond the session's times are stored in; left out when the table
    // has no such column (a database of an older layout, whose times are all in milliseconds).
    std::optional<int32_t> TimeDivisor;
};

// Finds the session's row by "SessionCode" and edits it, or inserts one; sets SessionCode and the
// columns with a value, and posts it. `table` is the SessionInfo table, open. A failure drops the
// unposted row and is thrown.
void WriteSessionInfoRow(SqlTable& table, const SessionInfoRow& row);

// The session clock as the last heartbeat set it: its time of day (a date-time) into "ClockTOD",
// the session's elapsed seconds into "ClockElapsed" and its remaining seconds into
// "ClockRemaining" of the session's row, so that a restore shows the clock the live screen showed
// last. Only an existing row is written, and only the columns the table has ("ClockRemaining" came
// later; a database of an older layout keeps the others, and one older still is left as it is).
void WriteSessionClock(SqlTable& table, const QString& sessionCode, double timeOfDay, double elapsedSeconds,
                       double remainingSeconds);

// The end of the feed text decoded into the session up to this commit (feed bytes, kept as Latin-1
// text) into "FeedTail" of the session's row, so that a restore after a crash can tell which text
// fed again the database already holds. Only an existing row is written, and only when the table
// has the column.
void WriteFeedTail(SqlTable& table, const QString& sessionCode, std::string_view tail);
