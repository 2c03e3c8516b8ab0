// One printed map page to a PDF file: a map window over a 5,500-point outline with its pit lane,
// 30 sections and 25 timing lines, Vs. Best Splits of the team car against the session's optimal
// lap, with header, titles and footer (target 300 ms).
#include "benchtrack.h"
#include "model/racemodel.h"
#include "trackmap/trackmapwindow.h"

#include <QAction>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

struct PrintedPageField
{
    RaceModel model;
    std::mutex lock;
    std::unique_ptr<TfrmCarTracker> map;

    PrintedPageField()
    {
        const int points = 5500;
        FillBenchTrack(model, points);
        FillBenchSections(model, points);
        AddBenchTeamCar(model);
        model.CurrentSession.TrackStatus = QStringLiteral("G");
        PointViews(model);
        TrackMapWindowServices services;
        services.Model = &model;
        services.Lock = &lock;
        map = std::make_unique<TfrmCarTracker>(QStringLiteral("Map_0"), MapWindowKind::Extra, AnalysisFrameServices{},
                                               services, nullptr);
        map->DisplayTimer->stop();
        map->tmrUpdateCarsInPit->stop();
        map->MenuItem(QStringLiteral("mnuDisplayTypeVsBestSplits"))->setChecked(true);
    }
};

void BM_PrintedMapPageToPdf(benchmark::State& state)
{
    PrintedPageField field;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("map.pdf"));
    for (auto _ : state) {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(path);
        QString error;
        if (!field.map->PrintMapPage(printer, false, &error))
            state.SkipWithError(error.toUtf8().constData());
    }
}
BENCHMARK(BM_PrintedMapPageToPdf)->Unit(benchmark::kMillisecond);

} // namespace
