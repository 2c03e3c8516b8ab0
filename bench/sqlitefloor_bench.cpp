#include <benchmark/benchmark.h>

#include "sessiondb/sessiondatabase.h"
#include "sqliteexec.h"
#include "support/sessiondbsupport.h"

#include <QTemporaryDir>

#include <sqlite3.h>

#include <string>
#include <vector>

// What SQLite alone costs for the rows of a replay, with no layer of ours in between: the
// section-log and crossing-log tables and indexes exactly as the session database creates them,
// the connection settings it uses, plain prepared statements with bound integers and short texts.
// Per timing-line crossing of a 60-car race on 25 lines: one crossing-log row; at 20 of the 25
// lines also the section-log row the lap engine inserts, and the section-time message's locate of
// that row by its six key columns with an edit of three columns that are in no index. A commit per
// 5000 crossings stands for the input drain of a replay run as fast as possible. Argument 0 leaves
// the secondary indexes out, which shows what their upkeep costs (the edit then takes the row just
// inserted, as no index serves the locate).

namespace {

constexpr int kFloorCars = 60;
constexpr int kFloorLines = 25;
constexpr int kCommitEvery = 5000;

sqlite3_stmt* Prepare(sqlite3* db, const char* sql)
{
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &statement, nullptr) != SQLITE_OK)
        throw std::runtime_error(sqlite3_errmsg(db));
    return statement;
}

void Run(sqlite3_stmt* statement)
{
    while (sqlite3_step(statement) == SQLITE_ROW) {
    }
    sqlite3_reset(statement);
}

// The CREATE statements and settings of the session database's two log tables.
struct LogSchema
{
    std::vector<std::string> tables;
    std::vector<std::string> indexes;
    std::vector<std::string> settings;
};

LogSchema ReadSessionLogSchema()
{
    QTemporaryDir dir;
    SessionDatabase session;
    if (!OpenTestSessionDatabase(session, dir.path(), QStringLiteral("schema.abs")))
        throw std::runtime_error("no session database");
    sqlite3* db = session.Session.handle();
    LogSchema schema;
    sqlite3_stmt* q = Prepare(db, "SELECT type, sql FROM sqlite_master WHERE tbl_name IN "
                                  "('SectionLog', 'LineCrossingLog') AND sql IS NOT NULL ORDER BY rowid");
    while (sqlite3_step(q) == SQLITE_ROW) {
        const std::string type = reinterpret_cast<const char*>(sqlite3_column_text(q, 0));
        const std::string sql = reinterpret_cast<const char*>(sqlite3_column_text(q, 1));
        (type == "table" ? schema.tables : schema.indexes).push_back(sql);
    }
    sqlite3_finalize(q);
    for (const char* setting : {"journal_mode", "synchronous", "cache_size", "wal_autocheckpoint", "temp_store"}) {
        sqlite3_stmt* p = Prepare(db, (std::string("PRAGMA ") + setting).c_str());
        if (sqlite3_step(p) == SQLITE_ROW)
            schema.settings.push_back(std::string("PRAGMA ") + setting + "=" +
                                      reinterpret_cast<const char*>(sqlite3_column_text(p, 0)));
        sqlite3_finalize(p);
    }
    return schema;
}

struct FloorDatabase
{
    QTemporaryDir dir;
    sqlite3* db = nullptr;
    sqlite3_stmt* insertSection = nullptr;
    sqlite3_stmt* locateSection = nullptr;
    sqlite3_stmt* editSection = nullptr;
    sqlite3_stmt* insertCrossing = nullptr;

    bool withIndexes;

    FloorDatabase(const LogSchema& schema, bool indexes) : withIndexes(indexes)
    {
        if (sqlite3_open_v2(dir.filePath(QStringLiteral("floor.db")).toUtf8().constData(), &db,
                            SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK)
            throw std::runtime_error("cannot open");
        for (const auto& s : schema.settings)
            SqliteExec(db, s);
        for (const auto& s : schema.tables)
            SqliteExec(db, s);
        if (withIndexes)
            for (const auto& s : schema.indexes)
                SqliteExec(db, s);
        insertSection = Prepare(db, "INSERT INTO SectionLog (SessionCode, Number, Driver, TransponderID, Section, "
                                    "ElapsedTime, TOD, SectionTime, Lap, TrackStatus, Status, GapOnTrack, PriorCar, "
                                    "LapStatus) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, 'G', 'T', ?10, ?11, 'T')");
        locateSection = Prepare(db, "SELECT IDX FROM SectionLog WHERE SessionCode = ?1 AND Number = ?2 AND "
                                    "TransponderID = ?3 AND Section = ?4 AND Lap = ?5 AND SectionTime = ?6 "
                                    "LIMIT 1");
        editSection = Prepare(db, "UPDATE SectionLog SET Status = 'Active', TireType = 'S', OT_Status = 0 "
                                  "WHERE IDX = ?1");
        insertCrossing = Prepare(db, "INSERT INTO LineCrossingLog (SessionCode, Number, TransponderID, TimeLine, "
                                     "Source, ElapsedTime, TOD, TrackStatus, CrossingStatus, Driver, Lap, LeaderLap, "
                                     "GapOnTrack, PriorCar, TimeStamp, TimeToLine, OT_Event, OT_Remain, QTimeToLine) "
                                     "VALUES (?1, ?2, ?3, ?4, 'T', ?5, ?6, 'G', 'T', ?7, ?8, ?8, ?9, ?10, 46000.5, "
                                     "?11, 0, 0, ?11)");
    }
    ~FloorDatabase()
    {
        for (sqlite3_stmt* s : {insertSection, locateSection, editSection, insertCrossing})
            sqlite3_finalize(s);
        sqlite3_close_v2(db);
    }

    // The rows of the n-th crossing; returns the number of rows written.
    int writeCrossing(int64_t n)
    {
        const int car = int(n % kFloorCars);
        const int64_t perCar = n / kFloorCars;
        const int lap = int(perCar / kFloorLines) + 1;
        const int line = int(perCar % kFloorLines);
        const int elapsed = int(perCar * 3600 + car * 37);
        const int sectionTime = 3000 + int((n * 7919) % 2000);
        const std::string number = std::to_string(car + 1);
        const std::string driver = "Driver " + number;
        const std::string lineName = "L" + std::to_string(line + 1);
        const std::string prior = std::to_string((car + 59) % kFloorCars + 1);

        sqlite3_stmt* c = insertCrossing;
        sqlite3_bind_text(c, 1, "R", 1, SQLITE_STATIC);
        sqlite3_bind_text(c, 2, number.data(), int(number.size()), SQLITE_STATIC);
        sqlite3_bind_int(c, 3, 1000 + car);
        sqlite3_bind_text(c, 4, lineName.data(), int(lineName.size()), SQLITE_STATIC);
        sqlite3_bind_int(c, 5, elapsed);
        sqlite3_bind_int64(c, 6, int64_t(elapsed) + 36000000);
        sqlite3_bind_text(c, 7, driver.data(), int(driver.size()), SQLITE_STATIC);
        sqlite3_bind_int(c, 8, lap);
        sqlite3_bind_int(c, 9, 1500);
        sqlite3_bind_text(c, 10, prior.data(), int(prior.size()), SQLITE_STATIC);
        sqlite3_bind_int(c, 11, elapsed % 90000);
        Run(c);
        if (line % 5 == 0)
            return 1;

        const std::string section = "S" + std::to_string(line + 1);
        sqlite3_stmt* s = insertSection;
        sqlite3_bind_text(s, 1, "R", 1, SQLITE_STATIC);
        sqlite3_bind_text(s, 2, number.data(), int(number.size()), SQLITE_STATIC);
        sqlite3_bind_text(s, 3, driver.data(), int(driver.size()), SQLITE_STATIC);
        sqlite3_bind_int(s, 4, 1000 + car);
        sqlite3_bind_text(s, 5, section.data(), int(section.size()), SQLITE_STATIC);
        sqlite3_bind_int(s, 6, elapsed);
        sqlite3_bind_int64(s, 7, int64_t(elapsed) + 36000000);
        sqlite3_bind_int(s, 8, sectionTime);
        sqlite3_bind_int(s, 9, lap);
        sqlite3_bind_int(s, 10, 1500);
        sqlite3_bind_text(s, 11, prior.data(), int(prior.size()), SQLITE_STATIC);
        Run(s);

        // Without the indexes a locate would read the whole table; the row just written is taken.
        int64_t row = sqlite3_last_insert_rowid(db);
        if (!withIndexes) {
            sqlite3_bind_int64(editSection, 1, row);
            Run(editSection);
            return 2;
        }
        sqlite3_stmt* l = locateSection;
        sqlite3_bind_text(l, 1, "R", 1, SQLITE_STATIC);
        sqlite3_bind_text(l, 2, number.data(), int(number.size()), SQLITE_STATIC);
        sqlite3_bind_int(l, 3, 1000 + car);
        sqlite3_bind_text(l, 4, section.data(), int(section.size()), SQLITE_STATIC);
        sqlite3_bind_int(l, 5, lap);
        sqlite3_bind_int(l, 6, sectionTime);
        row = -1;
        if (sqlite3_step(l) == SQLITE_ROW)
            row = sqlite3_column_int64(l, 0);
        sqlite3_reset(l);
        sqlite3_bind_int64(editSection, 1, row);
        Run(editSection);
        return 2;
    }
};

void BM_LogRowsSqliteFloor(benchmark::State& state)
{
    const bool withIndexes = state.range(0) != 0;
    const int64_t crossings = state.range(1);
    const LogSchema schema = ReadSessionLogSchema();
    int64_t rows = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto floor = std::make_unique<FloorDatabase>(schema, withIndexes);
        state.ResumeTiming();
        SqliteExec(floor->db, "BEGIN");
        for (int64_t n = 0; n < crossings; ++n) {
            rows += floor->writeCrossing(n);
            if ((n + 1) % kCommitEvery == 0)
                SqliteExec(floor->db, "COMMIT; BEGIN");
        }
        SqliteExec(floor->db, "COMMIT");
        state.PauseTiming();
        floor.reset();
        state.ResumeTiming();
    }
    state.counters["rows/s"] = benchmark::Counter(double(rows), benchmark::Counter::kIsRate);
    state.counters["crossings/s"] =
        benchmark::Counter(double(state.iterations() * crossings), benchmark::Counter::kIsRate);
}

} // namespace

// A 24-hour race of the race-feed generator has about one million crossings.
BENCHMARK(BM_LogRowsSqliteFloor)
    ->ArgNames({"indexes", "crossings"})
    ->Args({1, 1000000})
    ->Args({0, 1000000})
    ->Args({1, 200000})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);
