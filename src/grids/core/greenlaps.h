#pragma once

// Counts of green laps over a car's laps, for the stint and tyre-run columns of the results grid.
//
// A lap n of the car is green by the leader's laps when the lap records the leader's lap count L
// at its end (LeaderLap) and the lap chart holds the order of lap L: the leader's lap L - 1 ran
// under "G" or "U" (the start) and its lap L under "G" or "K" (the finish), as entry 1 of those
// orders recorded it. When the lap chart cannot tell (outside races, a lap without a leader lap),
// the car's own laps decide: see GreenLapFallback. Laps outside the car's lap list are never
// counted.
//
// The column figures walk every lap of the car. Walked as kept (GreenLapWalk::Kept), a figure
// keeps what it found over the car's settled laps between refreshes (model/lapresultcache.h) and
// walks only the laps after them, which the lap engine and the lap chart still write; walked in
// full, every lap is read again.

#include "model/racemodel.h"

#include <cstdint>

// What the car's own laps must show when the lap chart cannot tell.
enum class GreenLapFallback : uint8_t {
    BothLapsGreen,    // lap n - 1 and lap n start with "G"
    PreviousLapGreen, // lap n - 1 starts with "G"
};

enum class GreenLapWalk : uint8_t { Kept, Full };

// Whether lap n of the car is green (see above).
bool IsGreenLap(const RaceModel& model, const TCompetitorInfo& car, int32_t lap, GreenLapFallback fallback);

// The green laps among laps first .. last of the car.
int32_t CountGreenLaps(const RaceModel& model, const TCompetitorInfo& car, int32_t first, int32_t last,
                       GreenLapFallback fallback);

// The laps among first .. last of the car whose own track status and that of the lap before both
// start with "G" (laps 1 to the end of the lap list only).
int32_t CountDoubleGreenLaps(const TCompetitorInfo& car, int32_t first, int32_t last);

// Green laps since the last stop: laps LastPitLap + 1 .. Laps, both laps green by the fall-back.
int32_t GreenLapsSinceStop(const RaceModel& model, const TCompetitorInfo& car, GreenLapWalk walk);

// Green laps on the current tyres: laps TireChangeLap + 1 .. Laps, the lap before green by the
// fall-back.
int32_t GreenLapsOnTires(const RaceModel& model, const TCompetitorInfo& car, GreenLapWalk walk);

// The largest double-green count among the car's stints (StartLap .. EndLap) and the laps
// LastPitLap .. CurrentLapIndex; 0 without stints.
int32_t LongestDoubleGreenStint(const RaceModel& model, const TCompetitorInfo& car, GreenLapWalk walk);
