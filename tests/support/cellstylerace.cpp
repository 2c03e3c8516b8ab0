/*
 * Builds a race of 3 cars and 5 laps and sets up the style environment of the given grid with
 * fixed colours and row shading.
 */
#include "support/cellstylerace.h"

#include "grids/core/gridstylesteps.h"
#include "model/racemodel.h"
#include "support/modelbuilder.h"

void BuildCellStyleRace(RaceModel& model, GridStyleEnv& env, GridKind grid)
{
    ModelBuildParams params;
    params.cars = 3;
    params.laps = 5;
    BuildRaceModel(model, params);
    PointViews(model);
    // env holds only the model's address, so the model must outlive it.
    env.Model = &model;
    env.Grid = grid;
    env.Settings.ShadeRows = true;
    env.Settings.RowsToShade = 1;
    env.Settings.GridColour = int32_t(gridstyle::White);
    env.Settings.Shaded = int32_t(RgbColour(200, 200, 200));
    env.Settings.TeamCar = int32_t(RgbColour(255, 165, 0));
    env.Settings.Highlight = int32_t(RgbColour(0, 0, 255));
    env.Settings.DefaultCarColor = 0;
}
