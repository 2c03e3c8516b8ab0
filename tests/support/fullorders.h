#pragma once

// The track order and the live projected order rebuilt with nothing kept from earlier rebuilds.
// ComputeTrackOrder and ComputeLiveProjectedRank keep the order they sorted (per thread) and move
// only the cars whose keys changed; tests compare that with a rebuild on a thread of its own, which
// has nothing kept and sorts in full.

#include "model/racemodel.h"

#include <QString>

#include <memory>

// A copy of the model with the track order (ComputeTrackOrder with `mergePitLane`) and the live
// projected order rebuilt in full.
std::unique_ptr<RaceModel> OrdersRebuiltInFull(const RaceModel& model, bool mergePitLane = false);

// What differs between two models in the orders, the projected class leaders and the cars those
// rebuilds write ("" when nothing does).
QString OrdersDifference(const RaceModel& a, const RaceModel& b);
