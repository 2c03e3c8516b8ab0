#pragma once

// Rolling qualifying: cars ranked by the total time of their best run of consecutive clean green
// laps, as long as the session's QualifyingLaps.

#include "model/racemodel.h"

#include <cstdint>

// Looks for the car's best run of QualifyingLaps (of CurrentSession) consecutive valid laps from
// `startLap` on (0, or a lap above Laps - 4: only the last QualifyingLaps laps) and keeps it when
// its total beats the run kept before: QualifyingTotal and RollingQualifyingFirstLap. A lap is
// valid with a time, status "T", track status "G" and a gap on track above TowThreshold (not in
// another car's tow). With a kept run whose laps (and the lap after it) are in the lap list,
// QualifyingLaps holds the lap before the run and the run's laps, QualifyingLapCount the run's
// length and QStatus "Calc."; otherwise QStatus is "N/A".
void CalcRollingQualifying(RaceModel& model, TCompetitorInfo& car, int32_t startLap);

// Ranks CompetitorList by run total into RollingQualifyingOrder and QRank (and OverallRankOrder
// alike): complete runs first, equal totals by position; cars without a complete run by position;
// cars without an active number, in the pit without an elapsed time or numbered "P..." last.
void ComputeRollingQualifyingRank(RaceModel& model);
