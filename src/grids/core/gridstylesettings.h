#pragma once

// What the grid colouring reads of the program settings and options, as one plain value. The
// shell fills it from its settings, the race model and the option items at each refresh; tests
// set the fields they need. Colours are colour integers with red in the lowest byte; a system
// colour (top bit set) is resolved when the cell is styled.

#include <QString>

#include <cstdint>

struct GridStyleSettings
{
    // --- Colors
    int32_t Title = 12632256;      // title cells (row 0)
    int32_t Shaded = 12632256;     // shaded row bands
    int32_t TeamCar = 42495;       // the first car of the team-car list
    int32_t Highlight = 42495;     // the other cars of the list
    int32_t LappedCar = 12632256;  // "lapped" marker of Pace, Diff, CLSDiff and LTR
    int32_t SessionBest = 8388736; // "**"
    int32_t PersonalBest = 65280;  // "*"
    int32_t DeltaR1 = 255;         // delta ranks of the fastest splits
    int32_t DeltaR2 = 17919;
    int32_t DeltaR3 = 42495;
    int32_t DeltaR = 13353215; // other ranks, slower
    int32_t DeltaG = 32768;    // other ranks, equal or faster
    int32_t Warn = 42495;      // LST at or above the warning threshold
    int32_t Alert = 255;       // LST at or above the alert threshold
    int32_t Flash = 255;       // the first team car's live sections row while its pit window is near

    // --- Track map colours
    int32_t DefaultCarColor = 0;      // a car whose CarColor equals it has no colour of its own
    int32_t PitColor = 16711680;      // pit marker text of the LTR column (RGB 0,0,255)
    int32_t AlternateTireColor = 255; // tyre cells of compound "A"

    // --- Layout, Team, SessionResults, PitStops
    int RowsToShade = 1;        // rows per shaded band
    int GrowFont = 0;           // points added to the first team car's font
    bool BoldFont = false;      // the first team car's highlighted cells are bold
    QString TeamCars;           // comma-separated car numbers; the first is the team car
    double HoldTime = 5000;     // Name inversion after a crossing: above 1 time units, below 1 a share of a lap
    double FuelCapacity = 18.5; // US gallons, for a car that has none of its own
    int32_t WarnThreshold = 32; // LST thresholds (laps)
    int32_t AlertThreshold = 34;

    // --- Option items
    bool ShadeRows = false;
    bool CarColorRows = false;
    bool GridBorders = false;
    bool HeatMap = false;
    bool VsBestSplits = false; // "Delta vs BestSplits"
    bool VsBestLap = true;     // "Delta vs Best Lap"
    bool VsP1 = false;         // "Delta vs P1 Lap"
    bool VsOptimal = true;     // "vs Session Optimal"
    bool UseAlternateSectionNames = false;
    bool ExcludeOtherClasses = false;

    // --- The grid's own colours
    int32_t GridColour = 16777215; // background of a plain data cell
    int32_t FontColour = 0;        // the grid font's colour
};
