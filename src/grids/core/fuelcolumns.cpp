// Results grid renderers: fuel mileage and fuel used.

#include "grids/core/resultrenderer.h"
#include "grids/core/resultrendererfamilies.h"

void RegisterFuelColumns(ResultRendererTable& table)
{
    (void)table;
}
