#pragma once

// The graph window's chart "dbcLapTimes": a QCustomPlot that draws a ChartPlan. The series stand
// at the plan's indexes and are reused from one refresh to the next (data replaced, look set
// again); the surplus is removed; one queued replot follows.

#include "app/analysiswindowframe.h"
#include "reports/graphs/core/chartplan.h"

class QCPTextElement;
class QCustomPlot;

class GraphChart : public AnalysisOutput
{
public:
    GraphChart();
    ~GraphChart() override;

    QCustomPlot* Plot() const { return plot_; }
    // Draws the plan (titles, axes, series).
    void Apply(const ChartPlan& plan, bool lockScale);
    // Only the titles of the plan.
    void ApplyTitles(const ChartPlan& plan);
    QString Title() const;
    QString SubTitle() const;
    int SeriesCount() const;
    // Removes every series at or beyond `count`.
    void TrimSeries(int count);
    // Automatic scaling of the left and bottom axes (or the bottom one alone).
    void AutoScale(bool left, bool bottom);
    // Repaint off while a refresh runs; back on with one queued replot.
    void HoldRepaint();
    void Replot();
    bool RepaintHeld() const;
    // The series' values as text rows (title, then "x;y" pairs), for the copies.
    QStringList DataRows() const;

    // --- AnalysisOutput
    QWidget* Widget() override;
    void Print(PrintCanvas& canvas, const QString& title, int top) override;
    bool SaveCsv(const QString& fileName, QString* error) override;
    QString ClipboardText() override;
    QImage Image() override;
    QFont ContentFont() const override;
    void SetContentFont(const QFont& font) override;

private:
    QCustomPlot* plot_ = nullptr;
    QCPTextElement* title_ = nullptr;
    QCPTextElement* subTitle_ = nullptr;
};
