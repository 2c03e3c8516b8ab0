#pragma once

// The colouring of F2's grid (the trap-speed table): the shared steps of the grid colouring (the
// banded row, the team car, the car-colour row, the contrast rule) with the class colour in the
// identity columns and the session-best colour on every cell of a trap's block whose rank reads
// "1". The row's car is looked up by its number in the view list, never created; a row without
// such a car is painted without car colours.

#include "grids/core/gridcellstyle.h"
#include "grids/core/gridstylesettings.h"

class RaceModel;
class ResultsGrid;

// The style of one cell of F2's grid (row 0 the titles; column 2 holds the car number).
GridCellStyle StyleTrapSpeedCell(const GridStyleSettings& settings, const RaceModel& model, const ResultsGrid& grid,
                                 int column, int row);
