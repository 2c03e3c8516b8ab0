#include <benchmark/benchmark.h>

#include "model/racemodel.h"
#include "reports/graphs/core/chartrefresh.h"
#include "reports/graphs/core/driverlog.h"
#include "sessiondb/sessiondatabase.h"
#include "sessiondb/sqlite.h"
#include "support/modelbuilder.h"
#include "support/sessiondbsupport.h"

#include <QTemporaryDir>

#include <sqlite3.h>

// The lap-time, section and average lap-time charts of a long race: 60 cars of 800 laps with 12
// sections in the model, and in the session database their 48,000 lap rows (two drivers a car)
// and 1,008,000 section rows (21 sections a lap).

namespace {

constexpr int kChartCars = 60;
constexpr int kChartLaps = 800;
constexpr int kLoggedSections = 21;

struct ChartRace
{
    QTemporaryDir dir;
    SessionDatabase db;
    RaceModel model;

    ChartRace()
    {
        ModelBuildParams params;
        params.cars = kChartCars;
        params.laps = kChartLaps;
        params.sections = 12;
        params.lines = 14;
        params.classes = 3;
        BuildRaceModel(model, params);
        PointViews(model);
        OpenTestSessionDatabase(db, dir.path(), QStringLiteral("charts.abs"));
        model.Database = &db;
        SqlDatabase& s = db.Session;
        SqlBatch batch(s);
        SqlStatement lap = s.prepare("INSERT INTO SessionLog (SessionCode, Number, Driver, Laps, LapTime, "
                                     "ElapsedTime, TOD, LapStatus, TrackStatus, GapOnTrack) "
                                     "VALUES ('R', ?, ?, ?, ?, ?, ?, 'T', 'G', 100000)");
        SqlStatement section = s.prepare("INSERT INTO SectionLog (SessionCode, Number, Driver, Lap, Section, "
                                         "SectionTime, ElapsedTime, TOD, TrackStatus, LapStatus, GapOnTrack) "
                                         "VALUES ('R', ?, ?, ?, ?, ?, ?, ?, 'G', 'T', 100000)");
        QStringList sectionNames;
        for (int k = 0; k < kLoggedSections; ++k)
            sectionNames << QStringLiteral("S%1").arg(k + 1);
        for (int c = 0; c < kChartCars; ++c) {
            const QString number = QString::number(c + 1);
            const int lapTime = 96000 + c * 50;
            for (int l = 1; l <= kChartLaps; ++l) {
                const QString driver = l <= kChartLaps / 2 ? QStringLiteral("First") : QStringLiteral("Second");
                const int64_t end = int64_t(lapTime) * l;
                lap.bindText(1, number);
                lap.bindText(2, driver);
                lap.bindInt64(3, l);
                lap.bindInt64(4, lapTime);
                lap.bindInt64(5, end);
                lap.bindInt64(6, 36000000 + end);
                lap.execute();
                for (int k = 0; k < kLoggedSections; ++k) {
                    section.bindText(1, number);
                    section.bindText(2, driver);
                    section.bindInt64(3, l);
                    section.bindText(4, sectionNames.at(k));
                    section.bindInt64(5, lapTime / kLoggedSections);
                    section.bindInt64(6, end);
                    section.bindInt64(7, 36000000 + end);
                    section.execute();
                }
            }
        }
    }
};

ChartRace& Race()
{
    static ChartRace* race = new ChartRace();
    return *race;
}

// The floor of a log read: SQLite alone runs the same query on the same rows and steps through
// them, reading each column's value where it lies (no rows made).
void SqliteAloneRead(benchmark::State& state, const char* sql, const char* second)
{
    ChartRace& race = Race();
    // The lap log's index is made as the program's first read makes it.
    ReadDriverLaps(race.db, QStringLiteral("1"), DriverLapOrder::LatestFirst);
    sqlite3_stmt* q = nullptr;
    if (sqlite3_prepare_v2(race.db.Session.handle(), sql, -1, &q, nullptr) != SQLITE_OK) {
        state.SkipWithError(sqlite3_errmsg(race.db.Session.handle()));
        return;
    }
    int car = 0;
    size_t rows = 0;
    int64_t sum = 0;
    for (auto _ : state) {
        const QByteArray number = QByteArray::number(car % kChartCars + 1);
        sqlite3_bind_text(q, 1, number.constData(), int(number.size()), SQLITE_TRANSIENT);
        if (second)
            sqlite3_bind_text(q, 2, second, -1, SQLITE_STATIC);
        rows = 0;
        while (sqlite3_step(q) == SQLITE_ROW) {
            ++rows;
            for (int c = 0; c < sqlite3_column_count(q); ++c)
                sum +=
                    sqlite3_column_type(q, c) == SQLITE_TEXT ? sqlite3_column_bytes(q, c) : sqlite3_column_int64(q, c);
        }
        sqlite3_reset(q);
        ++car;
    }
    benchmark::DoNotOptimize(sum);
    sqlite3_finalize(q);
    state.counters["rows"] = double(rows);
}

} // namespace

// One whole chart of all 60 cars from the race model: Laptime Analysis (argument 0), Section
// Analysis (1), Average Laptimes (2), and Laptime Analysis sorted against time of day (3).
static void BM_LapChartPlan(benchmark::State& state)
{
    ChartRace& race = Race();
    ChartMenu menu;
    GraphWindowState window;
    const char* const types[] = {"mnuLapTimeAnalysis", "mnuSectionAnalysis", "mnuAverageLaptimes",
                                 "mnuLapTimeAnalysis"};
    menu.Check(QLatin1String(types[state.range(0)]), true);
    menu.Check(QStringLiteral("mnuSelectAllCars"), true);
    if (state.range(0) == 1) {
        ChartMenuPopup(menu, race.model);
        menu.Check(menu.SectionItems().at(1)->Name, true);
    }
    if (state.range(0) == 3) {
        menu.Check(QStringLiteral("mnuSortByLapTimes"), true);
        menu.Check(QStringLiteral("mnuvsTimeOfDay"), true);
    }
    ChartRefresh refresh(ProgramChartBuilders());
    size_t points = 0;
    for (auto _ : state) {
        refresh.Rebuild(race.model, menu, window);
        points = 0;
        for (const ChartSeries& series : refresh.Plan().Series)
            points += series.Points.size();
    }
    state.counters["series"] = double(refresh.Plan().Series.size());
    state.counters["points"] = double(points);
}
BENCHMARK(BM_LapChartPlan)->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond);

// One car's laps of the lap log per driver, latest first (the SessionLog(Number, Laps) index).
static void BM_DriverLapRead(benchmark::State& state)
{
    ChartRace& race = Race();
    int car = 0;
    size_t rows = 0;
    for (auto _ : state) {
        rows = ReadDriverLaps(race.db, QString::number(car % kChartCars + 1), DriverLapOrder::LatestFirst).size();
        ++car;
    }
    state.counters["rows"] = double(rows);
}
BENCHMARK(BM_DriverLapRead)->Unit(benchmark::kMicrosecond);

// One car's times through one section from the 1,008,000 rows of the section log.
static void BM_DriverSectionRead(benchmark::State& state)
{
    ChartRace& race = Race();
    int car = 0;
    size_t rows = 0;
    for (auto _ : state) {
        rows = ReadDriverSections(race.db, QString::number(car % kChartCars + 1), QStringLiteral("S2")).size();
        ++car;
    }
    state.counters["rows"] = double(rows);
}
BENCHMARK(BM_DriverSectionRead)->Unit(benchmark::kMicrosecond);

// The floors of the two reads above: SQLite alone on the same queries.
static void BM_DriverLapReadSqliteAlone(benchmark::State& state)
{
    SqliteAloneRead(
        state,
        "SELECT Driver, Laps, LapTime, ElapsedTime, TOD, TrackStatus, LapStatus, GapOnTrack FROM SessionLog "
        "WHERE Number = ? AND Driver <> '' AND LapTime > 0 ORDER BY Number, Driver, Laps DESC",
        nullptr);
}
BENCHMARK(BM_DriverLapReadSqliteAlone)->Unit(benchmark::kMicrosecond);

static void BM_DriverSectionReadSqliteAlone(benchmark::State& state)
{
    SqliteAloneRead(state,
                    "SELECT Driver, Lap, SectionTime, ElapsedTime, TOD, TrackStatus, LapStatus, GapOnTrack FROM "
                    "SectionLog WHERE Number = ? AND Driver <> '' AND +Section = ? AND SectionTime > 0 "
                    "ORDER BY Number, Driver, Lap",
                    "S2");
}
BENCHMARK(BM_DriverSectionReadSqliteAlone)->Unit(benchmark::kMicrosecond);
