#pragma once

// The builders of the chart types "Laptime Analysis" (lap times or speeds against lap, time of day
// or elapsed time; sorted; per driver), its "vs LSP" form (laps since the last pit lap), "Section
// Analysis" (one section's times or speeds) and "Average Laptimes" (stint or best-laps averages).
// Per-driver series are read from the session database's logs; the rest from the race model.

#include "reports/graphs/core/chartplan.h"

ChartBuilder LapTimeChartBuilder();
ChartBuilder LapTimeVsLspChartBuilder();
ChartBuilder SectionChartBuilder();
ChartBuilder AverageLapChartBuilder();

// Registers the four builders above under their chart types.
void RegisterLapTimeCharts(ChartBuilderRegistry& registry);
