#include "sessiondb/crossinglogflags.h"

#include "sessiondb/linecrossinglog.h"
#include "sessiondb/sessiondatabase.h"

void StampCrossingLogFlags(SessionDatabase* db, const std::vector<CrossingLogFlagRange>& ranges)
{
    const SqlTable* table = OpenLineCrossingLog(db);
    if (!table || ranges.empty())
        return;
    // The table name is the handle's own; the flags and times are bound parameters. The range test
    // on ElapsedTime lets each statement walk only its part of the ElapsedTime index.
    const QByteArray sql = "UPDATE " + QuoteSqlName(table->tableName()).toUtf8() +
                           " SET TrackStatus=?1 WHERE ElapsedTime>=?2 AND ElapsedTime<?3 AND ElapsedTime>0"
                           " AND TrackStatus IS NOT ?1";
    SqlTransaction transaction(db->Session);
    for (const CrossingLogFlagRange& range : ranges) {
        if (range.flag.isEmpty() || range.to <= range.from)
            continue;
        SqlStatement& update = db->Session.cached(sql);
        update.bindText(1, range.flag);
        update.bindInt64(2, range.from);
        update.bindInt64(3, range.to);
        update.execute();
    }
    transaction.commit();
}
