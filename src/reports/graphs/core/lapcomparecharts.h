#pragma once

// The builders of the chart types "Lap Analysis (Accumulative)" and "Lap Analysis (Section)": for
// each listed car one lap of its own (the compare lap: best, optimal, best rolling, current or a
// given lap) against one common base lap (P1's or the team car's best, optimal or best rolling lap,
// a given car's lap, or a zero lap), point by point along the lap: the time difference at every
// timing line (with one more point at the lap end) or in every "S" section, or the difference of
// the average or section speeds. The x axis is the distance into the lap in miles, or kilometres in
// a metric session.
//
// The base lap is shared by every series: any lap or section time in the change set rebuilds them
// all.

#include "reports/graphs/core/chartplan.h"

ChartBuilder LapDiffChartBuilder();
ChartBuilder LapSectionChartBuilder();

// Registers the two builders above under their chart types.
void RegisterLapCompareCharts(ChartBuilderRegistry& registry);
