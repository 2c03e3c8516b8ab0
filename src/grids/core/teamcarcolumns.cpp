// Results grid renderers: gap to the team car by laps and crossings, on track, and the cars behind and ahead of it.

#include "grids/core/resultrenderer.h"
#include "grids/core/resultrendererfamilies.h"
#include "grids/core/teamcargaps.h"

void RegisterTeamCarColumns(ResultRendererTable& table)
{
    table.Set(ResultColumn::Gap2Us, [](const ResultCell& cell) { cell.Write(FormatGap2Us(cell.Model, cell.C)); });
    table.Set(ResultColumn::TrackGap2Us, [](const ResultCell& cell) {
        cell.Write(TrackGap2UsText(cell.Model, cell.C, cell.Options.LiveGapOnTrack));
    });
    table.Set(ResultColumn::BehindUs, [](const ResultCell& cell) { cell.Write(BehindUsText(cell.Model, cell.C)); });
    table.Set(ResultColumn::AheadUs, [](const ResultCell& cell) { cell.Write(AheadUsText(cell.Model, cell.C)); });
}
