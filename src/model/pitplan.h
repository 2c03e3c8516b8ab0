#pragma once

// Planned refuelling laps of the cars, from their fuel capacity and green-flag fuel economy.

#include "model/racemodel.h"

// Fills the car's PlannedPitLaps: nothing changes unless the session's TrackLength and the car's
// FuelCapacity and GreenEconomy are all above 0. The final lap F is the car's LapsToGo + Laps with
// UseIndividualMaxLaps, else the session's TotalLaps, or CurrentLap + ProjectedLaps - 1 when there
// are none. T laps fit in a tank; the stops are the tanks needed for F + PaceLaps, less the first
// one. The last stop is on lap F - T and each earlier one T laps before the next; stops that would
// fall before lap 1 are left out.
void PlanCarPitLaps(RaceModel& model, TCompetitorInfo& car);

// The refuelling laps of a car finishing on `finalLap` after `paceLaps` pace laps, with a tank of
// `capacity` gallons lasting T = Trunc(capacity x greenEconomy / trackLength) laps: the tanks
// needed for finalLap + paceLaps, less the first one, the last stop on lap finalLap - T and each
// earlier one T laps before the next, stops before lap 1 left out. Empty when a tank lasts less
// than one lap or a figure is not above 0.
QList<int32_t> PlanPitLaps(int64_t finalLap, int64_t paceLaps, double trackLength, double capacity,
                           double greenEconomy);

// PlanCarPitLaps for every car of CompetitorList, in list order.
void PlanAllPitLaps(RaceModel& model);
