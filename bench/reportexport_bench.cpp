#include <benchmark/benchmark.h>

#include "export/reportexport.h"
#include "export/sheet/sheetapp.h"
#include "export/sheet/sheetworkbook.h"
#include "model/bests.h"
#include "model/deltas.h"
#include "model/racemodel.h"
#include "support/modelbuilder.h"

#include <QTemporaryDir>

#include <memory>

// The report exports of the Reports tab from the race model into an in-memory workbook, the save
// to the file left out: each report for 100 cars and 20 sections, 60 laps each, with every option
// and section kind on (target 10 ms per report).

namespace {

struct ReportBench
{
    QTemporaryDir dir;
    SheetApp app;
    RaceModel model;
    SheetWorkbook* book = nullptr;
    ReportOptions options;
    std::unique_ptr<ReportExport> exporter;

    ReportBench()
    {
        ModelBuildParams params;
        params.cars = 100;
        params.laps = 60;
        params.sections = 20;
        params.lines = 22;
        BuildRaceModel(model, params);
        PointViews(model);
        RecalculateBests(model);
        RecalculateDeltas(model);
        model.TeamCars = QStringLiteral("3,7,11");
        book = &app.Open(dir.filePath(QStringLiteral("bench.xlsx")));
        options.ClearCells = true;
        options.CarColours = true;
        options.Speed = true;
        options.Engine = true;
        options.TimeOfDay = true;
        options.Physical = options.Track = options.Logical = options.Pit = options.Intermediates = true;
        ReportExportServices services;
        services.Model = &model;
        services.workbook = [this] { return book; };
        services.sheetNames = [this] { return book->SheetNames(); };
        services.options = [this] { return options; };
        services.save = [](SheetWorkbook&) {};
        exporter = std::make_unique<ReportExport>(services);
    }
};

void BM_ReportExport100Cars20Sections(benchmark::State& state)
{
    const auto report = ModelReport(state.range(0));
    ReportBench bench;
    for (auto _ : state)
        benchmark::DoNotOptimize(bench.exporter->Run(report, ReportTarget{QStringLiteral("B2"), QStringLiteral("Sheet1")}));
    state.counters["cells"] = double(bench.book->Sheet(1)->Data().CellCount());
}
BENCHMARK(BM_ReportExport100Cars20Sections)
    ->ArgName("report")
    ->DenseRange(int(ModelReport::FastLap), int(ModelReport::Stints))
    ->Unit(benchmark::kMillisecond);

} // namespace
