#pragma once

// Storing a timing-line crossing of a car the way the crossing decoder does before it runs the lap
// engine (UpdateCompetitorSections, then UpdateRollingLap).

#include "model/racemodel.h"

#include <cstdint>

// Stores `crossing` in slot `lineIndex` of the car's lap CurrentLapIndex (the lap list and the
// lap's crossing slots grow as needed, to at least one slot per timing line) and fills what the
// lap engine reads of it:
// - the car's Telemetry.LineElapsed, LineTrackStatus and LineIndex;
// - LapStartElapsed at the start/finish or the pit start/finish line, SectionEntryElapsed, each
//   only when the crossing is later than the value held, and LapElapsed = SectionEntryElapsed -
//   LapStartElapsed;
// - the timing line's LastCar and AddedByRebuild, and, unless the crossing is earlier than the
//   line's last one, LastCrossingElapsed, LastCrossingTimeOfDay and LastCrossingAt (`arrivedAt`,
//   the date-time at which the crossing arrived);
// - the line's entry of TimeLineCrossings (the crossing appended; its latest crossing kept).
// Nothing is stored for a line index outside the track's timing lines or a negative lap index.
// Returns whether the crossing was stored.
bool StoreLineCrossing(RaceModel& model, TCompetitorInfo& car, int32_t lineIndex, const TCrossingInfo& crossing,
                       double arrivedAt);
