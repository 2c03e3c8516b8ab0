// Results grid renderers: selection mark, positions, number, names, points, class and entry texts.

#include "grids/core/resultrenderer.h"
#include "grids/core/resultrendererfamilies.h"

void RegisterIdentityColumns(ResultRendererTable& table)
{
    (void)table;
}
