// Results grid renderers: pit stops, stints and tyre runs.

#include "grids/core/resultrenderer.h"
#include "grids/core/resultrendererfamilies.h"

void RegisterPitStintColumns(ResultRendererTable& table)
{
    (void)table;
}
