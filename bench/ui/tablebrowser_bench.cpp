#include <benchmark/benchmark.h>

#include "../dayracerows.h"
#include "../sqliteexec.h"
#include "sessiondb/sessiondatabase.h"
#include "sessiondb/sqlite.h"
#include "sessiondb/tablebrowsermodel.h"
#include "ui/dbgrid.h"
#include "ui/gridautosize.h"

#include <QTemporaryDir>

#include <sqlite3.h>

// The settings dialog's table browser opening the section rows of a 24-hour race (60 cars of 700
// laps, 20 sections a lap: 840,000 rows) and sizing the grid's columns to the rows read. Beside it
// the floor: SQLite alone reading the same first page of the table on a bare connection.

namespace {

struct BrowserTable
{
    QTemporaryDir dir;
    SessionDatabase db;

    BrowserTable()
    {
        db.DatabaseFolder = dir.path() + QLatin1Char('/');
        db.DataFolder = db.DatabaseFolder;
        db.ProgramName = QStringLiteral("corvalo");
        CreateSessionDatabase(db, QStringLiteral("browse.abs"), false);
        DayRaceShape shape;
        shape.lines = 0;
        WriteDayRaceRows(db.Session, shape);
    }
};

BrowserTable& Table()
{
    static BrowserTable table;
    return table;
}

void BM_BrowseDaySectionLog(benchmark::State& state)
{
    BrowserTable& table = Table();
    for (auto _ : state) {
        TableBrowserModel model(table.db.Session);
        DBGrid grid;
        grid.resize(900, 500);
        const bool opened = model.SetTable(QStringLiteral("SectionLog"));
        grid.setModel(&model);
        AutoSizeDBGridColumns(&grid, 0, true, false);
        benchmark::DoNotOptimize(opened);
        benchmark::DoNotOptimize(grid.columnWidth(1));
    }
}
BENCHMARK(BM_BrowseDaySectionLog)->Unit(benchmark::kMillisecond);

void BM_BrowseDaySectionLogSqliteFloor(benchmark::State& state)
{
    BrowserTable& table = Table();
    sqlite3* db = nullptr;
    sqlite3_open_v2(table.db.Session.fileName().toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    for (auto _ : state) {
        sqlite3_stmt* q =
            SqlitePrepare(db, "SELECT rowid, * FROM main.\"SectionLog\" WHERE rowid > ? ORDER BY rowid LIMIT ?");
        sqlite3_bind_int64(q, 1, -1);
        sqlite3_bind_int64(q, 2, TableBrowserModel::PageRows);
        int64_t sum = 0;
        while (sqlite3_step(q) == SQLITE_ROW)
            sum += SqliteTakeRow(q);
        sqlite3_finalize(q);
        benchmark::DoNotOptimize(sum);
    }
    sqlite3_close(db);
}
BENCHMARK(BM_BrowseDaySectionLogSqliteFloor)->Unit(benchmark::kMillisecond);

} // namespace
