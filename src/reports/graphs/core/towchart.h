#pragma once

// The builder of the chart type "Tow Analysis": for each listed car a scatter of its green laps on
// track, the lap time or speed against the smallest gap to the car ahead during the lap, or, with a
// section chosen under "Select Section", the section's time or speed against the gap at which the
// car entered it (the gap on track of the lap's crossing of the section's start line).

#include "reports/graphs/core/chartplan.h"

ChartBuilder TowChartBuilder();
