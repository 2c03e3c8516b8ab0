#include <benchmark/benchmark.h>

#include "export/liveexport.h"
#include "export/sheet/sheetapp.h"
#include "export/sheet/sheetworkbook.h"
#include "model/racemodel.h"
#include "shared/spreadsheetcells.h"

#include <QTemporaryDir>

#include <memory>

// The live spreadsheet exports into an in-memory workbook, the save to the file left out: one
// team-car lap in every field (target 20 us), a whole run over 700 laps with its titles (target
// 30 ms), "Update All Laps" with the team car and 60 listed cars of 700 laps and 30 cells each
// (target 1 s), and one timer tick with a new lap of the team car and of each of the 60 cars
// (target 5 ms).

namespace {

constexpr int Laps = 700;
constexpr int Cars = 60;
constexpr int Sections = 20;

// A race of 60 cars in two classes, 700 laps each with 20 section times, the lap orders of every
// lap, and car "1" as the team car.
void BuildRace(RaceModel& model)
{
    model.CurrentSession.TimeDigits = 3;
    model.CurrentSession.TimeOfDayText = QStringLiteral("14:00:00");
    for (int s = 0; s < Sections; ++s) {
        TSectionData section;
        section.Name = QStringLiteral("S%1").arg(s + 1, 2, 10, QLatin1Char('0'));
        section.Length = 0.1;
        section.Kind = s % 5 == 0 ? QStringLiteral("T") : QStringLiteral("S");
        model.TrackModel.Sections.append(section);
    }
    model.LapChartOrders.resize(Laps + 1);
    for (int c = 0; c < Cars; ++c) {
        TCompetitorInfo car;
        car.Number = QString::number(c + 1);
        car.ClassName = c % 2 ? QStringLiteral("P") : QStringLiteral("GT");
        car.Laps = Laps;
        car.LapTimes.append(TLapTimes());
        for (int lap = 1; lap <= Laps; ++lap) {
            TLapTimes record;
            record.Lap = lap;
            record.LapTime = 90000 + c * 100 + lap % 7;
            record.ElapsedTime = int64_t{record.LapTime} * lap;
            record.TimeOfDay = 50400000 + record.ElapsedTime;
            record.Position = c + 1;
            record.ClassPosition = c / 2 + 1;
            record.ClassLeaderLap = lap;
            record.Status = lap % 30 == 0 ? QStringLiteral("P") : QStringLiteral("T");
            record.TrackStatus = QStringLiteral("G");
            record.DriverName = QStringLiteral("Driver %1").arg(c + 1);
            record.DiffText = QStringLiteral("+1.234");
            record.GapText = QStringLiteral("0.456");
            for (int s = 0; s < Sections; ++s) {
                TSectionTimes time;
                time.SectionTime = 4500 + s;
                record.Sections.append(time);
            }
            car.LapTimes.append(record);
            if (model.LapChartOrders[lap].isEmpty())
                model.LapChartOrders[lap].append(TLapInfo());
            TLapInfo entry;
            entry.Number = car.Number;
            entry.ElapsedTime = int32_t(record.ElapsedTime);
            model.LapChartOrders[lap].append(entry);
        }
        model.CompetitorList.append(car);
    }
    model.ReferenceCompetitor = model.CompetitorList.at(0);
}

struct ExportBench
{
    QTemporaryDir dir;
    SheetApp app;
    RaceModel model;
    SheetWorkbook* book = nullptr;
    LiveExportSettings settings;
    std::unique_ptr<LiveExport> exporter;

    explicit ExportBench(bool rows)
    {
        BuildRace(model);
        book = &app.Open(dir.filePath(QStringLiteral("bench.xlsx")));
        settings.Sheets = book->SheetNames();
        settings.LiveUpdate = true;
        for (int f = 0; f < kTeamLapFields; ++f)
            settings.Fields[size_t(f)] = {true, QStringLiteral("%1%2").arg(QChar('A' + f)).arg(1),
                                          QStringLiteral("Sheet1")};
        LiveExportServices services;
        services.Model = &model;
        services.App = &app;
        services.workbook = [this] { return book; };
        services.settings = [this] { return settings; };
        services.save = [](SheetWorkbook&) {};
        exporter = std::make_unique<LiveExport>(services);
        if (!rows)
            return;
        for (int c = 0; c < Cars; ++c) {
            exporter->LapTimes.Add(QString::number(c + 1), Sections);
            LapTimeRow& row = exporter->LapTimes.Rows().last();
            row.Enabled = true;
            row.Sheet = c % 2 ? QStringLiteral("Sheet2") : QStringLiteral("Sheet3");
            for (int s = 0; s < Sections; ++s)
                row.SectionCells[s] = ColumnNumberToLetters(11 + s) + QString::number(1 + (c / 2) * (Laps + 2));
            row.CarNrCell = QStringLiteral("A%1").arg(1 + (c / 2) * (Laps + 2));
        }
    }
};

void BM_TeamUpdateLapInMemory(benchmark::State& state)
{
    ExportBench bench(false);
    int32_t lap = 1;
    for (auto _ : state) {
        benchmark::DoNotOptimize(bench.exporter->UpdateLap(lap));
        lap = lap % Laps + 1;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TeamUpdateLapInMemory)->Unit(benchmark::kMicrosecond);

void BM_TeamUpdate700Laps(benchmark::State& state)
{
    ExportBench bench(false);
    for (auto _ : state) {
        bench.exporter->ResetLaps();
        bench.exporter->Update();
    }
    state.counters["laps"] = bench.exporter->LastLapUpdated;
}
BENCHMARK(BM_TeamUpdate700Laps)->Unit(benchmark::kMillisecond);

void BM_UpdateAllLaps60CarsOf700Laps(benchmark::State& state)
{
    ExportBench bench(true);
    for (auto _ : state)
        bench.exporter->UpdateAllLaps(false);
    state.counters["cells"] = double(Cars) * Laps * 30;
}
BENCHMARK(BM_UpdateAllLaps60CarsOf700Laps)->Unit(benchmark::kMillisecond);

void BM_LiveTickWithANewLapOf60Cars(benchmark::State& state)
{
    ExportBench bench(true);
    bench.exporter->UpdateAllLaps(false);
    for (auto _ : state) {
        // Every car and the team car have one lap more than was written.
        for (LapTimeRow& row : bench.exporter->LapTimes.Rows())
            row.LastLapUpdated = Laps - 1;
        bench.exporter->LastLapUpdated = Laps - 1;
        bench.exporter->updateNewLaps = true;
        bench.exporter->LiveUpdateCheck();
    }
}
BENCHMARK(BM_LiveTickWithANewLapOf60Cars)->Unit(benchmark::kMillisecond);

} // namespace
