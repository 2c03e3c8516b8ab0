#include <benchmark/benchmark.h>

#include "dayracerows.h"
#include "sessiondb/sessiondatabase.h"
#include "sessiondb/sessionmerge.h"
#include "sessiondb/sqlite.h"
#include "sqliteexec.h"
#include "support/sessiondbsupport.h"

#include <QTemporaryDir>

#include <sqlite3.h>

#include <algorithm>
#include <memory>
#include <string>

// Merge Sessions of a 24-hour race into an empty session database: 60 cars of 700 laps, with
// 42,000 lap rows, 840,000 section rows (20 a lap) and 420,000 crossing rows (10 a lap), about
// 1.3 million rows. Beside it the floor: SQLite alone appending the same rows with the same
// statements (ATTACH, one INSERT … SELECT a table, one transaction) on a bare connection.

namespace {

struct MergeSource
{
    QTemporaryDir dir;
    QString file;

    MergeSource()
    {
        SessionDatabase db;
        OpenTestSessionDatabase(db, dir.path(), QStringLiteral("24h_source.abs"));
        file = db.Session.fileName();
        DayRaceShape shape;
        shape.lines = 10;
        WriteDayRaceRows(db.Session, shape);
    }
};

MergeSource& Source()
{
    static MergeSource source;
    return source;
}

// An empty session database of the program's schema, in a folder of its own.
struct MergeTarget
{
    QTemporaryDir dir;
    SessionDatabase db;
    MergeTarget() { OpenTestSessionDatabase(db, dir.path(), QStringLiteral("target.abs")); }
};

void BM_MergeDay(benchmark::State& state)
{
    MergeSource& source = Source();
    int64_t rows = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto target = std::make_unique<MergeTarget>();
        state.ResumeTiming();
        const SessionMergeResult result = MergeSessionDatabase(target->db.Session, source.file);
        rows += result.Rows;
        if (!result.Merged)
            state.SkipWithError("the merge failed");
        state.PauseTiming();
        target.reset();
        state.ResumeTiming();
    }
    state.counters["rows"] = benchmark::Counter(double(rows) / double(std::max<int64_t>(1, state.iterations())));
}
BENCHMARK(BM_MergeDay)->Unit(benchmark::kMillisecond)->Iterations(3);

// The columns of a table, quoted and joined with commas, leaving "IDX" out.
std::string MergeColumns(sqlite3* db, const char* table)
{
    std::string columns;
    sqlite3_stmt* q = SqlitePrepare(db, std::string("SELECT name FROM pragma_table_info('") + table + "')");
    while (sqlite3_step(q) == SQLITE_ROW) {
        const std::string name = reinterpret_cast<const char*>(sqlite3_column_text(q, 0));
        if (name == "IDX")
            continue;
        columns += (columns.empty() ? "\"" : ", \"") + name + "\"";
    }
    sqlite3_finalize(q);
    return columns;
}

void BM_MergeDaySqliteFloor(benchmark::State& state)
{
    MergeSource& source = Source();
    for (auto _ : state) {
        state.PauseTiming();
        auto target = std::make_unique<MergeTarget>();
        const QString file = target->db.Session.fileName();
        target->db.Session.close();
        target->db.Weather.close();
        sqlite3* db = nullptr;
        sqlite3_open(file.toUtf8().constData(), &db);
        SqliteExec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; PRAGMA cache_size=-32768; "
                       "PRAGMA wal_autocheckpoint=10000; PRAGMA temp_store=MEMORY;");
        state.ResumeTiming();
        SqliteExec(db, "ATTACH DATABASE '" + source.file.toStdString() + "' AS tmpDB");
        SqliteExec(db, "BEGIN");
        for (const char* table :
             {"SessionInfo", "Competitors", "Session", "SessionLog", "SectionLog", "LineCrossingLog"}) {
            const std::string columns = MergeColumns(db, table);
            SqliteExec(db, std::string("INSERT INTO main.\"") + table + "\" (" + columns + ") SELECT " + columns +
                               " FROM tmpDB.\"" + table + "\" ORDER BY rowid");
        }
        SqliteExec(db, "COMMIT");
        SqliteExec(db, "DETACH DATABASE tmpDB");
        state.PauseTiming();
        sqlite3_close(db);
        target.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_MergeDaySqliteFloor)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
