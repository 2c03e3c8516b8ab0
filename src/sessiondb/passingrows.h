#pragma once

// The LineCrossingLog rows behind the pass counts: the cars that crossed two timing lines inside
// the stretch of time in which one car went from the first line to the second.

#include "model/lapenginerows.h" // PassingRow

#include <QString>

#include <cstdint>
#include <functional>

struct SessionDatabase;

// Each reading takes the rows of one session (`session`, their SessionCode) only; a session without
// a code (the feed never named it) reads every row, as in a database of one session.

// Visits, once each, the LineCrossingLog rows of crossings of `toLine` strictly between `from`
// and `to` by cars that also crossed `fromLine` strictly between them (in either order). The line
// names and times are bound parameters; the table name is the handle's own, quoted. Nothing
// without a database, a LineCrossingLog handle or an open connection; errors of the query are
// thrown (SqlError).
void ForEachPassingRow(SessionDatabase* db, const QString& session, int64_t from, const QString& fromLine, int64_t to,
                       const QString& toLine, const std::function<void(const PassingRow&)>& visit);

// Visits every LineCrossingLog row (number, timing line, lap, elapsed time, track status), in no
// particular order. Nothing without a database, handle or connection; errors are thrown (SqlError).
void ForEachCrossingLogRow(SessionDatabase* db, const QString& session,
                           const std::function<void(const CrossingLogRow&)>& visit);

// Gives LineCrossingLog an index on (TimeLine, ElapsedTime) unless it has it, so that each query
// above reads only the crossings of its two lines inside its window. The index is named after the
// table ("<table>_LineTime") and lives beside it (a temporary table gets a temporary index).
// Nothing without a database or handle; errors are thrown (SqlError).
void EnsurePassingRowsIndex(SessionDatabase* db);
