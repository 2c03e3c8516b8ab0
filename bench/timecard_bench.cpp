#include <benchmark/benchmark.h>

#include "decodedrace.h"
#include "feed/feedinput.h"
#include "model/changeset.h"
#include "model/racemodel.h"
#include "replaystat/feedreplayer.h"
#include "reports/timecards/core/timecardtable.h"
#include "sessiondb/sessiondatabase.h"
#include "sessiondb/sqlite.h"
#include "sqliteexec.h"

#include <sqlite3.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

// The 24-hour race (60 cars, about 700 laps a car, 20 sections) decoded into a model and a
// session database once.
FeedReplayer& TimeCardRace()
{
    static FeedReplayer* replayer = DecodeGeneratedRace(24, false);
    return *replayer;
}

FeedInput& TimeCardInput()
{
    static FeedInput input;
    return input;
}

// The car with the most laps.
QString BusiestCar(const RaceModel& model)
{
    qsizetype most = -1;
    QString number;
    for (const TCompetitorInfo& car : model.CompetitorList)
        if (car.LapTimes.size() > most) {
            most = car.LapTimes.size();
            number = car.Number;
        }
    return number;
}

} // namespace

// An all-cars card made and filled from nothing: the table made with the indexes of its first
// fill (the shown order "ElapsedTime" and the identity (Car, ElapsedTime)), every lap of every car
// written in one transaction.
static void BM_TimeCardFirstAllCarsBuild(benchmark::State& state)
{
    FeedReplayer& race = TimeCardRace();
    TimeCardTable card(race.Model(), race.Database(), TimeCardInput(), 1);
    int64_t rows = 0;
    for (auto _ : state) {
        card.Rebuild();
        rows = card.Table()->rowCount();
    }
    state.counters["rows"] = double(rows);
    card.DropTable();
}
BENCHMARK(BM_TimeCardFirstAllCarsBuild)->Unit(benchmark::kMillisecond)->Iterations(5);

// The live update of an all-cars card after a display tick that named no car (argument 1), and
// a refresh with no change set since the last one, which looks at every lap again (argument 0).
static void BM_TimeCardAllCarsNothingNew(benchmark::State& state)
{
    FeedReplayer& race = TimeCardRace();
    TimeCardTable card(race.Model(), race.Database(), TimeCardInput(), 2);
    card.RefreshTimeCard(QString());
    const ModelChangeSet nothing;
    for (auto _ : state) {
        if (state.range(0))
            card.TickChanges(nothing);
        card.RefreshTimeCard(QString());
    }
    state.counters["rows"] = double(card.Table()->rowCount());
    card.DropTable();
}
BENCHMARK(BM_TimeCardAllCarsNothingNew)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

// The live refresh of a one-car card of about 700 laps after the car completed one more lap (no
// change set in between: every lap of the car is looked at).
static void BM_TimeCardOneNewLap(benchmark::State& state)
{
    FeedReplayer& race = TimeCardRace();
    RaceModel& model = race.Model();
    const QString number = BusiestCar(model);
    TCompetitorInfo* car = nullptr;
    for (TCompetitorInfo& c : model.CompetitorList)
        if (c.Number == number)
            car = &c;
    TimeCardTable card(model, race.Database(), TimeCardInput(), 3);
    card.RefreshTimeCard(number);
    const qsizetype lapsBefore = car->LapTimes.size();
    // The last completed lap, copied forward one lap at a time.
    qsizetype last = lapsBefore - 1;
    while (last > 0 && car->LapTimes[last].Lap <= 0)
        --last;
    TLapTimes lap = car->LapTimes[last];
    for (auto _ : state) {
        state.PauseTiming();
        lap.Lap += 1;
        lap.ElapsedTime += std::max<int64_t>(1, lap.LapTime);
        car->LapTimes.append(lap);
        state.ResumeTiming();
        card.RefreshTimeCard(number);
    }
    state.counters["laps"] = double(lapsBefore);
    car->LapTimes.resize(lapsBefore);
    card.DropTable();
}
BENCHMARK(BM_TimeCardOneNewLap)->Unit(benchmark::kMicrosecond);

namespace {

// One value of a row as SQLite gave it.
struct TimeCardFloorValue
{
    int type = SQLITE_NULL;
    sqlite3_int64 integer = 0;
    double real = 0;
    std::string text;
};

// The rows of an all-cars card and the SQL that makes its table, read once from a card built by
// the card itself; `indexes` are those of the first fill, `allIndexes` one per field besides.
struct TimeCardFloorRows
{
    std::string table;
    std::vector<std::string> indexes;
    std::vector<std::string> allIndexes;
    int columns = 0;
    std::vector<std::vector<TimeCardFloorValue>> rows;
};

const TimeCardFloorRows& FloorRows()
{
    static const TimeCardFloorRows* floor = [] {
        auto* f = new TimeCardFloorRows;
        FeedReplayer& race = TimeCardRace();
        TimeCardTable card(race.Model(), race.Database(), TimeCardInput(), 4);
        card.RefreshTimeCard(QString());
        // Every index the table may have: those made for the first fill, then one per field.
        for (const QString& index : card.Table()->indexesOnDemand())
            card.Table()->setCurrentIndex(index);
        sqlite3* db = race.Database().Session.handle();
        const std::string name = card.Table()->name().toStdString();
        sqlite3_stmt* q = nullptr;
        sqlite3_prepare_v2(db, "SELECT type, sql, name FROM temp.sqlite_master WHERE tbl_name = ?1 ORDER BY rowid", -1,
                           &q, nullptr);
        sqlite3_bind_text(q, 1, name.c_str(), -1, SQLITE_TRANSIENT);
        while (sqlite3_step(q) == SQLITE_ROW) {
            const std::string type = reinterpret_cast<const char*>(sqlite3_column_text(q, 0));
            std::string sql = reinterpret_cast<const char*>(sqlite3_column_text(q, 1));
            const QString indexName = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(q, 2)));
            // The floor's own table in the same temporary schema.
            for (size_t at = sql.find(name); at != std::string::npos; at = sql.find(name, at))
                sql.replace(at, name.size(), "TimeCardFloor");
            if (type == "table")
                f->table = "CREATE TEMP" + sql.substr(6);
            else if (indexName.endsWith(QStringLiteral("_ElapsedTime")) ||
                     indexName.endsWith(QStringLiteral("_CarElapsed")))
                f->indexes.push_back(sql);
            else
                f->allIndexes.push_back(sql);
        }
        sqlite3_finalize(q);
        sqlite3_prepare_v2(db, ("SELECT * FROM temp.\"" + name + "\" ORDER BY rowid").c_str(), -1, &q, nullptr);
        f->columns = sqlite3_column_count(q);
        while (sqlite3_step(q) == SQLITE_ROW) {
            std::vector<TimeCardFloorValue> row(size_t(f->columns));
            for (int c = 0; c < f->columns; ++c) {
                TimeCardFloorValue& v = row[size_t(c)];
                v.type = sqlite3_column_type(q, c);
                if (v.type == SQLITE_INTEGER)
                    v.integer = sqlite3_column_int64(q, c);
                else if (v.type == SQLITE_FLOAT)
                    v.real = sqlite3_column_double(q, c);
                else if (v.type == SQLITE_TEXT)
                    v.text = reinterpret_cast<const char*>(sqlite3_column_text(q, c));
            }
            f->rows.push_back(std::move(row));
        }
        sqlite3_finalize(q);
        card.DropTable();
        return f;
    }();
    return *floor;
}

} // namespace

// The floor of the first build: SQLite alone writing the card's rows into the same temporary
// table on the same connection, made with the indexes of the card's first fill (argument 0) or
// with every per-field index besides (argument 1), one prepared INSERT with bound values, one
// transaction. The card's own work on top is reading the model and the rows' values.
static void BM_TimeCardFirstBuildSqliteFloor(benchmark::State& state)
{
    const TimeCardFloorRows& floor = FloorRows();
    sqlite3* db = TimeCardRace().Database().Session.handle();
    std::string insert = "INSERT INTO temp.TimeCardFloor VALUES (";
    for (int c = 0; c < floor.columns; ++c)
        insert += c ? ",?" : "?";
    insert += ")";
    for (auto _ : state) {
        SqliteExec(db, "BEGIN");
        SqliteExec(db, floor.table);
        for (const std::string& index : floor.indexes)
            SqliteExec(db, index);
        if (state.range(0))
            for (const std::string& index : floor.allIndexes)
                SqliteExec(db, index);
        sqlite3_stmt* q = nullptr;
        sqlite3_prepare_v2(db, insert.c_str(), -1, &q, nullptr);
        for (const std::vector<TimeCardFloorValue>& row : floor.rows) {
            for (int c = 0; c < floor.columns; ++c) {
                const TimeCardFloorValue& v = row[size_t(c)];
                if (v.type == SQLITE_INTEGER)
                    sqlite3_bind_int64(q, c + 1, v.integer);
                else if (v.type == SQLITE_FLOAT)
                    sqlite3_bind_double(q, c + 1, v.real);
                else if (v.type == SQLITE_TEXT)
                    sqlite3_bind_text(q, c + 1, v.text.data(), int(v.text.size()), SQLITE_STATIC);
                else
                    sqlite3_bind_null(q, c + 1);
            }
            sqlite3_step(q);
            sqlite3_reset(q);
        }
        sqlite3_finalize(q);
        SqliteExec(db, "COMMIT");
        state.PauseTiming();
        SqliteExec(db, "DROP TABLE temp.TimeCardFloor");
        state.ResumeTiming();
    }
    state.counters["rows"] = double(floor.rows.size());
}
BENCHMARK(BM_TimeCardFirstBuildSqliteFloor)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(5);

// What the card's grid reads after each refresh of an all-cars card: every row of its table in the
// shown order, through one statement, each value as the grid keeps it.
static void BM_TimeCardAllCarsReadRows(benchmark::State& state)
{
    FeedReplayer& race = TimeCardRace();
    TimeCardTable card(race.Model(), race.Database(), TimeCardInput(), 4);
    card.RefreshTimeCard(QString());
    size_t rows = 0;
    for (auto _ : state) {
        const auto read = card.Table()->readRows();
        rows = read.size();
        benchmark::DoNotOptimize(read.data());
    }
    state.counters["rows"] = double(rows);
    card.DropTable();
}
BENCHMARK(BM_TimeCardAllCarsReadRows)->Unit(benchmark::kMillisecond);

// The floor of that read: SQLite alone stepping the same statement over the same table and taking
// each value by its type (no copy of a text).
static void BM_TimeCardAllCarsReadRowsSqliteFloor(benchmark::State& state)
{
    FeedReplayer& race = TimeCardRace();
    TimeCardTable card(race.Model(), race.Database(), TimeCardInput(), 5);
    card.RefreshTimeCard(QString());
    sqlite3* db = race.Database().Session.handle();
    const std::string sql =
        "SELECT rowid, * FROM temp.\"" + card.Table()->name().toStdString() + "\" ORDER BY ElapsedTime, rowid";
    int64_t rows = 0;
    for (auto _ : state) {
        sqlite3_stmt* q = SqlitePrepare(db, sql);
        int64_t sum = 0;
        rows = 0;
        while (sqlite3_step(q) == SQLITE_ROW) {
            ++rows;
            sum += SqliteTakeRow(q);
        }
        sqlite3_finalize(q);
        benchmark::DoNotOptimize(sum);
    }
    state.counters["rows"] = double(rows);
    card.DropTable();
}
BENCHMARK(BM_TimeCardAllCarsReadRowsSqliteFloor)->Unit(benchmark::kMillisecond);
