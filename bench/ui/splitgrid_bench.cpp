#include <benchmark/benchmark.h>

#include "../generatedrace.h"
#include "feed/feedinput.h"
#include "gridpaint.h"
#include "grids/core/heatmapscale.h"
#include "grids/livesectionsview.h"
#include "grids/resultsmodel.h"
#include "model/racemodel.h"
#include "replaystat/feedreplayer.h"
#include "reports/analyses/core/analysiscellstyle.h"
#include "reports/analyses/core/splitanalysis.h"
#include "reports/analyses/core/splitgrid.h"
#include "reports/analyses/reportgrid.h"
#include "sessiondb/reporttable.h"
#include "ui/uicolours.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QImage>
#include <QPainter>
#include <QStaticText>

#include <memory>
#include <vector>

namespace {

// F1 over the 24-hour race of the generator (60 cars, 20 sections): its table, its grid filled and
// painted by its painter with the heat map on, every data row and every section's time, delta and
// rank in view.
struct SplitGridBench
{
    SplitGridBench()
    {
        race = std::make_unique<FeedReplayer>(ReplayOptions());
        race->Feed(GeneratedRace(24));
        race->Finish();
        RaceModel& model = race->Model();
        FillHeatMapScale(model);
        PointViews(model);
        split = std::make_unique<SplitAnalysisTable>(model, race->Database(), input);
        split->Options.ShowAll = true;
        split->Options.ExcludeOtherClasses = false;
        split->Refresh(SplitRefresh::Rebuild);
        report = std::make_unique<ReportGrid>(int(split->Titles().size()), 5);
        report->Model().SetTitles(split->Titles());
        report->Model().SetCellStyler(
            [this](const ResultsGrid& grid, int column, int row) { return styler.Style(grid, column, row); });
        settings.HeatMap = true;
        settings.TeamCars = QStringLiteral("3,7");
        Fill();
        // The widths of the window: Lap, Elapsed and TOD hidden, the rest measured from their samples.
        LiveSectionsView& view = report->View();
        const QStringList samples = SplitColumnSamples(model, split->Titles(), options, split->FirstSectionColumn(),
                                                       split->SectionColumnCount());
        const QFontMetrics metrics(view.font());
        int width = 0;
        for (int column = 0; column < int(samples.size()); ++column) {
            const int w = samples.at(column).isEmpty() ? 0 : metrics.horizontalAdvance(samples.at(column)) + 10;
            view.SetWidth(column, w);
            width += w;
        }
        const int height = (report->Grid().RowCount() + 1) * view.rowHeight(0) + 8;
        view.resize(width + 8, height);
        image = QImage(view.size(), QImage::Format_ARGB32_Premultiplied);
    }

    // A refill: the table's rows into the grid and the painter's look-ups (once per fill).
    void Fill()
    {
        FillSplitGrid(race->Model(), split->Table(), split->SectionColumns(), options, report->Grid());
        styler.Rebuild(race->Model(), settings, AnalysisPaintLayout::SplitAnalysis(false, false, 6), report->Grid(),
                       split->Table());
        report->Model().Publish();
    }

    // The grid's repaint after a fill: its title row and visible cells.
    void Repaint() { gridpaint::PaintGridArea(report->View(), image); }

    // The whole window widget: the grid area, the frame and the window's background.
    void RepaintWidget()
    {
        QPainter painter(&image);
        report->View().render(&painter);
    }

    std::unique_ptr<FeedReplayer> race;
    FeedInput input;
    std::unique_ptr<SplitAnalysisTable> split;
    std::unique_ptr<ReportGrid> report;
    AnalysisCellStyler styler;
    GridStyleSettings settings;
    SplitGridOptions options;
    QImage image;
};

SplitGridBench& Bench()
{
    static SplitGridBench* bench = new SplitGridBench();
    return *bench;
}

} // namespace

// A full repaint of the visible F1 grid after a refill: every cell styled anew (the styles of the
// last fill forgotten) and drawn, the title row included.
static void BM_SplitGridFullRepaint(benchmark::State& state)
{
    SplitGridBench& bench = Bench();
    for (auto _ : state) {
        bench.report->Model().Restyle();
        bench.Repaint();
    }
    state.counters["rows"] = double(bench.report->Grid().RowCount() - 1);
    state.counters["columns"] = double(bench.report->Grid().ColumnCount());
}
BENCHMARK(BM_SplitGridFullRepaint)->Unit(benchmark::kMillisecond);

// The full repaint of the whole view widget, its frame and window background included.
static void BM_SplitGridWidgetRepaint(benchmark::State& state)
{
    SplitGridBench& bench = Bench();
    gridpaint::TimeRestyledRepaint(state, bench.report->Model(), [&bench] { bench.RepaintWidget(); });
}
BENCHMARK(BM_SplitGridWidgetRepaint)->Unit(benchmark::kMillisecond);

// The same repaint with the styles of the fill kept (an expose of the window).
static void BM_SplitGridRepaintKeptStyles(benchmark::State& state)
{
    SplitGridBench& bench = Bench();
    bench.Repaint();
    for (auto _ : state)
        bench.Repaint();
}
BENCHMARK(BM_SplitGridRepaintKeptStyles)->Unit(benchmark::kMillisecond);

// The refill of the grid from the table with the painter's look-ups.
static void BM_SplitGridFill(benchmark::State& state)
{
    SplitGridBench& bench = Bench();
    for (auto _ : state)
        bench.Fill();
}
BENCHMARK(BM_SplitGridFill)->Unit(benchmark::kMillisecond);

// The floor of the full repaint: QPainter alone filling and writing the same cells (the same
// rectangles, colours, fonts and texts, the same image) with nothing looked up, styled or laid out
// by us.
static void BM_SplitGridQPainterFloor(benchmark::State& state)
{
    SplitGridBench& bench = Bench();
    bench.report->Model().Restyle();
    const std::vector<gridpaint::PaintedCell> cells =
        gridpaint::ShownCells(bench.report->View(), bench.report->Model());
    for (auto _ : state)
        gridpaint::PaintCellsPlain(bench.image, cells, bench.report->View().font());
    state.counters["cells"] = double(cells.size());
}
BENCHMARK(BM_SplitGridQPainterFloor)->Unit(benchmark::kMillisecond);

// The same floor with every text laid out beforehand (QStaticText), as a painter that keeps its
// texts' layouts draws them: fills and prepared texts only.
static void BM_SplitGridQPainterPreparedTextFloor(benchmark::State& state)
{
    SplitGridBench& bench = Bench();
    gridpaint::TimePreparedTextFloor(state, bench.report->View(), bench.report->Model(), bench.image);
}
BENCHMARK(BM_SplitGridQPainterPreparedTextFloor)->Unit(benchmark::kMillisecond);

// The floor that does all the drawing the grid does: the same fills and prepared texts and the
// silver line along each cell's right edge.
static void BM_SplitGridQPainterSameDrawingFloor(benchmark::State& state)
{
    SplitGridBench& bench = Bench();
    gridpaint::TimePreparedTextFloor(state, bench.report->View(), bench.report->Model(), bench.image, true);
}
BENCHMARK(BM_SplitGridQPainterSameDrawingFloor)->Unit(benchmark::kMillisecond);
