#include <benchmark/benchmark.h>

#include "export/reportexport.h"
#include "export/sectorreports.h"
#include "export/sheet/sheetapp.h"
#include "export/sheet/sheetworkbook.h"
#include "model/racemodel.h"
#include "sessiondb/sqlite.h"
#include "support/sessiondbsupport.h"

#include <chrono>
#include <memory>

// The report exports of the Reports tab that read the session database, into an in-memory
// workbook with the save to the file left out, on the database of a 24-hour race: 60 cars of 700
// laps with 20 sections each (840 k SectionLog rows). The sector times log of one section (42 k
// rows; target 250 ms) and the sector averages of every car in all 20 sections (target 1 s). The
// index both make on first use is made before the timing starts.

namespace {

constexpr int Cars = 60;
constexpr int Laps = 700;
constexpr int Sections = 20;

struct SectorBench
{
    TestDatabaseModel base;
    SheetApp app;
    SheetWorkbook* book = nullptr;
    ReportOptions options;
    std::unique_ptr<ReportExport> frame;
    uint64_t indexMadeUnder = 0;

    SectorBench()
    {
        base.OpenModelDatabase(QStringLiteral("sectorbench.abs"));
        RaceModel& model = base.model;
        model.CurrentSession.TimeDivisor = 1;
        model.TrackModel.TrackLength = 2.5;
        for (int s = 0; s < Sections; ++s) {
            TSectionData section;
            section.Name = QStringLiteral("S%1").arg(s + 1, 2, 10, QLatin1Char('0'));
            section.Kind = s == 0 ? QStringLiteral("T") : QStringLiteral("S");
            section.Length = 0.125;
            model.TrackModel.Sections.append(section);
        }
        SqlDatabase& db = base.db.Session;
        db.begin();
        SqlStatement competitor = db.prepare("INSERT INTO Competitors (SessionCode, Number, Class, Engine)"
                                             " VALUES ('R', ?, 'GT', 'V8')");
        SqlStatement lap = db.prepare("INSERT INTO SessionLog (SessionCode, Number, Class, Driver, Laps, LapTime,"
                                      " MinGapOnStraights) VALUES ('R', ?, 'GT', ?, ?, ?, 900)");
        SqlStatement time = db.prepare("INSERT INTO SectionLog (SessionCode, Number, Driver, Section, SectionTime,"
                                       " Lap, TrackStatus, GapOnTrack) VALUES ('R', ?, ?, ?, ?, ?, ?, 400)");
        for (int c = 0; c < Cars; ++c) {
            const QString number = QString::number(c + 1);
            competitor.bindText(1, number);
            competitor.execute();
            for (int l = 1; l <= Laps; ++l) {
                const QString driver = QStringLiteral("Driver %1%2").arg(c + 1).arg(QChar(u'A' + (l / 100) % 3));
                lap.bindText(1, number);
                lap.bindText(2, driver);
                lap.bindInt64(3, l);
                lap.bindInt64(4, 90000 + c * 50 + l % 13);
                lap.execute();
                for (int s = 0; s < Sections; ++s) {
                    time.bindText(1, number);
                    time.bindText(2, driver);
                    time.bindText(3, model.TrackModel.Sections.at(s).Name);
                    time.bindInt64(4, 4500 + c * 3 + (l * 7 + s) % 101);
                    time.bindInt64(5, l);
                    time.bindText(6, l % 10 == 0 ? QStringLiteral("Y") : QStringLiteral("G"));
                    time.execute();
                }
            }
        }
        db.commit();
        book = &app.Open(base.dir.filePath(QStringLiteral("bench.xlsx")));
        ReportExportServices services;
        services.Model = &model;
        services.workbook = [this] { return book; };
        services.sheetNames = [this] { return book->SheetNames(); };
        services.options = [this] { return options; };
        services.save = [](SheetWorkbook&) {};
        frame = std::make_unique<ReportExport>(services);
        EnsureSectorReportIndex(base.db, indexMadeUnder);
    }
};

SectorBench& Bench()
{
    static SectorBench bench;
    return bench;
}

void BM_SectorTimesLogOneSectionOf24Hours(benchmark::State& state)
{
    SectorBench& bench = Bench();
    bench.options = ReportOptions();
    bench.options.Track = true; // the one section of kind "T"
    bench.options.Engine = true;
    SectorTimesLog log(*bench.frame, bench.base.db);
    for (auto _ : state) {
        log.Start(QStringLiteral("A1"));
        while (log.Step(std::chrono::milliseconds(4))) {
        }
    }
    state.counters["rows"] = double(Cars) * Laps;
}
BENCHMARK(BM_SectorTimesLogOneSectionOf24Hours)->Unit(benchmark::kMillisecond);

// The floor of the sector times log: SQLite alone stepping the same rows of the same section in
// the same order through the same joins (one statement, every column read), with no sheet.
void BM_SectorTimesLogSqliteFloor(benchmark::State& state)
{
    SectorBench& bench = Bench();
    SqlDatabase& db = bench.base.db.Session;
    for (auto _ : state) {
        SqlStatement q = db.prepare(
            "SELECT S1.Number, S1.Lap, S1.Driver, S2.LapTime, S2.MinGapOnStraights, S1.SectionTime, S1.GapOnTrack,"
            " C1.Engine, S1.IDX FROM SectionLog S1 JOIN SessionLog S2 ON S2.Number = S1.Number AND S2.Laps = S1.Lap"
            " AND S2.SessionCode IS S1.SessionCode JOIN Competitors C1 ON C1.Number = S2.Number"
            " AND C1.Class = S2.Class AND C1.SessionCode IS S2.SessionCode WHERE S1.Section = ?"
            " AND S1.SectionTime > 0 AND S1.Lap IS NOT NULL AND +S1.Lap > 0 ORDER BY S1.SectionTime, S1.IDX");
        q.bindText(1, QStringLiteral("S01"));
        int64_t sum = 0;
        while (q.step()) {
            sum += q.text(0).size() + q.int64(1) + q.text(2).size() + q.int64(3) + q.int64(4) + q.int64(5) +
                   q.int64(6) + q.text(7).size() + q.int64(8);
        }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_SectorTimesLogSqliteFloor)->Unit(benchmark::kMillisecond);

void BM_SectorAverages60Cars20Sections(benchmark::State& state)
{
    SectorBench& bench = Bench();
    bench.options = ReportOptions();
    bench.options.Physical = true;
    bench.options.Track = true;
    bench.options.Engine = true;
    for (auto _ : state)
        benchmark::DoNotOptimize(ExportSectorAverages(
            *bench.frame, bench.base.db, ReportTarget{QStringLiteral("A1"), QStringLiteral("Sheet1")},
            bench.indexMadeUnder));
}
BENCHMARK(BM_SectorAverages60Cars20Sections)->Unit(benchmark::kMillisecond);

} // namespace
