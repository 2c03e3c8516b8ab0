#include <benchmark/benchmark.h>

#include "decodedrace.h"
#include "feed/feedinput.h"
#include "model/racemodel.h"
#include "replaystat/feedreplayer.h"
#include "reports/timecards/core/stintreporttable.h"
#include "sessiondb/sessiondatabase.h"
#include "sqliteexec.h"

#include <sqlite3.h>

#include <memory>
#include <string>

namespace {

// The 24-hour race of the generator's default field (60 cars, seed 1) decoded into a model and a
// session database once.
FeedReplayer& StintRace()
{
    static FeedReplayer* replayer = DecodeGeneratedRace(24, false);
    return *replayer;
}

} // namespace

// One fill of the stint report of every classed car at the race's end (the refill a display
// tick runs): the table emptied and a row written per stint.
static void BM_StintReportFillAllCars(benchmark::State& state)
{
    FeedReplayer& race = StintRace();
    std::mutex lock;
    StintReportTable table(race.Model(), race.Database(), lock, false, 0);
    StintReportOptions options;
    options.IncludeAllCars = true;
    options.DriveTimes = DriveTimeLimits{6LL * 3600 * 1000, 4LL * 3600 * 1000};
    table.RefreshStintTimes(options);
    for (auto _ : state)
        table.RefreshStintTimes(options);
    state.counters["rows"] = double(table.Table()->rowCount());
    table.Drop();
}
BENCHMARK(BM_StintReportFillAllCars)->Unit(benchmark::kMillisecond);

// The floor: SQLite alone emptying a temporary table of the same 20 columns and 4 indexes and
// inserting the same number of rows through one prepared statement in one transaction.
static void BM_StintReportFillSqliteFloor(benchmark::State& state)
{
    int stints = 0;
    for (const TCompetitorInfo& car : StintRace().Model().CompetitorList)
        stints += int(car.Stints.size());
    sqlite3* db = nullptr;
    sqlite3_open(":memory:", &db);
    SqliteExec(db, "CREATE TEMP TABLE s (Car VARCHAR(20), Driver VARCHAR(80), TOD_IN DATETIME, TOD_OUT DATETIME, "
                   "Elapsed_IN DOUBLE, Elapsed_OUT DOUBLE, Lap_IN INTEGER, Lap_OUT INTEGER, InRank INTEGER, "
                   "OutRank INTEGER, Laps INTEGER, Average DOUBLE, GL INTEGER, GLapTime DOUBLE, YL INTEGER, "
                   "YLapTime DOUBLE, FL INTEGER, FLapTime DOUBLE, Duration DOUBLE, TimeInWindow DOUBLE);"
                   "CREATE INDEX temp.s_Driver ON s (Driver); CREATE INDEX temp.s_Lap ON s (Lap_IN);"
                   "CREATE INDEX temp.s_ElapsedTime ON s (Elapsed_IN); CREATE INDEX temp.s_TOD ON s (TOD_IN);");
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO s VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)", -1, &insert, nullptr);
    for (auto _ : state) {
        SqliteExec(db, "BEGIN; DELETE FROM s;");
        for (int i = 0; i < stints; ++i) {
            sqlite3_bind_text(insert, 1, "123", -1, SQLITE_STATIC);
            sqlite3_bind_text(insert, 2, "Driver Name", -1, SQLITE_STATIC);
            for (int c = 3; c <= 20; ++c)
                sqlite3_bind_double(insert, c, i * 1.5 + c);
            sqlite3_step(insert);
            sqlite3_reset(insert);
        }
        SqliteExec(db, "COMMIT;");
    }
    state.counters["rows"] = double(stints);
    sqlite3_finalize(insert);
    sqlite3_close(db);
}
BENCHMARK(BM_StintReportFillSqliteFloor)->Unit(benchmark::kMillisecond);
