#pragma once

// The track order and the live projected order rebuilt with nothing kept from earlier rebuilds.
// ComputeTrackOrder and ComputeLiveProjectedRank keep the order they sorted (per thread) and move
// only the cars whose keys changed; tests compare that with a rebuild on a thread of its own, which
// has nothing kept and sorts in full.

#include "model/racemodel.h"

#include <QString>

// What the two rebuilds write: the orders, the projected class leaders and the cars. (The team
// car's copy is taken before the live projected ranks are written, so a second rebuild's copy
// holds the first one's ranks: it is left out.)
struct RebuiltOrders
{
    TArrayOfScoreboard track;
    TArrayOfScoreboard pitLane;
    TArrayOfScoreboard leaderTrack;
    TArrayOfScoreboard liveProjected;
    ArrayOfLeaders projectedClasses;
    ArrayOfCompetitors cars;
};

// Rebuilds the track order (ComputeTrackOrder with `mergePitLane`) and the live projected order
// of the model on a new thread, with nothing kept, and returns what the model then holds.
RebuiltOrders RebuildOrdersInFull(RaceModel& model, bool mergePitLane = false);

// What the model holds of the two rebuilds.
RebuiltOrders OrdersOf(const RaceModel& model);

// The first thing that differs ("" when nothing does).
QString OrdersDifference(const RebuiltOrders& a, const RebuiltOrders& b);
