// Results grid renderers: oval qualifying laps, totals and status.

#include "grids/core/resultrenderer.h"
#include "grids/core/resultrendererfamilies.h"

void RegisterOvalQualifyingColumns(ResultRendererTable& table)
{
    (void)table;
}
