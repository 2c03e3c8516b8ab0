#include <benchmark/benchmark.h>

#include "model/changeset.h"
#include "model/racemodel.h"
#include "racefeedgen/racefeedgenerator.h"
#include "replaystat/feedreplayer.h"
#include "reports/live/core/scoreboardtable.h"
#include "sessiondb/sessiondatabase.h"
#include "sessiondb/sqlite.h"
#include "sqliteexec.h"

#include <QStringList>

#include <sqlite3.h>

#include <string>
#include <variant>
#include <vector>

namespace {

// A one-hour race of 100 cars decoded into a model and a session database once, its views
// pointed at the live data.
FeedReplayer& ScoreboardRace()
{
    static FeedReplayer* replayer = [] {
        RaceFeedSettings settings;
        settings.cars = 100;
        settings.hours = 1;
        auto* r = new FeedReplayer(ReplayOptions());
        r->Feed(GenerateRaceFeedText(settings));
        r->Finish();
        PointViews(r->Model());
        return r;
    }();
    return *replayer;
}

// Twenty columns of a timing window: times, texts, speeds, and two codes of the results grid.
const QStringList& ScoreboardColumns()
{
    static const QStringList columns = {
        QStringLiteral("P"),           QStringLiteral("Nr"),        QStringLiteral("Name"),    QStringLiteral("Laps"),
        QStringLiteral("LapTime"),     QStringLiteral("FastTime"),  QStringLiteral("Gap"),     QStringLiteral("Diff"),
        QStringLiteral("ElapsedTime"), QStringLiteral("CLASS"),     QStringLiteral("Status"),  QStringLiteral("Pits"),
        QStringLiteral("LSP"),         QStringLiteral("BestSpeed"), QStringLiteral("Average"), QStringLiteral("STINT"),
        QStringLiteral("GapOnTrack"),  QStringLiteral("LD"),        QStringLiteral("QRank"),   QStringLiteral("TOD"),
    };
    return columns;
}

} // namespace

// One display tick of a timing window over 100 cars: every row computed and written where it
// changed (the first argument 1: every car's values changed since the last tick, 0: none did), the
// rows read under the filter "P >= 1" in "P" order, and the texts of 20 columns of every row.
static void BM_ScoreboardTick(benchmark::State& state)
{
    FeedReplayer& race = ScoreboardRace();
    RaceModel& model = race.Model();
    ScoreboardTable table(model, race.Database(), 1);
    table.Options.AutoDisplayMode = true;
    table.Rebuild();
    ModelChangeSet changes;
    changes.markSession(SessionChangeInfo);
    const bool changing = state.range(0) != 0;
    const ScoreboardTextOptions options;
    size_t texts = 0;
    for (auto _ : state) {
        if (changing)
            for (TCompetitorInfo& car : model.ViewCompetitors())
                ++car.Laps;
        table.Refresh(changes);
        ReportTable& rows = *table.Table();
        rows.setFilter({{QStringLiteral("P"), ReportCondition::Op::GreaterOrEqual, 1}});
        for (const auto& [id, values] : rows.readRows()) {
            const int competitor = table.RowCompetitor(values);
            for (const QString& code : ScoreboardColumns())
                texts += size_t(table.CellText(code, values, competitor, options).size());
        }
        rows.clearFilter();
    }
    benchmark::DoNotOptimize(texts);
    state.counters["rows"] = double(table.Table()->rowCount());
}
BENCHMARK(BM_ScoreboardTick)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

namespace {

// A stored value as SQLite alone binds it: no Qt type on the way.
using ScoreboardFloorValue = std::variant<std::monostate, int64_t, double, QByteArray>;

void BindFloorValue(sqlite3_stmt* q, int parameter, const ScoreboardFloorValue& value)
{
    if (const auto* integer = std::get_if<int64_t>(&value))
        sqlite3_bind_int64(q, parameter, *integer);
    else if (const auto* real = std::get_if<double>(&value))
        sqlite3_bind_double(q, parameter, *real);
    else if (const auto* text = std::get_if<QByteArray>(&value))
        sqlite3_bind_text(q, parameter, text->constData(), int(text->size()), SQLITE_STATIC);
    else
        sqlite3_bind_null(q, parameter);
}

} // namespace

// The floor of the tick with every car changed: SQLite alone on the same connection and the same
// table (its schema, its "P" index, its 100 rows), running what the tick asks of it: every row
// rewritten by row number with all its columns bound (one changed) in one transaction, then the
// rows under "P >= 1" read in "P" order, every column taken. No value computed, no text made.
static void BM_ScoreboardTickSqliteFloor(benchmark::State& state)
{
    FeedReplayer& race = ScoreboardRace();
    ScoreboardTable table(race.Model(), race.Database(), 2);
    table.Options.AutoDisplayMode = true;
    table.Rebuild();
    ReportTable& rows = *table.Table();
    const std::vector<std::pair<int64_t, QVariantList>> stored = rows.readRows();
    if (stored.empty()) {
        state.SkipWithError("no rows");
        return;
    }
    const int columns = int(stored.front().second.size());
    std::vector<std::vector<ScoreboardFloorValue>> values;
    for (const auto& [id, row] : stored) {
        std::vector<ScoreboardFloorValue>& out = values.emplace_back();
        for (const QVariant& v : row) {
            if (v.isNull())
                out.emplace_back();
            else if (v.typeId() == QMetaType::QString)
                out.emplace_back(v.toString().toUtf8());
            else if (v.typeId() == QMetaType::Double)
                out.emplace_back(v.toDouble());
            else
                out.emplace_back(int64_t(v.toLongLong()));
        }
    }
    const QStringList names = rows.table().columnNames();
    const std::string name = ("temp." + QuoteSqlName(rows.name())).toStdString();
    std::string write = "UPDATE " + name + " SET ";
    for (int c = 0; c < columns; ++c)
        write += (c ? ", " : "") + QuoteSqlName(names[c]).toStdString() + " = ?" + std::to_string(c + 1);
    write += " WHERE rowid = ?" + std::to_string(columns + 1);
    const std::string read =
        "SELECT rowid, * FROM " + name + " WHERE \"P\" >= ?1 ORDER BY " + rows.table().orderByClause().toStdString();
    sqlite3* db = race.Database().Session.handle();
    sqlite3_stmt* update = SqlitePrepare(db, write);
    sqlite3_stmt* select = SqlitePrepare(db, read);
    const int laps = names.indexOf(QStringLiteral("Laps"));
    int64_t sum = 0;
    for (auto _ : state) {
        SqliteExec(db, "BEGIN");
        for (size_t r = 0; r < values.size(); ++r) {
            for (int c = 0; c < columns; ++c)
                BindFloorValue(update, c + 1, values[r][size_t(c)]);
            if (laps >= 0)
                sqlite3_bind_int64(update, laps + 1, int64_t(state.iterations()));
            sqlite3_bind_int64(update, columns + 1, stored[r].first);
            sqlite3_step(update);
            sqlite3_reset(update);
        }
        SqliteExec(db, "COMMIT");
        sqlite3_bind_int64(select, 1, 1);
        while (sqlite3_step(select) == SQLITE_ROW)
            sum += SqliteTakeRow(select);
        sqlite3_reset(select);
    }
    sqlite3_finalize(update);
    sqlite3_finalize(select);
    benchmark::DoNotOptimize(sum);
    state.counters["rows"] = double(values.size());
}
BENCHMARK(BM_ScoreboardTickSqliteFloor)->Unit(benchmark::kMillisecond);
