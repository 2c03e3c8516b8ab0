#pragma once

// The builders of the push-to-pass and passes chart types: "P2P Remaining" (a line of what a car
// has left at the end of each lap), "P2P Used" (bars of what it used per lap), "P2P Used Per
// Section" (bars of its totals in each "S" section), "Passes Per Section" (bars of the passes it
// made or suffered in each section) and "Passes Per Lap" (bars of the passes it made per lap).
//
// A lap's remaining push-to-pass is the value the car carried across the start/finish line that
// ended the lap. That crossing is stored on the next lap (in the slot of the start/finish line);
// a lap without it (the lap in progress, a crossing never received) takes what its last section
// crossed left.

#include "reports/graphs/core/chartplan.h"

#include <optional>

struct TCompetitorInfo;

// The push-to-pass the car had left at the end of lap `lap` (0 for the rolling start that began
// lap 1); none when neither the crossing nor a section of the lap was recorded.
std::optional<int32_t> PushToPassRemaining(const RaceModel& model, const TCompetitorInfo& car, qsizetype lap);

ChartBuilder P2PRemainingChartBuilder();
ChartBuilder P2PUsedChartBuilder();
ChartBuilder P2PUsedPerSectionChartBuilder();
ChartBuilder PassesPerSectionChartBuilder();
ChartBuilder PassesPerLapChartBuilder();

// Registers the five builders above under their chart types.
void RegisterPassCharts(ChartBuilderRegistry& registry);
