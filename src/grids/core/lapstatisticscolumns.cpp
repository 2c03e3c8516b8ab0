// Results grid renderers: non-tow and n-th fastest laps, top averages, lap ranks and trap speeds.

#include "grids/core/resultrenderer.h"
#include "grids/core/resultrendererfamilies.h"

void RegisterLapStatisticsColumns(ResultRendererTable& table)
{
    (void)table;
}
