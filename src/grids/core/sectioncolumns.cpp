// Results grid renderers: current section, last line, section speed and the track-section columns.

#include "grids/core/resultrenderer.h"
#include "grids/core/resultrendererfamilies.h"

void RegisterSectionColumns(ResultRendererTable& table)
{
    (void)table;
}
