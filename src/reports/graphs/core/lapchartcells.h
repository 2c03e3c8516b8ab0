#pragma once

// The cells of the lap chart grid: per lap the cars in running order at its end, each cell the car
// number and its markers kept apart (a car named "P1" or "7A" stays that car), the class filters
// applied. Read from the live race model's per-lap orders and competitors; nothing in the model is
// written.

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

class RaceModel;

// The markers of a cell, shown after the number in this order: the flag ("Y", "R" or "K"), "P" for a
// lap that is not an ordinary lap on track, "-" for a car whose class leader had more laps.
enum LapChartMarker : uint8_t {
    LapChartYellow = 1,
    LapChartRed = 2,
    LapChartBlack = 4,
    LapChartPit = 8,
    LapChartLapped = 16,
};

struct LapChartCell
{
    QString Number; // empty: the car has no record of the lap (an empty cell in its row)
    uint8_t Markers = 0;

    // The number followed by its markers, as the grid shows and exports it.
    QString Text() const;
    bool operator==(const LapChartCell&) const = default;
};

struct LapChartFilter
{
    // "Exclude Other Classes": only the cars whose class is exactly the team car's.
    bool ExcludeOtherClasses = false;
    QString TeamClass;
    // The checked class items, when the "Classes" items apply (at least two of them): a car is
    // listed only when its class is one of them.
    std::optional<QStringList> CheckedClasses;
};

// The cells of lap `lap` from row 1 down: one per listed car of the lap's order (cars not found
// left out, without creating them); empty when the lap has no order.
std::vector<LapChartCell> LapChartColumn(RaceModel& model, int32_t lap, const LapChartFilter& filter);

// The last lap the chart shows: the leader's lap count + 1 while the running order names a leader,
// else the session's current lap.
int32_t LapChartLastLap(const RaceModel& model);
