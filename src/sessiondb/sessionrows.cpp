/*
 * Writes car and lap rows through an SqlTable that the caller has already opened. Three of the
 * four writers follow one path: put the table into insert or edit state, set fields, then post,
 * all inside a guard that cancels on an exception. The standing columns go through one helper for
 * both tables, so the two must share those column names. Marking a lap as deleted takes another
 * route, an UPDATE run on the table's database without moving to a row.
 */
#include "sessiondb/sessionrows.h"

#include "sessiondb/sqlite.h"
#include "sessiondb/sqltable.h"

namespace {

const QString SessionRowKey = QStringLiteral("SessionCode;Number");
// The names pair by position with the values given to locate in InvalidateSessionLogLap, so
// reorder both together.
const QString InvalidatedLapKey = QStringLiteral("SessionCode;Number;ElapsedTime;TransponderID");

// The table must already be in insert or edit state. Plain members are written even at their
// default of 0 or empty text, so a caller that fills in only some of them overwrites the other
// columns too.
void SetStandingColumns(SqlTable& table, const SessionStanding& s)
{
    table.setField(u"Class", s.Class);
    table.setField(u"Rank", qlonglong(s.Rank));
    table.setField(u"Laps", qlonglong(s.Laps));
    table.setField(u"ElapsedTime", qlonglong(s.ElapsedTime));
    if (s.TOD)
        table.setField(u"TOD", qlonglong(*s.TOD));
    table.setField(u"LapTime", qlonglong(s.LapTime));
    table.setField(u"LapStatus", s.LapStatus);
    table.setField(u"FastTime", qlonglong(s.FastTime));
    table.setField(u"FastLap", qlonglong(s.FastLap));
    table.setField(u"TimeBLeader", qlonglong(s.TimeBLeader));
    table.setField(u"LapsBLeader", qlonglong(s.LapsBLeader));
    table.setField(u"TimeBPrec", qlonglong(s.TimeBPrec));
    table.setField(u"LapsBPrec", qlonglong(s.LapsBPrec));
    table.setField(u"OverallRank", qlonglong(s.OverallRank));
    table.setField(u"OverallBestTime", qlonglong(s.OverallBestTime));
    table.setField(u"Status", s.Status);
    if (s.TrackStatus)
        table.setField(u"TrackStatus", *s.TrackStatus);
    table.setField(u"PitStops", qlonglong(s.PitStops));
    table.setField(u"LastPitLap", qlonglong(s.LastPitLap));
    table.setField(u"StartPosition", qlonglong(s.StartPosition));
    table.setField(u"LapsLed", qlonglong(s.LapsLed));
    if (s.LeaderLap)
        table.setField(u"LeaderLap", qlonglong(*s.LeaderLap));
}

void SetQualifyingColumns(SqlTable& table, const SessionQualifying& q)
{
    // The order matches LapTimes: index 0 goes to WUTime and index 4 to L4Time.
    static constexpr std::array<const char16_t*, 5> lapColumns{u"WUTime", u"L1Time", u"L2Time", u"L3Time", u"L4Time"};
    table.setField(u"QRank", qlonglong(q.QRank));
    for (size_t k = 0; k < lapColumns.size(); ++k)
        table.setField(lapColumns[k], qlonglong(q.LapTimes[k]));
    table.setField(u"QTime", qlonglong(q.QTime));
    table.setField(u"QLaps", qlonglong(q.QLaps));
    table.setField(u"QStatus", qlonglong(q.QStatus));
}

// Runs a row writer; a failure drops the unposted row before it goes on to the caller.
template <class Write> void Guarded(SqlTable& table, Write write)
{
    try {
        write();
    } catch (...) {
        // Cancelling comes before the rethrow because the caller's table outlives this call and
        // must not keep a half-filled row pending.
        table.cancel();
        throw;
    }
}

} // namespace

void WriteSessionRow(SqlTable& table, const SessionRow& row)
{
    Guarded(table, [&] {
        table.EditOrInsert(SessionRowKey, {row.SessionCode, row.Number});
        table.setField(u"SessionCode", row.SessionCode);
        table.setField(u"Number", row.Number);
        table.setField(u"TransponderID", row.TransponderID);
        // The two groups are independent: a row with only Qualifying makes no setField call for
        // the standing columns.
        if (row.Standing)
            SetStandingColumns(table, *row.Standing);
        if (row.Qualifying)
            SetQualifyingColumns(table, *row.Qualifying);
        table.setField(u"TimeStamp", row.TimeStamp);
        table.post();
    });
}

void InsertSessionLogRow(SqlTable& table, const SessionLogRow& row)
{
    Guarded(table, [&] {
        // No lookup comes first, so a second call for the same lap inserts again instead of
        // updating.
        table.insert();
        table.setField(u"SessionCode", row.SessionCode);
        table.setField(u"Number", row.Number);
        table.setField(u"TransponderID", row.TransponderID);
        table.setField(u"Driver", row.Driver);
        SetStandingColumns(table, row.Standing);
        table.setField(u"GapOnTrack", qlonglong(row.GapOnTrack));
        table.setField(u"PriorCar", row.PriorCar);
        table.setField(u"MinimumGap", qlonglong(row.MinimumGap));
        table.setField(u"MinGapOnStraights", qlonglong(row.MinGapOnStraights));
        table.setField(u"TimeStamp", row.TimeStamp);
        table.post();
    });
}

bool InvalidateSessionLogLap(SqlTable& table, const SessionLogLap& lap)
{
    bool found = false;
    Guarded(table, [&] {
        found = table.locate(InvalidatedLapKey, {lap.SessionCode, lap.Number, lap.ElapsedTime, lap.TransponderID});
        // This leaves only the lambda, before edit, so nothing is pending and the function returns
        // false.
        if (!found)
            return;
        table.edit();
        table.setField(u"Status", QStringLiteral("Invalidated"));
        table.post();
    });
    return found;
}

void DeleteSessionLogLap(SqlTable& table, const SessionLogLap& lap)
{
    // The table name is quoted into the text because SQL parameters stand only for values. The
    // text is then the same for every lap of a table, and the four values are bound anew on each
    // call.
    SqlStatement& update = table.database().cached(
        (QStringLiteral("UPDATE ") + QuoteSqlName(table.tableName()) +
         QStringLiteral(
             " SET Status = 'DELETED' WHERE SessionCode = ? AND Number = ? AND Laps = ? AND ElapsedTime = ?"))
            .toUtf8());
    // Parameters count from 1 in the order of the question marks. TransponderID is not among them,
    // so rows match whatever their transponder, and no match is not reported.
    update.bindText(1, lap.SessionCode);
    update.bindText(2, lap.Number);
    update.bindInt64(3, lap.Lap);
    update.bindInt64(4, lap.ElapsedTime);
    update.execute();
}
