// Drawing a chart plan of 60 cars x 800 laps on the graph window's chart, offscreen: the series
// are reused, their data replaced (two plans taken in turn, so every series changes each time).
#include "reports/graphs/graphchart.h"

#include <benchmark/benchmark.h>

#include <qcustomplot.h>

namespace {

ChartPlan LapTimePlan(int cars, int laps, double shift)
{
    ChartPlan plan;
    plan.Bottom.PointLabels = true;
    plan.Series.resize(size_t(cars));
    for (int car = 0; car < cars; ++car) {
        ChartSeries& series = plan.Series[size_t(car)];
        series.Title = QString::number(car + 1);
        series.Car = series.Title;
        series.Colour = 0x000000FF + car * 0x00010203;
        series.Points.resize(size_t(laps));
        for (int lap = 0; lap < laps; ++lap) {
            ChartPoint& point = series.Points[size_t(lap)];
            point.X = lap + 1;
            point.Y = 90 + ((car * 7 + lap * 13) % 50) / 10.0 + shift;
            point.Label = QString::number(lap + 1);
            point.Colour = lap % 50 == 0 ? 0x0000FFFF : -1;
        }
    }
    return plan;
}

void BM_GraphChartApply60x800(benchmark::State& state)
{
    GraphChart chart;
    chart.Widget()->resize(1200, 800);
    const ChartPlan plans[2] = {LapTimePlan(60, 800, 0), LapTimePlan(60, 800, 0.25)};
    chart.Apply(plans[1], false);
    int turn = 0;
    for (auto _ : state) {
        chart.Apply(plans[turn], false);
        turn = 1 - turn;
        benchmark::DoNotOptimize(chart.SeriesCount());
    }
}
BENCHMARK(BM_GraphChartApply60x800)->Unit(benchmark::kMillisecond);

// The same with the drawing that follows (the queued replot run at once).
void BM_GraphChartApplyAndDraw60x800(benchmark::State& state)
{
    GraphChart chart;
    chart.Widget()->resize(1200, 800);
    const ChartPlan plans[2] = {LapTimePlan(60, 800, 0), LapTimePlan(60, 800, 0.25)};
    chart.Apply(plans[1], false);
    int turn = 0;
    for (auto _ : state) {
        chart.Apply(plans[turn], false);
        chart.Plot()->replot(QCustomPlot::rpImmediateRefresh);
        turn = 1 - turn;
    }
}
BENCHMARK(BM_GraphChartApplyAndDraw60x800)->Unit(benchmark::kMillisecond);

// The floor: QCustomPlot alone taking the same data through setData on 60 reused graphs.
void BM_QCustomPlotSetData60x800(benchmark::State& state)
{
    QCustomPlot plot;
    plot.resize(1200, 800);
    QVector<double> keys(800);
    QVector<double> values[2] = {QVector<double>(800), QVector<double>(800)};
    for (int lap = 0; lap < 800; ++lap) {
        keys[lap] = lap + 1;
        values[0][lap] = 90 + (lap * 13 % 50) / 10.0;
        values[1][lap] = values[0][lap] + 0.25;
    }
    for (int car = 0; car < 60; ++car)
        plot.addGraph();
    int turn = 0;
    for (auto _ : state) {
        for (int car = 0; car < 60; ++car)
            plot.graph(car)->setData(keys, values[turn], true);
        plot.rescaleAxes(true);
        turn = 1 - turn;
        benchmark::DoNotOptimize(plot.graphCount());
    }
}
BENCHMARK(BM_QCustomPlotSetData60x800)->Unit(benchmark::kMillisecond);

} // namespace
