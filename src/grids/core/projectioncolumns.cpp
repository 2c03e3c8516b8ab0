// Results grid renderers: projections, ranks and race progress.

#include "grids/core/resultrenderer.h"
#include "grids/core/resultrendererfamilies.h"

void RegisterProjectionColumns(ResultRendererTable& table)
{
    (void)table;
}
