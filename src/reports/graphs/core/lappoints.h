#pragma once

// The point rules that the lap-based charts (lap times, sections, average lap times) share: the
// x mode, the value as a time in seconds or a speed, the tow and range tests, the point colours and
// labels, and how a finished series is ordered.

#include "reports/graphs/core/chartplan.h"

#include <QString>

#include <cstdint>
#include <optional>

enum class ChartXMode : uint8_t { Lap, TimeOfDay, Elapsed };

// Point colours (0x00BBGGRR) of caution and pit laps.
constexpr int32_t kCautionPointColour = 0x0000FFFF;
constexpr int32_t kPitPointColour = 0x000000FF;

struct LapPointRules
{
    explicit LapPointRules(const ChartBuildInput& input);

    ChartXMode X = ChartXMode::Lap;
    bool SpeedChosen = false; // "Graph Speed" checked (the titles follow it)
    bool Speed = false;       // speeds are drawn: "Graph Speed" with a track length above 0
    bool Metric = false;
    bool Sorted = false;
    bool Yellow = false;
    bool Pits = false;
    bool ExcludeTow = false;
    int32_t TowThreshold = 0;
    int32_t Divisor = 1;
    double TrackLength = 0; // miles
    // The range test: a value is kept when it lies within Min..Max (both included), unless the
    // test is off ("Include Out Of Range" or an automatic left axis).
    bool RangeTest = false;
    double Min = 0;
    double Max = 0;

    // Red for a pit lap under "Pit Stops", else yellow for a caution lap under "Yellow Laps",
    // else -1 (the series' colour).
    int32_t Colour(const QString& trackStatus, const QString& lapStatus) const;
    // "Exclude Tow" drops a lap whose gap on track is at or below the tow threshold.
    bool Towed(int64_t gapOnTrack) const { return ExcludeTow && gapOnTrack <= TowThreshold; }
    bool InRange(double value) const { return !RangeTest || (value >= Min && value <= Max); }
    double Seconds(int64_t units) const { return double(units) / 1000.0 / Divisor; }
    // A time over `lengthMiles` as a speed (mph, or km/h in a metric session) when speeds are
    // drawn, else in seconds.
    double Value(int64_t units, double lengthMiles) const;
    // x of a time-of-day or elapsed time in time units, as a fraction of a day.
    double Day(int64_t units) const { return double(units) / 86400000.0 / Divisor; }
    // The label of a point at a time in seconds: the full form with three decimals when `full`,
    // else the short form without decimals.
    static QString TimeLabel(double seconds, bool full);
    // The labels of the lap-time charts: full only for the speed chart in miles per hour.
    bool FullLabels() const { return SpeedChosen && !Metric; }
};

// A car's series title: its number, then "-" and the driver's last name under "Driver Name", then
// "-" and the make under "Make".
QString CarSeriesTitle(const ChartBuildInput& input, const TCompetitorInfo& car);

// The last lap a car's walk reaches: its laps completed, within its lap list.
qsizetype LastChartLap(const TCompetitorInfo& car);

// A car of the viewed list by number, never created; -1 when there is none.
int FindViewedCar(const RaceModel& model, const QString& number);
// The viewed car at a competitor index, or null outside the list.
const TCompetitorInfo* ViewedCarAt(const RaceModel& model, int index);

// The label of a point at lap `lap`: its number. The texts of the laps a race reaches are made once
// and shared by every point and series that shows them.
QString LapLabel(int64_t lap);

// The chart and left axis titles shared by the lap-time charts, by "Graph Speed" and the metric
// flag: `speed` is the speed text ("Lap Speed"), `time` the chart's time title ("Lap Times (s)").
void SetSpeedOrTimeTitles(ChartPlan& plan, const LapPointRules& rules, const QString& speedTitle,
                          const QString& speedAxis, const QString& timeTitle, const QString& timeAxis);

// The x of a point of lap `lap` and its label: under "vs Time Of Day" or "vs ElapsedTime" the lap's
// time of day or elapsed time as a fraction of a day with its time text (full or short), else
// (also when that time is not known) the lap number.
void PlaceLapPoint(const LapPointRules& rules, int64_t lap, std::optional<int64_t> timeOfDay,
                   std::optional<int64_t> elapsed, bool fullLabel, ChartPoint& point);

// The left axis as the window holds it ("Set Min/Max").
ChartAxisPlan LeftAxisOf(const GraphWindowState& state);

// Finishing a series: sorted, the points are ranked by value (descending for speeds) and numbered
// 0, 1, 2, ... in that order, each keeping its label and colour; otherwise they are put in x
// order (points of equal x keep their order).
void FinishLapSeries(ChartSeries& series, bool sorted, bool descending);
