#pragma once

// How a data cell of the live sections grid is drawn from the text the rows wrote
// (livesectionsrows.h): the row's shading and team colours (the first team car flashing while its
// pit window is near), the class colour in "P", "Nr" and "Name", and the marker characters, which
// become colours and are not drawn:
//
//   section and delta cells   "**" session best, "*" personal best, a leading "Y" yellow
//                             (red text when a "*" follows)
//   projection columns        "-" and "+" session best, "*" personal best ("*" with a "+":
//                             session best), "**" red text
//   "Nr"                      a trailing "C" or "K" white on black, "Y" yellow, "R" white on red
//   "Gap", "Lap" in races     "*" the lapped-car colour, "**" light blue (the leader)
//
// Row 0 (the titles) is drawn by the grid colouring's title rule (gridstyle.h).

#include "grids/core/gridstyle.h"

// The style of data row `rowIndex` (1 and up; row 0 gets the title rule). `bar` adds the freshness
// bar; `flashPhase` is the half of the flash cycle in which a flashing row shows the Flash colour
// (it alternates between refreshes).
GridCellStyle StyleLiveSectionsCell(const GridStyleEnv& env, const GridColumnStyle& column, const GridRowStyle& row,
                                    int rowIndex, const QString& text, bool bar = false, bool flashPhase = false);

// Whether the first team car's row flashes now: it is "Active" in a race and its pit-window lap
// lies ahead of its last pit stop and less than two laps ahead of its laps completed.
bool TeamCarPitWindowNear(const RaceModel& model);
