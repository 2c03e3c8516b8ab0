// Results grid renderers: entrant, driver and tyre texts and the make and engine pictures.

#include "grids/core/resultrenderer.h"
#include "grids/core/resultrendererfamilies.h"

void RegisterEntrantColumns(ResultRendererTable& table)
{
    (void)table;
}
