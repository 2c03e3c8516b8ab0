#include <benchmark/benchmark.h>

#include "sessiondb/sessiondatabase.h"
#include "support/sessiondbsupport.h"

#include <QTemporaryDir>

// Writing the section and crossing logs of a long race: 60 cars, 12 timing lines, the rows the
// decoders write, committed in batches as the input drain does (small batches live, large ones
// while replaying as fast as possible).

namespace {

constexpr int kCars = 60;
constexpr int kLines = 12;

struct RaceDatabase
{
    QTemporaryDir dir;
    SessionDatabase db;
    int64_t row = 0;

    RaceDatabase() { OpenTestSessionDatabase(db, dir.path(), QStringLiteral("race.abs")); }

    // The values of the n-th crossing of the race.
    struct Crossing
    {
        QString number;
        QString line;
        int lap;
        int elapsed;
        int sectionTime;
    };
    Crossing crossing(int64_t n) const
    {
        const int car = int(n % kCars);
        const int64_t perCar = n / kCars;
        const int lap = int(perCar / kLines) + 1;
        const int line = int(perCar % kLines);
        const int sectionTime = 7000 + int((n * 7919) % 3000);
        return {QString::number(car + 1), QStringLiteral("S%1").arg(line + 1), lap, int(perCar * 8000 + car * 37),
                sectionTime};
    }
};

// The columns the lap engine and the section-time decoder both write.
void SetSectionColumns(SqlTable& t, const RaceDatabase::Crossing& c, const QString& status)
{
    t.setField(u"SessionCode", QStringLiteral("R"));
    t.setField(u"Number", c.number);
    t.setField(u"Driver", QStringLiteral("Driver ") + c.number);
    t.setField(u"TransponderID", 1000);
    t.setField(u"Section", c.line);
    t.setField(u"ElapsedTime", c.elapsed);
    t.setField(u"TOD", qint64(c.elapsed) + 36000000);
    t.setField(u"SectionTime", c.sectionTime);
    t.setField(u"Lap", c.lap);
    t.setField(u"Status", status);
    t.setField(u"LapStatus", QStringLiteral("T"));
    t.setField(u"TrackStatus", QStringLiteral("G"));
    t.setField(u"GapOnTrack", 1500);
    t.setField(u"PriorCar", QStringLiteral("12"));
}

void WriteSectionRow(SqlTable& t, const RaceDatabase::Crossing& c)
{
    // The section-time decoder: locate by its six key columns, edit or insert, post.
    if (t.locate(QStringLiteral("SessionCode;Number;TransponderID;Section;Lap;SectionTime"),
                 {QStringLiteral("R"), c.number, 1000, c.line, c.lap, c.sectionTime}))
        t.edit();
    else
        t.insert();
    SetSectionColumns(t, c, QStringLiteral("Active"));
    t.setField(u"TireType", QStringLiteral("S"));
    t.setField(u"OT_Status", 0);
    t.post();
}

void InsertLapEngineSectionRow(SqlTable& t, const RaceDatabase::Crossing& c)
{
    // The lap engine inserts the row of the section completed at the crossing.
    t.insert();
    SetSectionColumns(t, c, QStringLiteral("T"));
    t.post();
}

void WriteLapEngineThenDecoderRow(SqlTable& t, const RaceDatabase::Crossing& c)
{
    // As in a replay: the lap engine's row, then the section-time message for the same section,
    // which finds that row and writes all its columns again, most of them unchanged.
    InsertLapEngineSectionRow(t, c);
    WriteSectionRow(t, c);
}

void WriteCrossingRow(SqlTable& t, const RaceDatabase::Crossing& c)
{
    // The crossing decoder inserts one row per crossing.
    t.insert();
    t.setField(u"SessionCode", QStringLiteral("R"));
    t.setField(u"Number", c.number);
    t.setField(u"TransponderID", 1000);
    t.setField(u"Driver", QStringLiteral("Driver ") + c.number);
    t.setField(u"TimeLine", c.line);
    t.setField(u"Source", QStringLiteral("T"));
    t.setField(u"ElapsedTime", c.elapsed);
    t.setField(u"TOD", qint64(c.elapsed) + 36000000);
    t.setField(u"TrackStatus", QStringLiteral("G"));
    t.setField(u"CrossingStatus", QStringLiteral("T"));
    t.setField(u"Lap", c.lap);
    t.setField(u"LeaderLap", c.lap);
    t.setField(u"OT_Event", 0);
    t.setField(u"OT_Remain", 0);
    t.setField(u"GapOnTrack", 1500);
    t.setField(u"PriorCar", QStringLiteral("12"));
    t.setField(u"TimeToLine", c.elapsed % 90000);
    t.setField(u"QTimeToLine", qint64(c.elapsed % 90000));
    t.setField(u"TimeStamp", 46000.5);
    t.post();
}

// One run fills a fresh database with `total` rows in batches of `batch` rows; the rate is
// rows per second of wall time (the commits' file writes included).
template <void (*Write)(SqlTable&, const RaceDatabase::Crossing&), std::unique_ptr<SqlTable> SessionDatabase::*Table>
void BM_LogRows(benchmark::State& state)
{
    const int batchSize = int(state.range(0));
    const int64_t total = state.range(1);
    for (auto _ : state) {
        state.PauseTiming();
        auto race = std::make_unique<RaceDatabase>();
        SqlTable& table = *(race->db.*Table);
        state.ResumeTiming();
        while (race->row < total) {
            SqlBatch batch(race->db.Session);
            for (int i = 0; i < batchSize && race->row < total; ++i)
                Write(table, race->crossing(race->row++));
            batch.commit();
        }
        state.PauseTiming();
        race.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * total);
}

} // namespace

// rows/s = items_per_second. Batches of 500 rows stand for a live input drain, 50,000 rows for a
// replay run as fast as possible. SectionLogRowsThenDecoderEdit counts a row inserted by the lap
// engine and edited by the section-time decoder as one.
#define LOG_ROWS_BENCHMARK(name, write, table)                                                                         \
    BENCHMARK_TEMPLATE(BM_LogRows, write, &SessionDatabase::table)                                                     \
        ->Name(name)                                                                                                   \
        ->ArgNames({"batch", "rows"})                                                                                  \
        ->Args({500, 200000})                                                                                          \
        ->Args({50000, 200000})                                                                                        \
        ->Unit(benchmark::kMillisecond)                                                                                \
        ->UseRealTime()                                                                                                \
        ->Iterations(2)
LOG_ROWS_BENCHMARK("SectionLogRows", WriteSectionRow, SectionLogTable);
LOG_ROWS_BENCHMARK("SectionLogRowsThenDecoderEdit", WriteLapEngineThenDecoderRow, SectionLogTable);
LOG_ROWS_BENCHMARK("LineCrossingLogRows", WriteCrossingRow, LineCrossingLogTable);
