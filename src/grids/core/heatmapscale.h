#pragma once

// The heat map's colour scale: fourteen bands by how much a car's section time differs from the
// reference (the leader's), in percent of the reference (negative: slower). The results grid
// colours its best-lap and best-section cells by it while "Heat Map" is checked.

#include "model/racemodel.h"

// The fourteen fixed bands, from "slower by more than 10 %" (red) to "faster by 100 % and more"
// (dark green), each with the lowest percentage it starts above.
ArrayOfHeatMap DefaultHeatMapScale();

// Sets the model's HeatMaps to the fixed bands (once at start-up).
void FillHeatMapScale(RaceModel& model);

// The band of a percentage: the last entry whose threshold the percentage exceeds, counting from
// entry 1 (entry 0 takes everything at or below entry 1's threshold). -1 for an empty scale.
int HeatMapEntry(const ArrayOfHeatMap& scale, double percent);

// The band of a car's time `own` against the reference time `reference` (both in seconds): the
// difference reference - own, rounded to 10 decimals, in percent of the reference (negative: the
// car is slower). -1 when the reference is not positive or the scale is empty.
int HeatMapBandOf(const ArrayOfHeatMap& scale, double reference, double own);
