#include <benchmark/benchmark.h>

#include "../generatedrace.h"
#include "gridpaint.h"
#include "grids/livesectionsview.h"
#include "grids/resultsmodel.h"
#include "model/racemodel.h"
#include "replaystat/feedreplayer.h"
#include "reports/analyses/core/laptimeanalysis.h"
#include "reports/analyses/core/laptimestyle.h"
#include "reports/analyses/reportgrid.h"

#include <QImage>
#include <QPainter>

#include <memory>

namespace {

// F3 over the 24-hour race of the generator (60 cars): computed once by lap with averages, its
// grid painted by its painter in a view of 60 car columns × 50 rows.
struct LapTimeGridBench
{
    LapTimeGridBench()
    {
        race = std::make_unique<FeedReplayer>(ReplayOptions());
        race->Feed(GeneratedRace(24));
        race->Finish();
        RaceModel& model = race->Model();
        PointViews(model);
        analysis = std::make_unique<LapTimeAnalysis>(model, race->Database(), nullptr);
        analysis->Options.ShowAll = true;
        analysis->Options.HighlightTow = true;
        report = std::make_unique<ReportGrid>(2, 1);
        analysis->Calculate(report->Grid());
        report->Model().SetTitles(report->Grid().Titles());
        report->Model().SetCellStyler(
            [this](const ResultsGrid& grid, int column, int row) { return styler.Style(grid, column, row); });
        settings.TeamCars = QStringLiteral("3,7");
        styler.Rebuild(model, settings, LapTimePaintLayout::Of(*analysis, RgbColour(128, 128, 128)), report->Grid());
        report->Model().Publish();
        LiveSectionsView& view = report->View();
        const int columnWidth = 60;
        for (int column = 0; column < report->Grid().ColumnCount(); ++column)
            view.SetWidth(column, columnWidth);
        view.resize(61 * columnWidth + 8, 51 * view.rowHeight(0) + 8);
        image = QImage(view.size(), QImage::Format_ARGB32_Premultiplied);
    }

    // The grid's repaint after a computation: its title row and visible cells.
    void Repaint() { gridpaint::PaintGridArea(report->View(), image); }

    // The whole view widget: the grid area, the scroll bars, the frame and the window's background.
    void RepaintWidget()
    {
        QPainter painter(&image);
        report->View().render(&painter);
    }

    std::unique_ptr<FeedReplayer> race;
    std::unique_ptr<LapTimeAnalysis> analysis;
    std::unique_ptr<ReportGrid> report;
    LapTimeCellStyler styler;
    GridStyleSettings settings;
    QImage image;
};

LapTimeGridBench& Bench()
{
    static LapTimeGridBench* bench = new LapTimeGridBench();
    return *bench;
}

} // namespace

// A full repaint of the visible F3 grid after a computation: every cell styled anew and drawn, the
// title row included.
static void BM_LapTimeGridFullRepaint(benchmark::State& state)
{
    LapTimeGridBench& bench = Bench();
    for (auto _ : state) {
        bench.report->Model().Restyle();
        bench.Repaint();
    }
    state.counters["rows"] = double(bench.report->Grid().RowCount() - 1);
    state.counters["columns"] = double(bench.report->Grid().ColumnCount());
}
BENCHMARK(BM_LapTimeGridFullRepaint)->Unit(benchmark::kMillisecond);

// The same repaint of the whole view widget, its scroll bars, frame and window background included.
static void BM_LapTimeGridWidgetRepaint(benchmark::State& state)
{
    LapTimeGridBench& bench = Bench();
    gridpaint::TimeRestyledRepaint(state, bench.report->Model(), [&bench] { bench.RepaintWidget(); });
}
BENCHMARK(BM_LapTimeGridWidgetRepaint)->Unit(benchmark::kMillisecond);

// The floor: QPainter alone filling the same shown cells and drawing their texts laid out
// beforehand, nothing looked up, styled or laid out by us.
static void BM_LapTimeGridQPainterPreparedTextFloor(benchmark::State& state)
{
    LapTimeGridBench& bench = Bench();
    gridpaint::TimePreparedTextFloor(state, bench.report->View(), bench.report->Model(), bench.image);
}
BENCHMARK(BM_LapTimeGridQPainterPreparedTextFloor)->Unit(benchmark::kMillisecond);
