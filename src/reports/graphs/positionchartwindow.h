#pragma once

// The position chart "frmLapChartGraph" (caption "Graph", chart title "Lap Chart"): one line per
// car the user adds, its running position per lap from the session database's lap log, the
// position axis reversed so that the leader is at the top (graphs/core/positionchart.h).
//
// The window sits in the analysis window frame. Each line keeps the kind of position (overall or
// in class) chosen when its car was added; a refresh (the rebuild entry, "Refresh", the lap
// dispatcher's call at the next tick) reads every line again and replots once.

#include "app/analysiswindowframe.h"
#include "app/core/classfilter.h"
#include "reports/graphs/core/positionchart.h"
#include "reports/graphs/graphchart.h"
#include "shared/userprompts.h"

#include <functional>
#include <memory>
#include <vector>

class GraphChart;
class QCPGraph;
class QCustomPlot;
class RaceModel;
struct SessionDatabase;
class TfrmMain;

struct PositionChartServices
{
    RaceModel* Model = nullptr;
    SessionDatabase* Database = nullptr;
    UserPrompts Prompts;
    // The chart editor ("Lap Chart Editor"); unset: the dialog. Returns the edits, none when cancelled.
    std::function<std::optional<ChartEdits>(const ChartEdits&)> editChart;
};

class TfrmLapChartGraph : public AnalysisWindowFrame
{
    Q_OBJECT

public:
    TfrmLapChartGraph(AnalysisFrameServices frame, PositionChartServices services, QWidget* parent);
    ~TfrmLapChartGraph() override;

    QCustomPlot* Plot() const;
    // The cars shown, in the order they were added.
    QStringList Cars() const;

    // Adds the line of a car (nothing more than the axis rescaled when it is shown already).
    void AddToLapChart(const QString& number);
    // "Add Car": asks for car numbers.
    void AddCar();
    // "Add All Cars": the running order's cars the class filters let through.
    void AddAllCars();
    void ClearAllCars();
    // Reads every line again; one queued replot.
    void RefreshChart();
    // "Chart Editor" (also a click on the legend): the titles and the lines' names, visibility,
    // colours, widths and order; a line deleted there is taken off the chart.
    void EditChart();
    ChartEdits Edits() const;
    void ApplyEdits(const ChartEdits& edits);
    // The "Classes" sub-menu brought up to date with the class table.
    void ppmMenuPopup();
    QString CopyText() const;

private:
    struct Line;
    void BuildPopup();
    void Fill(Line& line);

    PositionChartServices services_;
    std::unique_ptr<GraphChart> chart_;
    std::vector<Line> lines_;
    ClassFilter classes_;
};

// Registers the factory of "TfrmLapChartGraph".
void InstallPositionChartWindow(TfrmMain& main);
