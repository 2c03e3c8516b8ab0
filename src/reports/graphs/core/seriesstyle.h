#pragma once

// The look of a car's series: colour, line width, point size and shape, from the car's own graph
// settings or the window's defaults. Builders make every car series through AddCarLineSeries,
// AddCarBarSeries or AddCarPointSeries; the chart adapter gives a series that it reuses the same
// look again except where noted on ChartSeries.

#include "reports/graphs/core/chartplan.h"

class RaceModel;
struct GraphWindowState;
struct TCompetitorInfo;

// The shape of the series at `index` when neither the car nor a picture sets one: circle,
// triangle, down, left and right triangle, diamond, rectangle, hexagon, donut, then again.
PointShape PointStyleForIndex(int index);

// A stored shape ordinal (the car-colour file's graph shape) as a shape.
PointShape PointShapeFromOrdinal(int32_t ordinal);

// The car's series colour (0x00BBGGRR): its graph colour when set, else its car colour when it
// is not the default, else the automatic colour table's entry for its transponder; -1 (the chart's
// own colours) when the table is empty.
int32_t CarSeriesColour(const RaceModel& model, const TCompetitorInfo& car);

// A series for the car, styled and appended to `out`; its title and car are the car's number.
ChartSeries& AddCarLineSeries(const ChartBuildInput& input, const TCompetitorInfo& car, std::vector<ChartSeries>& out);
ChartSeries& AddCarBarSeries(const ChartBuildInput& input, const TCompetitorInfo& car, std::vector<ChartSeries>& out);
ChartSeries& AddCarPointSeries(const ChartBuildInput& input, const TCompetitorInfo& car, std::vector<ChartSeries>& out);

// The width and point size a highlighted series returns to: the car (its number is the title up
// to the first "-") with its own values, else the window's, a line width twice the window's for a
// driver's or virtual series (a "-" in the title, but not "-Lap").
struct SeriesRestore
{
    int32_t LineWidth = 1;
    int32_t PointSize = 3;
};
SeriesRestore RestoredSeriesLook(RaceModel& model, const GraphWindowState& state, const QString& title);
