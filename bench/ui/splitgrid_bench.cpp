#include <benchmark/benchmark.h>

#include "../generatedrace.h"
#include "feed/feedinput.h"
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

    void Repaint()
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
// last fill forgotten) and drawn.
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

namespace {

// One cell as the grid shows it: its place in the image, its colours, font and text.
struct PaintedCell
{
    QRect rect;
    QColor background;
    QColor text;
    int font = 0; // 0 plain, 1 bold
    int flags = 0;
    QString shown;
};

// Every shown cell of the F1 view (titles included), with the style its painter gives it.
std::vector<PaintedCell> ShownCells(SplitGridBench& bench)
{
    LiveSectionsView& view = bench.report->View();
    ResultsModel& model = bench.report->Model();
    const QPoint origin = view.viewport()->geometry().topLeft();
    const int titleHeight = view.horizontalHeader()->height();
    std::vector<PaintedCell> cells;
    const auto add = [&](const GridCellStyle& style, QRect rect) {
        PaintedCell cell;
        cell.rect = rect;
        cell.background = style.Background < 0 ? QColor(Qt::white) : ColourToQColor(uint32_t(style.Background));
        cell.text = style.TextColour < 0 ? QColor(Qt::black) : ColourToQColor(uint32_t(style.TextColour));
        cell.font = style.Bold ? 1 : 0;
        cell.flags = Qt::AlignVCenter | (style.Placement == CellPlacement::Left    ? Qt::AlignLeft
                                         : style.Placement == CellPlacement::Right ? Qt::AlignRight
                                                                                   : Qt::AlignHCenter);
        cell.shown = style.Text;
        cells.push_back(cell);
    };
    for (int column = 0; column < model.columnCount(); ++column) {
        if (view.isColumnHidden(column) || view.columnWidth(column) <= 0)
            continue;
        const int x = origin.x() + view.columnViewportPosition(column);
        const QVariant title = model.headerData(column, Qt::Horizontal, CellStyleRole);
        add(title.value<GridCellStyle>(), QRect(x, origin.y() - titleHeight, view.columnWidth(column), titleHeight));
        for (int row = 0; row < model.rowCount(); ++row) {
            const QModelIndex index = model.index(row, column);
            add(model.data(index, CellStyleRole).value<GridCellStyle>(), view.visualRect(index).translated(origin));
        }
    }
    return cells;
}

} // namespace

// The floor of the full repaint: QPainter alone filling and writing the same cells (the same
// rectangles, colours, fonts and texts, the same image) with nothing looked up, styled or laid out
// by us.
static void BM_SplitGridQPainterFloor(benchmark::State& state)
{
    SplitGridBench& bench = Bench();
    bench.report->Model().Restyle();
    const std::vector<PaintedCell> cells = ShownCells(bench);
    const QFont plain = bench.report->View().font();
    QFont bold = plain;
    bold.setBold(true);
    for (auto _ : state) {
        QPainter painter(&bench.image);
        for (const PaintedCell& cell : cells) {
            painter.fillRect(cell.rect, cell.background);
            painter.setFont(cell.font ? bold : plain);
            painter.setPen(cell.text);
            painter.drawText(cell.rect.adjusted(5, 0, -5, 0), cell.flags, cell.shown);
        }
    }
    state.counters["cells"] = double(cells.size());
}
BENCHMARK(BM_SplitGridQPainterFloor)->Unit(benchmark::kMillisecond);

// The same floor with every text laid out beforehand (QStaticText), as a painter that keeps its
// texts' layouts draws them: fills and prepared texts only.
static void BM_SplitGridQPainterPreparedTextFloor(benchmark::State& state)
{
    SplitGridBench& bench = Bench();
    bench.report->Model().Restyle();
    const std::vector<PaintedCell> cells = ShownCells(bench);
    const QFont plain = bench.report->View().font();
    QFont bold = plain;
    bold.setBold(true);
    const QFontMetrics plainMetrics(plain);
    const QFontMetrics boldMetrics(bold);
    std::vector<QStaticText> texts;
    std::vector<QPointF> places;
    for (const PaintedCell& cell : cells) {
        QStaticText text(cell.shown);
        text.setTextFormat(Qt::PlainText);
        text.prepare(QTransform(), cell.font ? bold : plain);
        const QFontMetrics& metrics = cell.font ? boldMetrics : plainMetrics;
        const int width = metrics.horizontalAdvance(cell.shown);
        const QRect inner = cell.rect.adjusted(5, 0, -5, 0);
        const int x = (cell.flags & Qt::AlignLeft)    ? inner.left()
                      : (cell.flags & Qt::AlignRight) ? inner.right() + 1 - width
                                                      : inner.left() + (inner.width() - width) / 2;
        places.emplace_back(x, cell.rect.top() + (cell.rect.height() - metrics.height()) / 2);
        texts.push_back(text);
    }
    for (auto _ : state) {
        QPainter painter(&bench.image);
        for (size_t k = 0; k < cells.size(); ++k) {
            const PaintedCell& cell = cells[k];
            painter.fillRect(cell.rect, cell.background);
            painter.setFont(cell.font ? bold : plain);
            painter.setPen(cell.text);
            painter.drawStaticText(places[k], texts[k]);
        }
    }
    state.counters["cells"] = double(cells.size());
}
BENCHMARK(BM_SplitGridQPainterPreparedTextFloor)->Unit(benchmark::kMillisecond);
