#pragma once

// The grid colouring's inputs (grids/core/gridstylesettings.h) taken from the program settings,
// the race model and the option items at the moment of a refresh.

#include "app/core/appsettings.h"
#include "grids/core/gridcellstyle.h"
#include "grids/core/gridstylesettings.h"
#include "model/racemodel.h"
#include "shared/optionset.h"

// The grid's own font colour is that of the results font for the results grid, of the live
// sections font for the two others; the grid's colour is the main window's.
GridStyleSettings MakeGridStyleSettings(const AppSettings& settings, const RaceModel& model, const OptionSet& options,
                                        GridKind grid);
