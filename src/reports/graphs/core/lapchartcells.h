#pragma once

// The cells of the lap chart grid: per lap the cars in running order at its end, each cell the car
// number and its markers kept apart (a car named "P1" or "7A" stays that car), the class filters
// applied. Read from the live race model's per-lap orders and competitors; nothing in the model is
// written.

#include "grids/core/gridcellstyle.h"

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

// How the cells are coloured: the colours and team cars of the grids, the window's colour and the
// options of the chart's popup.
struct LapChartLook
{
    uint32_t WindowColour = 0xFFFFFF;
    uint32_t ShadeColour = 0xC0C0C0;
    uint32_t HighlightColour = 0;
    uint32_t TeamCarColour = 0;
    uint32_t DefaultCarColour = 0;
    uint32_t PitColour = 0;
    int RowsToShade = 1;
    QString TeamCars;   // comma-separated car numbers
    QString TeamCar;    // the team car's number
    QString HighlightCar; // selected or under the pointer; empty = none
    bool UseClassColors = false;
    bool CarColors = false;
    bool HighlightTeamCars = false;
};

// The background, text colour, boldness and shapes of a cell in row `row` (from 0): bands, the flag,
// the class colour, the car colour, the selected, team and highlighted cars; the bare number drawn
// right-aligned, a frame in the pit colour for "P", and for "-" a black line 2 pixels high along
// the top edge (TopLine).
struct LapChartStyle
{
    GridCellStyle Cell;
    bool TopLine = false;
};
LapChartStyle LapChartCellStyle(RaceModel& model, const LapChartCell& cell, int row, const LapChartLook& look);

// The details panel of a selected cell.
struct LapChartDetails
{
    QString Number, Driver, Lap, LapTime, ElapsedTime, Leader, BehindLeader, CarInFront, GapBehind;
};

// The details of the car in `cell` on lap `lap`: its driver, lap time and elapsed time of the lap,
// the lap's leader and the gap to it, and the car shown one row above (`above`, empty in row 1)
// with the gap to it. Nothing when the car is not found or has no record of the lap.
std::optional<LapChartDetails> LapChartCellDetails(RaceModel& model, int32_t lap, const LapChartCell& cell,
                                                   const LapChartCell& above);
