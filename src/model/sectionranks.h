#pragma once

// Ranks of the cars' best records across the field.

#include "model/racemodel.h"

// Ranks every car of CompetitorList in every track section (SectionRank) and by lap time
// (Position) for each of BestLap, BestSections and BestRollingLap. Each record is given one section
// per track section first. A time of 0 becomes one hour and stays stored, so cars without a time
// rank last; equal times keep the order of the competitor list.
void RankBestSections(RaceModel& model);
