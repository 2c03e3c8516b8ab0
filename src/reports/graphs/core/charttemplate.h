#pragma once

// The chart template "PopUpGraph.tee" that every graph window reads when its settings are loaded
// and writes when they are saved: the chart's titles and its series with their look and points, in
// a line-based text format of our own. A file that does not follow the format exactly is not used.
//
//     CorvaloChart 1
//     Title=<text>
//     SubTitle=<text>
//     LeftTitle=<text>
//     BottomTitle=<text>
//     Series=<kind 0-2>;<colour>;<line width>;<point size>;<right axis 0/1>;<title>
//     Point=<x>;<y>;<colour>;<label>
//
// The four title lines come first, in that order; each "Point" belongs to the "Series" above it.
// Texts are kept as they are except that line breaks become blanks.

#include "reports/graphs/core/chartplan.h"

#include <QByteArray>

#include <optional>

QString ChartTemplateFileName();

QByteArray WriteChartTemplate(const ChartPlan& plan);
// None when the bytes are not such a template.
std::optional<ChartPlan> ReadChartTemplate(const QByteArray& bytes);
