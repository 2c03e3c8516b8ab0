#pragma once

// The race and grid settings of the report cell-style tests: three cars of five laps (the views
// pointed at them) on a white grid whose every other row is shaded grey, team cars orange,
// highlighted cars blue, no default car colour.

#include "grids/core/gridstyle.h"

class RaceModel;

void BuildCellStyleRace(RaceModel& model, GridStyleEnv& env, GridKind grid);
