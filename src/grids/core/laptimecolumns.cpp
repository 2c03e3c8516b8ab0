// Results grid renderers: lap numbers, lap times, lap speeds and tow measures.

#include "grids/core/resultrenderer.h"
#include "grids/core/resultrendererfamilies.h"

void RegisterLapTimeColumns(ResultRendererTable& table)
{
    (void)table;
}
