/*
 * Reads crossing rows straight from the log table for callers that count passes, handing each row
 * to a callback as the query steps. Every function first asks for the open table handle and
 * returns quietly without one. The window query joins the table to itself, so an index on line and
 * time, made by the last function, keeps it from scanning the whole log.
 */
#include "sessiondb/passingrows.h"

#include "sessiondb/linecrossinglog.h"
#include "sessiondb/sessiondatabase.h"

void ForEachPassingRow(SessionDatabase* db, const QString& session, int64_t from, const QString& fromLine, int64_t to,
                       const QString& toLine, const std::function<void(const PassingRow&)>& visit)
{
    const SqlTable* table = OpenLineCrossingLog(db);
    if (!table)
        return;
    const QByteArray name = QuoteSqlName(table->tableName()).toUtf8();
    // ?1 from time, ?2 to time, ?3 from line, ?4 to line, ?5 session.
    const QByteArray sql =
        "SELECT DISTINCT L1.Number, L1.Lap, L1.ElapsedTime, L1.TrackStatus FROM " + name + " L1 INNER JOIN " + name +
        " L2 ON L2.Number=L1.Number AND (?5='' OR L2.SessionCode=?5) AND L2.TimeLine=?3"
        " AND L2.ElapsedTime<?2 AND L2.ElapsedTime>?1"
        " WHERE (?5='' OR L1.SessionCode=?5) AND L1.TimeLine=?4 AND L1.ElapsedTime<?2 AND L1.ElapsedTime>?1";
    SqlStatement& query = db->Session.cached(sql);
    // Both ends are exclusive: with a window of 1000 to 5000 a crossing at 1000 or 5000 is left
    // out, so the car whose own crossings set the window does not match through them.
    query.bindInt64(1, from);
    query.bindInt64(2, to);
    query.bindText(3, fromLine);
    query.bindText(4, toLine);
    query.bindText(5, session);
    PassingRow row;
    while (query.step()) {
        row.Number = query.text(0);
        row.Lap = static_cast<int32_t>(query.int64(1));
        row.ElapsedTime = query.int64(2);
        row.TrackStatus = query.text(3);
        visit(row);
    }
    // The statement stays with the connection for the next call; the reset ends its read now
    // instead of leaving it open until then.
    query.reset();
}

void ForEachCrossingLogRow(SessionDatabase* db, const QString& session,
                           const std::function<void(const CrossingLogRow&)>& visit)
{
    const SqlTable* table = OpenLineCrossingLog(db);
    if (!table)
        return;
    const QByteArray sql = "SELECT Number, TimeLine, Lap, ElapsedTime, TrackStatus FROM " +
                           QuoteSqlName(table->tableName()).toUtf8() + " WHERE (?1='' OR SessionCode=?1)";
    SqlStatement query = db->Session.prepare(sql);
    query.bindText(1, session);
    // One row object is refilled for each step, so a callback that wants to keep a row has to copy
    // it.
    CrossingLogRow row;
    while (query.step()) {
        row.Number = query.text(0);
        row.TimeLine = query.text(1);
        row.Lap = static_cast<int32_t>(query.int64(2));
        row.ElapsedTime = query.int64(3);
        row.TrackStatus = query.text(4);
        visit(row);
    }
}

void EnsurePassingRowsIndex(SessionDatabase* db)
{
    const SqlTable* table = OpenLineCrossingLog(db);
    if (!table)
        return;
    const QString& name = table->tableName();
    db->Session.exec("CREATE INDEX IF NOT EXISTS " + QuoteSqlName(name + QStringLiteral("_LineTime")).toUtf8() +
                     " ON " + QuoteSqlName(name).toUtf8() + " (TimeLine, ElapsedTime)");
}
