#pragma once

// The fuel model of the pit windows: a car's economies, tank and planned stops from the
// fuel-economy file, and the fuel it has used since its last refuel, lap by lap (TLapTimes'
// FuelUsed: 0 on the refuelling lap, each later lap the one before plus one lap's fuel; entry 0
// holds the fuel of the pace laps).

#include "model/racemodel.h"

#include <optional>

class FuelEconomyFile;

// A copy of `car` with GreenEconomy, YellowEconomy and FuelCapacity from the fuel-economy file
// (its "Car_" section over "FuelEconomy" over the built-in values), PlannedPitLaps for the
// session's TotalLaps and PaceLaps, and the running stint's FuelUsed filled in when its last
// completed lap has no value yet (0, or above the capacity). Without a track length the copy is
// `car` unchanged and no file is read. Values of the file that are not positive are written to
// the model's debug log, once each.
TCompetitorInfo GetFuelEconomy(RaceModel& model, const TCompetitorInfo& car);
// The same for a pass over many cars: `file` is read at the first car that needs it and then
// serves every later call given it, so a refresh reads the file once.
TCompetitorInfo GetFuelEconomy(RaceModel& model, const TCompetitorInfo& car, std::optional<FuelEconomyFile>& file);
// The same on the car itself (no copy of the car and its laps; a lap value that stands is not
// written again, so a lap list shared with another copy of the car stays shared).
void ApplyFuelEconomy(RaceModel& model, TCompetitorInfo& car, std::optional<FuelEconomyFile>& file);

// Whether the fuel used in the car's running stint can be known: the stint's first lap (the lap
// after its last stop, lap 1 without a stop) is no earlier than the first lap of the car that the
// program received. In a session joined in progress a car's fuel is not known before its first
// stop the program sees: the laps before the join were summed from nothing. Every figure built
// on the stint's fuel (fuel used, fuel in the car, mileages, refuelling time, pit windows) is
// shown only while this holds.
bool FuelStintKnown(const TCompetitorInfo& car);
// The same for a stint that began on lap `stintStart` (a stint that ended at a stop).
bool StintFuelKnown(const TCompetitorInfo& car, int64_t stintStart);
// The fuel used in the running stint up to the last completed lap (TLapTimes' FuelUsed), when
// the stint's fuel is known (FuelStintKnown) and the lap is in the car's list.
std::optional<double> KnownFuelUsed(const TCompetitorInfo& car);

// The rules by which fuel used is accumulated from lap `from` to lap `to` (inclusive, clipped to
// the car's laps): FuelUsed(o) = FuelUsed(o - 1) + trackLength / e, they differ in the economy e.
// Both-green rule (the fuel model): the green economy when laps o and o - 1 both have status "G",
// else the yellow one.
void AccumulateFuelBothGreen(TCompetitorInfo& car, double trackLength, int64_t from, int64_t to);
// Stint rule (recalculating the current stint): the green economy when lap o - 1 is "G" and lap o
// is "G" or has no status, else the yellow one. A lap whose economy is not above 0 is left as it
// is.
void AccumulateFuelStint(TCompetitorInfo& car, double trackLength, int64_t from, int64_t to);
// Previous-lap rule (pit-stop edits): the green economy when lap o - 1 is "G" and the green
// economy is above 0; else the yellow one when the car has completed a lap and the yellow economy
// is above 0; else lap o is left as it is.
void AccumulateFuelPreviousLap(TCompetitorInfo& car, double trackLength, int64_t from, int64_t to);
