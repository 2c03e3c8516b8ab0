#include <benchmark/benchmark.h>

#include "decodedrace.h"
#include "model/racemodel.h"
#include "replaystat/feedreplayer.h"
#include "reports/analyses/core/bestlaptable.h"
#include "sessiondb/sessiondatabase.h"
#include "sessiondb/sqlite.h"
#include "sqliteexec.h"

#include <sqlite3.h>

#include <string>

namespace {

// The 24-hour race (60 cars, about 700 laps a car, 20 sections) decoded into a model and a
// session database once, its views pointed at the live data.
FeedReplayer& BestLapRace()
{
    static FeedReplayer* replayer = DecodeGeneratedRace(24, true);
    return *replayer;
}

} // namespace

// The update of F4: the table emptied and filled again, one row per car (first argument 0) or per
// driver (1), from the model (second argument 0) or from the session database (1: each car's or
// driver's best lap read from SessionLog and its sections from SectionLog; the SessionLog index is
// made at the first refresh, before timing).
static void BM_BestLapRefresh(benchmark::State& state)
{
    FeedReplayer& race = BestLapRace();
    BestLapTable table(race.Model(), race.Database(), nullptr);
    table.Options.ShowAll = true;
    table.Options.ExcludeOtherClasses = false;
    table.Options.ShowByDrivers = state.range(0) != 0;
    table.Options.UseDatabase = state.range(1) != 0;
    table.Rebuild();
    for (auto _ : state)
        table.Refill();
    state.counters["rows"] = double(table.Table()->rowCount());
    if (!table.Error().isEmpty())
        state.SkipWithError(table.Error().toStdString().c_str());
}
BENCHMARK(BM_BestLapRefresh)->Args({0, 0})->Args({1, 0})->Args({0, 1})->Args({1, 1})->Unit(benchmark::kMillisecond);

namespace {

// The query plan of one statement, its steps joined by "; ".
std::string QueryPlan(sqlite3* db, const std::string& sql)
{
    sqlite3_stmt* q = nullptr;
    std::string plan;
    if (sqlite3_prepare_v2(db, ("EXPLAIN QUERY PLAN " + sql).c_str(), -1, &q, nullptr) == SQLITE_OK)
        while (sqlite3_step(q) == SQLITE_ROW)
            plan += std::string(plan.empty() ? "" : "; ") + reinterpret_cast<const char*>(sqlite3_column_text(q, 3));
    sqlite3_finalize(q);
    return plan;
}

} // namespace

// The floor of the database mode: SQLite alone running the refresh's statements on the same
// database with the same indexes (the car or driver list, each one's best lap, that lap's
// sections), each value taken by its type; no model, no table written.
static void BM_BestLapDatabaseSqliteFloor(benchmark::State& state)
{
    FeedReplayer& race = BestLapRace();
    SessionDatabase& db = race.Database();
    const bool byDrivers = state.range(0) != 0;
    {
        BestLapTable table(race.Model(), db, nullptr);
        table.Options.ShowByDrivers = byDrivers;
        table.Options.UseDatabase = true;
        table.Rebuild(); // makes the SessionLog index, as before the timed refreshes
    }
    sqlite3* handle = db.Session.handle();
    const std::string sessionLog = QuoteSqlName(db.SessionLogTable->tableName()).toStdString();
    const std::string sectionLog = QuoteSqlName(db.SectionLogTable->tableName()).toStdString();
    const std::string listSql =
        byDrivers ? "SELECT DISTINCT Number, Driver, Class FROM " + sessionLog + " ORDER BY Number, Driver, Class"
                  : "SELECT DISTINCT Number, Class FROM " +
                        QuoteSqlName(db.CompetitorsTable->tableName()).toStdString() + " ORDER BY Number, Class";
    const std::string bestSql = "SELECT Driver, LapTime, Laps, MinGapOnStraights, ElapsedTime, TOD, SessionCode FROM " +
                                sessionLog + " WHERE Number = ?1" + (byDrivers ? " AND Driver = ?2" : "") +
                                " AND LapTime > 0 AND Laps IS NOT NULL AND LapTime >= FastTime"
                                " AND (Status IS NULL OR upper(Status) NOT IN ('INVALIDATED', 'DELETED'))"
                                " ORDER BY LapTime ASC, rowid ASC LIMIT 1";
    const std::string sectionsSql = "SELECT Section, SectionTime FROM " + sectionLog +
                                    " WHERE SessionCode = ?1 AND Number = ?2 AND Lap = ?3 ORDER BY Section, rowid";
    state.SetLabel("best: " + QueryPlan(handle, bestSql) + " | sections: " + QueryPlan(handle, sectionsSql));
    int64_t rows = 0;
    for (auto _ : state) {
        sqlite3_stmt* list = SqlitePrepare(handle, listSql);
        sqlite3_stmt* best = SqlitePrepare(handle, bestSql);
        sqlite3_stmt* sections = SqlitePrepare(handle, sectionsSql);
        int64_t sum = 0;
        rows = 0;
        while (sqlite3_step(list) == SQLITE_ROW) {
            if (sqlite3_column_bytes(list, 0) == 0)
                continue;
            sqlite3_reset(best);
            sqlite3_bind_value(best, 1, sqlite3_column_value(list, 0));
            if (byDrivers)
                sqlite3_bind_value(best, 2, sqlite3_column_value(list, 1));
            if (sqlite3_step(best) != SQLITE_ROW)
                continue;
            ++rows;
            sum += SqliteTakeRow(best);
            sqlite3_reset(sections);
            sqlite3_bind_value(sections, 1, sqlite3_column_value(best, 6));
            sqlite3_bind_value(sections, 2, sqlite3_column_value(list, 0));
            sqlite3_bind_int64(sections, 3, sqlite3_column_int64(best, 2));
            while (sqlite3_step(sections) == SQLITE_ROW)
                sum += SqliteTakeRow(sections);
        }
        sqlite3_finalize(sections);
        sqlite3_finalize(best);
        sqlite3_finalize(list);
        benchmark::DoNotOptimize(sum);
    }
    state.counters["rows"] = double(rows);
}
BENCHMARK(BM_BestLapDatabaseSqliteFloor)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
