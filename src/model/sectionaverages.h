#pragma once

// Average section times: a car's green-flag averages (its CurrentLap), the session's green-flag
// reference lap (LeaderLastLap) and its yellow-flag averages (SessionAverageSections).

#include "model/racemodel.h"

#include <cstdint>

// Updates the averages of `section` from the car's latest lap with a time there. Under green (or
// any flag in oval qualifying) the car's last LapsToAverage clean green laps (status "T" or empty,
// not a pit section, below 1.5 times the current average) give section `section` of CurrentLap
// and, unless the leader has already set it and the car does not lead, of LeaderLastLap (whose
// LapTime becomes the sum of its sections of kind "S"). Under any other flag the last
// YellowLapsToAverage yellow laps give SessionAverageSections, which a car other than the leader
// only fills while it has no time there. Means are truncated. Returns the mean it stored, or 0.
int32_t AverageSectionTime(RaceModel& model, TCompetitorInfo& car, int32_t section);
