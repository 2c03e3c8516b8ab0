// The line chart's crossing grid painted as the window shows it (889 x 293) with about 7 000
// columns in its model (700 lap groups of 10 timing lines, 12 cars): the title row and the visible
// cells after a jump to the first group (Arg 0) and to the last (Arg 1); the two should cost the
// same. Target: 5 ms.
#include "model/competitorregistry.h"
#include "model/racemodel.h"
#include "reports/live/core/linechartmodel.h"
#include "reports/live/linechartgrid.h"
#include "reports/live/linechartwindow.h"

#include <QHeaderView>
#include <QImage>
#include <QPainter>
#include <QTableView>
#include <benchmark/benchmark.h>

#include <memory>

namespace {

struct LineChartBench
{
    LineChartBench()
    {
        const int lines = 10;
        const int laps = 700;
        const int cars = 12;
        for (int t = 0; t < lines; ++t) {
            TTimeLine line;
            // The first line's name has to stay equal to SFLine below; the others are T1 to T9.
            line.Name = t == 0 ? QStringLiteral("SF") : QStringLiteral("T%1").arg(t);
            line.TrackLine = line.Name;
            line.Distance = t * 500.0;
            model.TrackModel.TimeLines.append(line);
        }
        model.TrackModel.SFLine = QStringLiteral("SF");
        model.CurrentSession.RunType = QStringLiteral("P");
        model.CurrentSession.TimeDivisor = 1;
        // A fixed time, so the chart does not depend on when the benchmark runs.
        chart.clock = [] { return 45000.0; };
        for (int car = 1; car <= cars; ++car)
            FindCompetitor(model, QString::number(car), true);
        // Indexed by lap % 5, so the flag changes only between laps: lap 1 is G, 2 is Y, 3 is G, 4
        // is U and 5 is G again.
        static const char* const flags[] = {"G", "G", "Y", "G", "U"};
        LineChartCrossingRow row;
        row.CrossingStatus = QStringLiteral("T");
        for (int lap = 1; lap <= laps; ++lap)
            for (int t = 0; t < lines; ++t)
                for (int car = 1; car <= cars; ++car) {
                    row.Number = QString::number(car);
                    row.TimeLine = model.TrackModel.TimeLines[t].Name;
                    row.Lap = lap;
                    row.ElapsedTime = lap * 90000 + t * 9000 + car * 300;
                    row.TimeOfDay = 36000000 + row.ElapsedTime;
                    row.TrackStatus = QString::fromLatin1(flags[lap % 5]);
                    chart.AddLineCrossing(row);
                }
        StartupWindowEntry entry;
        entry.ClassName = QStringLiteral("TfrmLineChart");
        entry.ObjectName = QStringLiteral("frmLineChart");
        entry.Caption = QStringLiteral("Line Chart");
        LineChartWindowServices services;
        services.Model = &model;
        window = std::make_unique<TfrmLineChart>(entry, AnalysisFrameServices(), chart, std::move(services), nullptr);
        window->resize(889, 293);
        // Set before show(), so that the window is laid out as a shown one without appearing on
        // the screen.
        window->setAttribute(Qt::WA_DontShowOnScreen);
        window->show();
        window->SyncGrids();
    }

    // The title row and the viewport as a repaint covers them.
    void Paint()
    {
        QTableView* view = window->sgdResults();
        const QRect area(view->horizontalHeader()->geometry().topLeft(), view->viewport()->geometry().bottomRight());
        QPainter painter(&image);
        view->render(&painter, area.topLeft(), QRegion(area), QWidget::DrawChildren);
    }

    RaceModel model;
    LineChartModel chart{model, nullptr};
    // Declared after the model and the chart it works on, so it is destroyed before them; keep
    // this order.
    std::unique_ptr<TfrmLineChart> window;
    QImage image{889, 293, QImage::Format_ARGB32_Premultiplied};
};

void BM_LineChartPaint(benchmark::State& state)
{
    // Built anew for each call of the benchmark, outside the timed loop, so neither argument
    // inherits the other's scroll position.
    LineChartBench bench;
    const int columns = bench.window->Table().columnCount();
    // For the last group the target is the leftmost column of the final screenful: 7000 columns
    // with 10 visible would give 6990.
    const int target = state.range(0) == 0 ? 1 : columns - bench.window->Viewport().VisibleColumns;
    for (auto _ : state) {
        // The jump is timed together with the painting.
        bench.window->ScrollTo(2, target);
        bench.Paint();
        benchmark::DoNotOptimize(bench.image.constBits());
    }
    state.counters["columns"] = double(columns);
}

} // namespace

// The argument picks the end of the grid to show; it is not a size.
BENCHMARK(BM_LineChartPaint)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
