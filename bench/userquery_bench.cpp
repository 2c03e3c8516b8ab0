#include <benchmark/benchmark.h>

#include "dayracerows.h"
#include "generatedrace.h"
#include "replaystat/feedreplayer.h"
#include "sessiondb/sessiondatabase.h"
#include "sessiondb/sqlite.h"
#include "sessiondb/userquerymodel.h"
#include "sessiondb/usersql.h"
#include "sqliteexec.h"
#include "support/sessiondbsupport.h"

#include <QFile>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <atomic>
#include <memory>
#include <thread>

// The first page of a typed "select * from SectionLog" on the session database of a 24-hour race
// (60 cars of 700 laps, 840,000 section rows), as the settings dialog's custom query reads it: a
// read-only defended connection of its own, one statement prepared through the authorizer, one
// page of rows read as values. Beside it the floor: SQLite alone opening the file and stepping the
// same rows on a bare connection, reading each column as text.
//
// BM_DecodeBesideCustomQuery: a generated 4-hour race decoded into a session database file, alone
// (0) and with a custom query reading the first page of SectionLog over and over on its own
// connection to the same file meanwhile (1): the feed's lines/s with and without the query.

namespace {

struct UserQueryDay
{
    QTemporaryDir dir;
    QString file;

    UserQueryDay()
    {
        SessionDatabase db;
        OpenTestSessionDatabase(db, dir.path(), QStringLiteral("24h_query.abs"));
        file = db.Session.fileName();
        DayRaceShape shape;
        shape.lines = 10;
        WriteDayRaceRows(db.Session, shape);
    }
};

UserQueryDay& QueryDay()
{
    static UserQueryDay day;
    return day;
}

void BM_CustomQueryFirstPage(benchmark::State& state)
{
    const QString file = QueryDay().file;
    int64_t rows = 0;
    for (auto _ : state) {
        UserSqlConnection connection;
        connection.open(file);
        UserSqlQuery query = connection.prepareUser(QStringLiteral("select * from SectionLog"));
        SqlStatement& statement = query.Statement;
        const int columns = statement.columnCount();
        std::vector<QVariantList> page;
        page.reserve(UserQueryModel::PageRows);
        while (int(page.size()) < UserQueryModel::PageRows && statement.step()) {
            QVariantList row;
            row.reserve(columns);
            for (int column = 0; column < columns; ++column)
                row.append(statement.value(column));
            page.push_back(std::move(row));
        }
        rows += int64_t(page.size());
        benchmark::DoNotOptimize(page.data());
    }
    state.counters["rows"] = benchmark::Counter(double(rows) / double(std::max<int64_t>(1, state.iterations())));
}
BENCHMARK(BM_CustomQueryFirstPage)->Unit(benchmark::kMillisecond);

void BM_CustomQueryFirstPageSqliteAlone(benchmark::State& state)
{
    const QByteArray file = QFile::encodeName(QueryDay().file);
    int64_t rows = 0;
    for (auto _ : state) {
        sqlite3* db = nullptr;
        sqlite3_open_v2(file.constData(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
        sqlite3_stmt* q = SqlitePrepare(db, "select * from SectionLog");
        const int columns = sqlite3_column_count(q);
        int read = 0;
        int64_t bytes = 0;
        while (read < UserQueryModel::PageRows && sqlite3_step(q) == SQLITE_ROW) {
            for (int column = 0; column < columns; ++column) {
                sqlite3_column_text(q, column);
                bytes += sqlite3_column_bytes(q, column);
            }
            ++read;
        }
        sqlite3_finalize(q);
        sqlite3_close_v2(db);
        rows += read;
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["rows"] = benchmark::Counter(double(rows) / double(std::max<int64_t>(1, state.iterations())));
}
BENCHMARK(BM_CustomQueryFirstPageSqliteAlone)->Unit(benchmark::kMillisecond);

void BM_DecodeBesideCustomQuery(benchmark::State& state)
{
    const std::string& feed = GeneratedRace(4);
    const bool query = state.range(0) != 0;
    uint64_t lines = 0;
    int64_t queries = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("race.abs"));
        ReplayOptions options;
        options.databaseFile = file.toStdString();
        options.drainBytes = size_t(64) << 10;
        auto replayer = std::make_unique<FeedReplayer>(options);
        std::atomic<bool> stop{false};
        std::atomic<int64_t> pages{0};
        std::thread reader;
        if (query)
            reader = std::thread([&] {
                UserSqlConnection connection;
                while (!stop.load()) {
                    try {
                        if (!connection.isOpen())
                            connection.open(file);
                        UserSqlQuery q = connection.prepareUser(QStringLiteral("select * from SectionLog"));
                        const int columns = q.Statement.columnCount();
                        for (int row = 0; row < UserQueryModel::PageRows && q.Statement.step(); ++row)
                            for (int column = 0; column < columns; ++column)
                                benchmark::DoNotOptimize(q.Statement.value(column));
                        ++pages;
                    } catch (const SqlError&) {
                        std::this_thread::yield();
                    }
                }
            });
        state.ResumeTiming();
        replayer->Feed(feed);
        replayer->Finish();
        state.PauseTiming();
        stop = true;
        if (reader.joinable())
            reader.join();
        lines += replayer->Counts().lines;
        queries += pages.load();
        replayer.reset();
        state.ResumeTiming();
    }
    state.counters["lines/s"] = benchmark::Counter(double(lines), benchmark::Counter::kIsRate);
    state.counters["pages"] = benchmark::Counter(double(queries) / double(std::max<int64_t>(1, state.iterations())));
}
BENCHMARK(BM_DecodeBesideCustomQuery)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace
