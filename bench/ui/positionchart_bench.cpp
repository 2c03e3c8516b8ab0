// The position chart's refresh with 60 cars shown over a lap log of 60 cars × 800 laps: every line
// read again from SessionLog (served by its (Number, Laps) index) and the chart drawn (target 20 ms).
#include "model/racemodel.h"
#include "reports/graphs/positionchartwindow.h"
#include "sessiondb/sessiondatabase.h"
#include "sessiondb/sqlite.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <memory>

#include "qcustomplot.h"

namespace {

constexpr int kPositionCars = 60;
constexpr int kPositionLaps = 800;

struct PositionLogRace
{
    QTemporaryDir dir;
    SessionDatabase db;
    RaceModel model;
    bool ready = false;

    PositionLogRace()
    {
        db.DatabaseFolder = dir.path() + QLatin1Char('/');
        db.DataFolder = db.DatabaseFolder;
        db.ProgramName = QStringLiteral("corvalo");
        ready = CreateSessionDatabase(db, QStringLiteral("positions.abs"), false).TablesPrepared;
        if (!ready)
            return;
        SqlDatabase& s = db.Session;
        SqlBatch batch(s);
        SqlStatement row =
            s.prepare("INSERT INTO SessionLog (SessionCode, Number, Laps, Rank, ClassRank) VALUES ('R', ?, ?, ?, ?)");
        for (int c = 0; c < kPositionCars; ++c)
            for (int lap = 1; lap <= kPositionLaps; ++lap) {
                row.bindText(1, QString::number(c + 1));
                row.bindInt64(2, lap);
                row.bindInt64(3, (c + lap) % kPositionCars + 1);
                row.bindInt64(4, (c + lap) % 20 + 1);
                row.execute();
                row.reset();
            }
    }
};

// The chart of the benchmarks at 1280 × 800 with every car of the one lap log added; null when the
// log could not be made.
std::unique_ptr<TfrmLapChartGraph> BenchChart()
{
    static PositionLogRace race;
    if (!race.ready)
        return nullptr;
    PositionChartServices services;
    services.Model = &race.model;
    services.Database = &race.db;
    auto chart = std::make_unique<TfrmLapChartGraph>(AnalysisFrameServices{}, std::move(services), nullptr);
    chart->resize(1280, 800);
    for (int c = 0; c < kPositionCars; ++c)
        chart->AddToLapChart(QString::number(c + 1));
    return chart;
}

} // namespace

static void BM_PositionChartRefresh(benchmark::State& state)
{
    std::unique_ptr<TfrmLapChartGraph> made = BenchChart();
    if (!made) {
        state.SkipWithError("no session database");
        return;
    }
    TfrmLapChartGraph& chart = *made;
    for (auto _ : state) {
        chart.RefreshChart();
        chart.Plot()->replot(QCustomPlot::rpImmediateRefresh);
    }
    state.SetItemsProcessed(state.iterations() * kPositionCars * kPositionLaps);
}
BENCHMARK(BM_PositionChartRefresh)->Unit(benchmark::kMillisecond);

// QPainter alone drawing the same lines: each graph's points mapped to pixels by its axes and drawn
// with the graph's pen and antialiasing onto a picture of the plot's size, as one polyline (/0) or
// segment by segment as the chart draws on screen (/1), and segment by segment without antialiasing
// (/2). This is what the chart cannot go below, whatever it does around the drawing.
static void BM_PositionChartQPainterFloor(benchmark::State& state)
{
    std::unique_ptr<TfrmLapChartGraph> made = BenchChart();
    if (!made) {
        state.SkipWithError("no session database");
        return;
    }
    TfrmLapChartGraph& chart = *made;
    QCustomPlot* plot = chart.Plot();
    plot->replot(QCustomPlot::rpImmediateRefresh);
    struct FloorLine
    {
        QPen pen;
        bool antialiased;
        QPolygonF points;
    };
    std::vector<FloorLine> lines;
    for (int g = 0; g < plot->graphCount(); ++g) {
        QCPGraph* graph = plot->graph(g);
        FloorLine line{graph->pen(), graph->antialiased(), {}};
        for (auto it = graph->data()->constBegin(); it != graph->data()->constEnd(); ++it)
            line.points.append(QPointF(graph->keyAxis()->coordToPixel(it->key),
                                       graph->valueAxis()->coordToPixel(it->value)));
        lines.push_back(std::move(line));
    }
    QImage picture(plot->size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        picture.fill(Qt::white);
        QPainter painter(&picture);
        painter.setClipRect(plot->axisRect()->rect());
        for (const FloorLine& line : lines) {
            painter.setRenderHint(QPainter::Antialiasing, line.antialiased && state.range(0) < 2);
            painter.setPen(line.pen);
            if (state.range(0) == 0)
                painter.drawPolyline(line.points);
            else
                for (qsizetype i = 1; i < line.points.size(); ++i)
                    painter.drawLine(line.points[i - 1], line.points[i]);
        }
        painter.end();
        benchmark::DoNotOptimize(picture.constBits());
    }
    state.SetItemsProcessed(state.iterations() * kPositionCars * kPositionLaps);
}
BENCHMARK(BM_PositionChartQPainterFloor)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
