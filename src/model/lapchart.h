#pragma once

// The lap chart: for every lap of a race the order in which the cars completed it
// (LapChartOrders), the leader's lap record per lap (LapLeaderLaps) and the class places of
// every lap.

#include "model/racemodel.h"

#include <cstdint>

// Rebuilds the order of lap `lap` from the cars' elapsed times at its end: the cars that
// completed it first, earliest first (equal times in list order), then the slots are left empty.
// Sets each of those lap records' Position to its slot. A negative lap rebuilds every lap of
// LapChartOrders from 1.
void BuildLapOrder(RaceModel& model, int32_t lap);

// Brings LapChartOrders up to date in a race (nothing outside races, with fewer than one car in
// MainOrder or no competitors). The chart is first made long enough for the laps the cars hold
// (the leader's among them; a session's TotalLaps does not size it). `rebuild` rebuilds every lap
// from the elapsed times (BuildLapOrder); otherwise each lap record is put at the slot of its
// Position, the slots after the last one met are emptied and the lap's leader record is kept in
// LapLeaderLaps. Either way the class places of every lap are recomputed.
void UpdateLapChartOrders(RaceModel& model, bool rebuild);
