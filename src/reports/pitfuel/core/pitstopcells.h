#pragma once

// How the pit-stop analysis draws its cells and sizes its columns: the text of a float value, the
// colours of a cell from the row's car (found once per fill, never created) and the pit-lane limit,
// and the default width of each column from its field name and the window's check items.

#include "grids/core/gridcellstyle.h"
#include "grids/core/gridstyle.h"
#include "reports/timecards/core/timecardcells.h"

#include <QString>
#include <QVariant>

#include <cstdint>

class RaceModel;

// The text of a float field: empty for null and 0; "FuelEconomy" and "FuelUsed" with 2 decimals;
// "ElapsedTime", "OutElapsedTime" and "TOD" as clock texts; any other as a clock text with
// "m:ss.nnn" (`showMinutes`), else with the session's time digits.
QString PitStopFloatText(const QString& field, const QVariant& value, bool showMinutes, int timeDigits);

// The shortest refuel: a "PitLane" time (seconds) under Minimum - BoxToOut (time units) is red,
// under Minimum yellow. Minimum 0: no colour.
struct PitLaneLimit
{
    int64_t Minimum = 0;
    int64_t BoxToOut = 0;
    int32_t Divisor = 1;
};

// The style of one data cell: bands by record number (from 1), the team cars, the class colour
// in "Class", "P", "Car", "Driver", "ClsInRank", "ClsOutRank" and "InDriver", the pit-lane limit on
// "PitLane", else the car's own colours with "Car Color Rows" (the settings' CarColorRows), the
// contrast rule, then the one-letter colours of text cells. Texts and integers are centred, floats
// right-aligned.
GridCellStyle StylePitStopCell(const GridStyleEnv& env, const GridRowStyle& row, int recordNumber, const QString& field,
                               TimeCardFieldKind kind, const QVariant& value, const QString& text,
                               const PitLaneLimit& limit);

// The check items the default columns read.
struct PitStopColumnOptions
{
    bool ShowLogicalSections = false;      // "Show All Logical Sections"
    bool ShowPhysicalSections = false;     // "Show Physical Sections"
    bool ShowIntermediateSections = false; // "Show Intermediate Sections"
    bool ShowCustomSections = false;       // "Show Custom Sections"
    bool ShowPrePitLaptimes = true;        // "Show Pre Pit Laptimes"
    bool ShowPostPitLaptimes = true;       // "Show Post Pit Laptimes"
    bool Engine = true;                    // "Engine"
};

// Whether a section column is hidden by its kind: the field, or the field without "IN-" or
// "OUT-", names a track section whose kind letters the check items leave out.
bool PitStopSectionHidden(const RaceModel& model, const QString& field, const PitStopColumnOptions& options);

// Whether a loaded layout hides the column by the check items: "Pit+n", "Pit-n", "Engine",
// "STOPTIME", and the section kinds.
bool PitStopLayoutHidden(const RaceModel& model, const QString& field, const PitStopColumnOptions& options);

// The text whose width (plus 10 pixels) a column takes by default; empty: width 0.
QString PitStopColumnSample(const RaceModel& model, const QString& field, const PitStopColumnOptions& options);
