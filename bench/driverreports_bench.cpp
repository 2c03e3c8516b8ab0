#include <benchmark/benchmark.h>

#include "model/racemodel.h"
#include "racefeedgen/racefeedgenerator.h"
#include "replaystat/feedreplayer.h"
#include "reports/timecards/core/driverperformance.h"
#include "reports/timecards/core/drivetimes.h"
#include "sessiondb/sessiondatabase.h"
#include "sqliteexec.h"

#include <sqlite3.h>

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

// The two driver reports at a display tick over a long race: the driver-performance report
// (every driver's laps, best lap and Top-N averages) and the drive-times report (every driver's
// stints summed, the projection into the drive window on). Each refresh updates the rows of every
// listed car; the tables are made once, at the warm-up.

namespace {

FeedReplayer* DecodeRace(const RaceFeedSettings& settings)
{
    auto* replayer = new FeedReplayer(ReplayOptions());
    replayer->Feed(GenerateRaceFeedText(settings));
    replayer->Finish();
    return replayer;
}

QStringList AllCars(const RaceModel& model)
{
    QStringList cars;
    for (const TCompetitorInfo& car : model.CompetitorList)
        cars << car.Number;
    return cars;
}

// 60 cars of four drivers each, about 800 laps of the fastest class.
FeedReplayer& FourDriverRace()
{
    static FeedReplayer* race = [] {
        RaceFeedSettings settings;
        settings.drivers = 4;
        settings.hours = 22.5;
        return DecodeRace(settings);
    }();
    return *race;
}

// 60 cars stopping every 14 minutes for 24 hours: about 6,000 stints.
FeedReplayer& ManyStintRace()
{
    static FeedReplayer* race = [] {
        RaceFeedSettings settings;
        settings.hours = 24;
        settings.pitEveryMinutes = 14;
        return DecodeRace(settings);
    }();
    return *race;
}

// Every driver, the projection into a 6-hour drive window with a 4-hour maximum on.
DriveTimesOptions AllDriversProjected()
{
    DriveTimesOptions options;
    options.ShowAll = true;
    options.Project = true;
    options.Window = 6LL * 3600 * 1000;
    options.WindowMax = 4LL * 3600 * 1000;
    return options;
}

} // namespace

static void BM_DriverPerformanceRefresh(benchmark::State& state)
{
    FeedReplayer& race = FourDriverRace();
    const QStringList cars = AllCars(race.Model());
    DriverPerformanceTable table(race.Model(), race.Database(), 7);
    DriverPerformanceOptions options;
    options.ShowAll = true;
    table.Rebuild(cars, options);
    int rows = 0;
    for (auto _ : state)
        rows = table.Refresh(cars, options);
    state.counters["rows"] = rows;
    int laps = 0;
    for (const TCompetitorInfo& car : race.Model().CompetitorList)
        laps = std::max(laps, int(car.Laps));
    state.counters["leader_laps"] = laps;
    table.Drop();
}
BENCHMARK(BM_DriverPerformanceRefresh)->Unit(benchmark::kMillisecond);

static void BM_DriveTimesRefresh(benchmark::State& state)
{
    FeedReplayer& race = ManyStintRace();
    const QStringList cars = AllCars(race.Model());
    std::mutex lock;
    DriveTimesTable table(race.Model(), race.Database(), lock, 7);
    const DriveTimesOptions options = AllDriversProjected();
    table.Rebuild(cars, options);
    const ReportTable* made = table.Table();
    int rows = 0;
    for (auto _ : state)
        rows = table.Refresh(cars, options);
    if (table.Table() != made)
        state.SkipWithError("the table was made again after the warm-up");
    int stints = 0;
    for (const TCompetitorInfo& car : race.Model().CompetitorList)
        stints += int(car.Stints.size());
    state.counters["rows"] = rows;
    state.counters["stints"] = stints;
    table.Drop();
}
BENCHMARK(BM_DriveTimesRefresh)->Unit(benchmark::kMillisecond);

// The floor of the drive-times refresh: SQLite alone on the same connection running the same read
// of the session's stints (60 cars, ordered by driver and start) and writing as many rows of as many
// columns into a temporary table, one prepared statement each, in one transaction.
static void BM_DriveTimesSqliteFloor(benchmark::State& state)
{
    FeedReplayer& race = ManyStintRace();
    const QStringList cars = AllCars(race.Model());
    std::mutex lock;
    DriveTimesTable table(race.Model(), race.Database(), lock, 8);
    const DriveTimesOptions options = AllDriversProjected();
    const int rows = table.Rebuild(cars, options);
    const int columns = int(table.Table()->table().columnNames().size());
    table.Drop();

    sqlite3* db = race.Database().Session.handle();
    std::string read = "SELECT Number, DriverName, Class, StartTime, EndTime, Status FROM \"" +
                       race.Database().StintsTable->tableName().toStdString() +
                       "\" WHERE SessionCode = ? AND Number IN (?";
    for (qsizetype i = 1; i < cars.size(); ++i)
        read += ", ?";
    read += ") ORDER BY DriverName ASC, StartTime ASC, IDX ASC";
    std::string make = "CREATE TEMP TABLE floor_drive (c0";
    std::string write = "UPDATE floor_drive SET c0 = ?1";
    for (int c = 1; c < columns; ++c) {
        make += ", c" + std::to_string(c);
        write += ", c" + std::to_string(c) + " = ?" + std::to_string(c + 1);
    }
    SqliteExec(db, make + ")");
    write += " WHERE rowid = ?" + std::to_string(columns + 1);
    SqliteExec(db, "BEGIN");
    for (int r = 0; r < rows; ++r)
        SqliteExec(db, "INSERT INTO floor_drive (c0) VALUES (" + std::to_string(r) + ")");
    SqliteExec(db, "COMMIT");
    sqlite3_stmt* select = nullptr;
    sqlite3_stmt* update = nullptr;
    sqlite3_prepare_v2(db, read.c_str(), -1, &select, nullptr);
    sqlite3_prepare_v2(db, write.c_str(), -1, &update, nullptr);
    const QByteArray session = race.Model().CurrentSession.SessionCode.toUtf8();
    std::vector<QByteArray> numbers;
    for (const QString& car : cars)
        numbers.push_back(car.toUtf8());
    int read_rows = 0;
    for (auto _ : state) {
        SqliteExec(db, "BEGIN");
        sqlite3_bind_text(select, 1, session.constData(), -1, SQLITE_STATIC);
        for (size_t i = 0; i < numbers.size(); ++i)
            sqlite3_bind_text(select, int(i + 2), numbers[i].constData(), -1, SQLITE_STATIC);
        read_rows = 0;
        while (sqlite3_step(select) == SQLITE_ROW) {
            for (int c = 0; c < 6; ++c)
                benchmark::DoNotOptimize(sqlite3_column_text(select, c));
            ++read_rows;
        }
        sqlite3_reset(select);
        for (int r = 1; r <= rows; ++r) {
            for (int c = 1; c <= columns; ++c)
                sqlite3_bind_double(update, c, r * 1.5 + c);
            sqlite3_bind_int64(update, columns + 1, r);
            sqlite3_step(update);
            sqlite3_reset(update);
        }
        SqliteExec(db, "COMMIT");
    }
    sqlite3_finalize(select);
    sqlite3_finalize(update);
    SqliteExec(db, "DROP TABLE floor_drive");
    state.counters["rows_read"] = read_rows;
    state.counters["rows_written"] = rows;
}
BENCHMARK(BM_DriveTimesSqliteFloor)->Unit(benchmark::kMillisecond);
