/*
 * Writes a session's SessionInfo row by two routes. WriteSessionInfoRow fills the table handle's
 * row buffer and posts it, adding the row when the session has none. The clock and the feed tail
 * go past that buffer, as cached UPDATE statements on the handle's own connection, so they never
 * add a row.
 */
#include "sessiondb/sessioninforows.h"

#include "sessiondb/sqlite.h"
#include "sessiondb/sqltable.h"

namespace {

// An empty optional leaves the field untouched, so writers that know different columns do not wipe
// each other's values.
template <class T> void SetIfPresent(SqlTable& table, QStringView column, const std::optional<T>& value)
{
    if (value)
        table.setField(column, *value);
}

// The columns an older session database may lack.
template <class T> void SetIfPresentAndKnown(SqlTable& table, QStringView column, const std::optional<T>& value)
{
    // A value whose column is missing is dropped without an error, and the rest of the row is
    // still written.
    if (value && table.hasColumn(column))
        table.setField(column, *value);
}

} // namespace

void WriteSessionInfoRow(SqlTable& table, const SessionInfoRow& row)
{
    try {
        table.EditOrInsert(QStringLiteral("SessionCode"), {row.SessionCode});
        table.setField(u"SessionCode", row.SessionCode);
        SetIfPresent(table, u"EventName", row.EventName);
        SetIfPresent(table, u"EventShortName", row.EventShortName);
        SetIfPresent(table, u"RunName", row.RunName);
        SetIfPresent(table, u"Series", row.Series);
        SetIfPresent(table, u"RunType", row.RunType);
        SetIfPresentAndKnown(table, u"StartDate", row.StartDate);
        SetIfPresent(table, u"StartTime", row.StartTime);
        SetIfPresent(table, u"StartDateTime", row.StartDateTime);
        SetIfPresent(table, u"QLaps", row.QLaps);
        SetIfPresent(table, u"PitLaps", row.PitLaps);
        SetIfPresent(table, u"TrackName", row.TrackName);
        SetIfPresentAndKnown(table, u"Venue", row.Venue);
        SetIfPresent(table, u"TrackLength", row.TrackLength);
        SetIfPresent(table, u"Sections", row.Sections);
        SetIfPresentAndKnown(table, u"TimeDivisor", row.TimeDivisor);
        table.post();
    } catch (...) {
        // Without this the handle would keep a half-filled row after the exception leaves.
        table.cancel();
        throw;
    }
}

void WriteSessionClock(SqlTable& table, const QString& sessionCode, double timeOfDay, double elapsedSeconds,
                       double remainingSeconds)
{
    // Both columns are required: a table with only one of them gets no clock at all.
    if (sessionCode.isEmpty() || !table.isOpen() || !table.hasColumn(u"ClockTOD") || !table.hasColumn(u"ClockElapsed"))
        return;
    const bool remaining = table.hasColumn(u"ClockRemaining");
    SqlStatement& update = table.database().cached(
        "UPDATE " + QuoteSqlName(table.tableName()).toUtf8() +
        (remaining ? " SET ClockTOD = ?, ClockElapsed = ?, ClockRemaining = ? WHERE SessionCode = ?"
                   : " SET ClockTOD = ?, ClockElapsed = ? WHERE SessionCode = ?"));
    // The session code binds last, at index 4 with ClockRemaining and at 3 without it.
    int column = 1;
    update.bindDouble(column++, timeOfDay);
    update.bindDouble(column++, elapsedSeconds);
    if (remaining)
        update.bindDouble(column++, remainingSeconds);
    update.bindText(column, sessionCode);
    update.execute();
}

void WriteFeedTail(SqlTable& table, const QString& sessionCode, std::string_view tail)
{
    if (sessionCode.isEmpty() || !table.isOpen() || !table.hasColumn(u"FeedTail"))
        return;
    SqlStatement& update = table.database().cached("UPDATE " + QuoteSqlName(table.tableName()).toUtf8() +
                                                   " SET FeedTail = ? WHERE SessionCode = ?");
    // Latin-1 turns each byte into one character, so bytes that are not valid UTF-8 survive; the
    // explicit size means the tail needs no terminating zero.
    update.bindText(1, QString::fromLatin1(tail.data(), qsizetype(tail.size())));
    update.bindText(2, sessionCode);
    update.execute();
}
