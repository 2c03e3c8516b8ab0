// Results grid renderers: gap to the team car by laps and crossings, on track, and the cars behind and ahead of it.

#include "grids/core/resultrenderer.h"
#include "grids/core/resultrendererfamilies.h"

void RegisterTeamCarColumns(ResultRendererTable& table)
{
    (void)table;
}
