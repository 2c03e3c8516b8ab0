#pragma once

// How the pit-lane monitor's grid draws a cell: the fill puts marker letters before some values;
// the drawing strips them (the running order's markers, without its fuchsia, its red negative
// values and its pit mark at the end) and turns them, the row's car, its class and the pit-stop
// countdown into colours.
//
// Data rows, each rule replacing the colours of the ones before: white; a row whose car crossed
// its last line under "Y" yellow on black text; a listed team car the team-car colour; the
// markers of "Nr", "Line", "Elapsed", "Gap" and "P"; in a race under "Y", "LSP" and "LD" lime for
// a car on its class's lead lap in the team car's class; "PitIn" yellow for a stop under "Y"; the
// shaded bands (not the team car); class leaders and "PIC", "CLS" and "Nr" in the class colour;
// safety cars red on yellow; "CountDown", while a minimum is set, yellow below the car's time to
// the pit exit, red above, lime once negative; a pit mark framed in blue. The text colour is then
// made legible.

#include "grids/core/gridcellstyle.h"
#include "grids/core/gridstylesettings.h"
#include "reports/live/core/pitlaneboard.h"

#include <QString>

#include <functional>

class RaceModel;
class ResultsGrid;

struct PitLanePaintState
{
    // Colours: Title (title cells), TeamCar, TeamCars (the list), RowsToShade (band height).
    GridStyleSettings Settings;
    int32_t FontColour = 0;
    QString TeamNumber; // the team car (ReferenceCompetitor)
    QString TeamClass;
    bool ShadedRows = true; // "Shaded  Rows"
    PitLaneTimes Times;
    // The colour of a class by name.
    std::function<int32_t(const QString& className)> classColour;
};

// The style of cell (`column`, `row`) of the pit-lane monitor's grid (row 0: the titles). Rows at
// or beyond the shown order's length (the title row too while it is empty) keep the grid's plain
// look.
GridCellStyle PitLaneCellStyle(const RaceModel& model, const PitLaneBoard& board, const ResultsGrid& grid,
                               const PitLanePaintState& state, int column, int row);
