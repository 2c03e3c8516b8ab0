#pragma once

// MostLapsLed, the largest LapsLed of the field: the championship-points bonus for leading most
// laps goes to the car or cars whose LapsLed equals it.

#include "model/racemodel.h"

#include <cstdint>

// Sets the LapsLed of `car` (a car of model.CompetitorList) and keeps MostLapsLed the largest
// LapsLed of CompetitorList.
void SetLapsLed(RaceModel& model, TCompetitorInfo& car, int64_t lapsLed);

// The same after `car`'s LapsLed was written elsewhere; `before` is the value it held then.
void NoteLapsLedChange(RaceModel& model, const TCompetitorInfo& car, int64_t before);

// Counts MostLapsLed anew over CompetitorList (after a whole field was loaded).
void RecountMostLapsLed(RaceModel& model);

// The largest LapsLed of the viewed field: MostLapsLed while the views show the live data, else
// counted over ViewCompetitors.
int32_t ViewedMostLapsLed(const RaceModel& model);
