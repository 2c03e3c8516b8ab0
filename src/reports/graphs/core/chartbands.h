#pragma once

// What the chart draws behind its series: yellow bands over the laps run under caution, from the
// per-lap running orders, and the marker at the current position of an extrapolated gap chart.
// Positions are values of the bottom axis (lap numbers, or fractions of a day on the time axes).
// The model is only read: an order entry's time of day is worked out here, not stored.

#include <optional>
#include <vector>

class ChartMenu;
class RaceModel;
struct GraphWindowState;

struct ChartBand
{
    double From = 0;
    double To = 0;
    bool operator==(const ChartBand&) const = default;
};

struct ChartBackdrop
{
    std::vector<ChartBand> Yellow;
    std::optional<double> Marker; // the current position
    bool operator==(const ChartBackdrop&) const = default;
};

// The bands for the bottom axis' range `axisMin`..`axisMax` (the lap axis walks the laps in it).
ChartBackdrop LapStatusBackdrop(RaceModel& model, const ChartMenu& menu, const GraphWindowState& state, double axisMin,
                                double axisMax);
