#pragma once

// The builders of the race-only chart types "Gap On Track Analysis" (each listed car's gap on track
// to the car ahead on the road, at every lap end or, under "Gap At Each Line", at every timing-line
// crossing) and "Gap (on track) To Leader Analysis" / "... To Class Leader Analysis" (how long after
// the leader, or the team car's class leader, the car crossed the line, against the leader's
// crossing of the lap the leader was on, so that a lapped car shows its distance on the road).
//
// The leaders are shared by every series of the gap-to-leader charts: any lap in the change set
// rebuilds them all.

#include "reports/graphs/core/chartplan.h"

ChartBuilder GapOnTrackChartBuilder();
ChartBuilder GapToLeaderChartBuilder(bool classLeader);

// Registers the three builders above under their chart types.
void RegisterGapOnTrackCharts(ChartBuilderRegistry& registry);
