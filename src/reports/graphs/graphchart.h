#pragma once

// The graph window's chart "dbcLapTimes": a QCustomPlot that draws a ChartPlan. The series stand
// at the plan's indexes and are reused from one refresh to the next while their kind and axis stay
// (a series whose plan did not change is not touched); only the surplus is removed; one queued
// replot follows. Behind the series it draws the yellow lap-status bands and the current-position
// marker that its backdrop source gives for the bottom axis' range.

#include "app/analysiswindowframe.h"
#include "reports/graphs/core/chartbands.h"
#include "reports/graphs/core/chartplan.h"

#include <functional>
#include <vector>

#include <QColor>

class ChartBackdropLayer;
class ChartTicker;
class QCPAbstractPlottable;
class QCPAxis;
class QCPTextElement;
class QCustomPlot;

// The colour of the series at `index` when it has none of its own: ten distinct colours, then again.
QColor AutomaticSeriesColour(int index);

// What the chart editor shows and changes: the titles, and the series in drawing order, each by
// its place in the chart before the edit (a series left out is deleted).
struct ChartEditRow
{
    int Source = -1;
    QString Title;
    bool Visible = true;
    QColor Colour;
    int Width = 1;
    bool operator==(const ChartEditRow&) const = default;
};

struct ChartEdits
{
    QString Title;
    QString SubTitle;
    QString LeftTitle;
    QString BottomTitle;
    std::vector<ChartEditRow> Rows;
    bool operator==(const ChartEdits&) const = default;
};

class GraphChart : public AnalysisOutput
{
public:
    GraphChart();
    ~GraphChart() override;

    QCustomPlot* Plot() const { return plot_; }
    QCPTextElement* TitleElement() const { return title_; }
    // Draws the plan (titles, axes, series).
    void Apply(const ChartPlan& plan, bool lockScale);
    // Only the titles of the plan.
    void ApplyTitles(const ChartPlan& plan);
    QString Title() const;
    QString SubTitle() const;
    int SeriesCount() const;
    QCPAbstractPlottable* Series(int index) const;
    int IndexOf(const QCPAbstractPlottable* series) const;
    QString SeriesTitle(int index) const;
    bool IsLineSeries(int index) const;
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

    // "Line Width" for every series: below 1 all of them transparent (hidden); else all opaque,
    // and a series whose pen is at least 1 wide takes `width`, twice that when its title holds a
    // "-" but not "-Lap" (virtual cars, titles with a driver or make).
    void SetAllLineWidths(int width);
    // "Point Size" for every series that draws points.
    void SetAllPointSizes(int size);
    // Black chart parts with white texts and lines, or the other way round.
    void SetDarkMode(bool dark);
    bool DarkMode() const { return dark_; }
    // The chart editor's view of the chart, and its changes applied (until the next refresh
    // builds the series again).
    ChartEdits Edits() const;
    void ApplyEdits(const ChartEdits& edits);
    // The chart as it stands, for a template: the titles, and each series' title, kind, present
    // colour, line width and point size, axis and points.
    ChartPlan ShownChart() const;

    // Decimals of the values in the copies.
    int TimeDigits = 3;

    // The series' pen width and point size (the size only for series that draw points).
    int PenWidth(int index) const;
    void SetPenWidth(int index, int width);
    int PointSize(int index) const;
    void SetPointSize(int index, int size);

    // The bands and marker for a bottom-axis range; asked again whenever the chart is drawn.
    void SetBackdropSource(std::function<ChartBackdrop(double axisMin, double axisMax)> source);
    // The point labels that the bottom axis showed at its last drawing.
    QStringList ShownPointLabels() const;

    // --- AnalysisOutput
    QWidget* Widget() override;
    void Print(PrintCanvas& canvas, const QString& title, int top) override;
    bool SaveCsv(const QString& fileName, QString* error) override;
    QString ClipboardText() override;
    QImage Image() override;
    QFont ContentFont() const override;
    void SetContentFont(const QFont& font) override;

private:
    QCPAbstractPlottable* MakeSeries(const ChartSeries& series, QCPAxis* valueAxis);
    void Restyle(int index, const ChartSeries& series, bool made);

    QCustomPlot* plot_ = nullptr;
    QCPTextElement* title_ = nullptr;
    QCPTextElement* subTitle_ = nullptr;
    ChartBackdropLayer* backdrop_ = nullptr;
    QSharedPointer<ChartTicker> ticker_;
    // The series in plan order, with the plan each was last given.
    std::vector<QCPAbstractPlottable*> series_;
    std::vector<ChartSeries> shown_;
    bool bottomTime_ = false;
    bool dark_ = false;
};
