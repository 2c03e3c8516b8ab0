#pragma once

// A lap-log row of the position tests: car `number` at lap `lap` on overall place `rank` and
// class place `classRank` (0: no position), written into the session's lap log.

#include "sessiondb/sessiondatabase.h"
#include "sessiondb/sqlite.h"
#include "support/sessiondbsupport.h"

#include <QString>

inline void AddPositionLogRow(TestDatabaseModel& base, const QString& number, int lap, int rank, int classRank)
{
    SqlStatement insert =
        base.db.Session.prepare("INSERT INTO " + QuoteSqlName(base.db.SessionLogTable->tableName()).toUtf8() +
                                " (Number, Laps, Rank, ClassRank) VALUES (?, ?, ?, ?)");
    insert.bindText(1, number);
    insert.bindInt64(2, lap);
    insert.bindInt64(3, rank);
    insert.bindInt64(4, classRank);
    insert.execute();
}
