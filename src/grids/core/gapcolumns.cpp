// Results grid renderers: gaps, differences, pace, laps down and lap time remaining.

#include "grids/core/resultrenderer.h"
#include "grids/core/resultrendererfamilies.h"

void RegisterGapColumns(ResultRendererTable& table)
{
    (void)table;
}
