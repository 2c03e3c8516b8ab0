#pragma once

// The builder of the chart type "Gap Analysis" (races only): each listed car's gap in seconds to a
// reference at every lap end, the reference being the leader of each lap, the current leader, a
// chosen car, or a virtual car running every lap in an average lap time (with the caution time of
// the yellow laps added up lap by lap). Laps beyond the last can be extrapolated at the car's green
// average, and the virtual lines of the window's VirtualCarOffsets (lap-down lines "12L", shifted
// cars "12G2.5", laps-behind-leader lines "L") follow the car series.
//
// The reference is shared by every series: any lap in the change set rebuilds them all.

#include "reports/graphs/core/chartplan.h"

#include <cstdint>
#include <vector>

class RaceModel;

// The average-lap reference of one run: the green-lap average over the lap leaders, the caution
// offset table (cumulative extra time of the caution laps up to each lap) and the reference lap.
struct GapAverageLap
{
    int64_t GreenSum = 0;
    int64_t GreenCount = 0;
    std::vector<int64_t> CautionOffsets; // index = lap number; empty: none
    int64_t ReferenceLap = 0;            // time units
    QString TitleLine;                   // "(User:95.123 s)" or "(Car 7:… s, Green Lap Average=… s)"
};

// The average-lap reference as "vs Average Lap" computes it.
GapAverageLap ComputeGapAverageLap(const ChartBuildInput& input);

ChartBuilder GapChartBuilder();
