#pragma once

// Keeps the competitor indexes held around the model pointing at the same cars after
// CompetitorList was reordered or shortened.

#include "model/racemodel.h"

#include <QList>

#include <cstdint>

// `newIndexOf[i]` is the new index of the car that was at index i, or -1 when that car was
// removed. Rewrites every held index of the live data: the entries of the nine orderings (from
// entry 1), TeamCarIndex, BiggestMover, CurrentQualifier, the LeaderIndex of both class tables, and the session's
// NonTowFastestIndex, FirstCarCheckerIndex and SafetyCarIndex (also in ViewSession while it shows the live
// session). An index of a removed car, or one that was already outside the old list, becomes -1;
// a negative index stays as it is. The change set forgets its car marks and marks a reset.
void RemapCompetitorIndexes(RaceModel& model, const QList<int32_t>& newIndexOf);

// Puts the cars in the order `order` gives (their old indexes in their new order, each at most
// once); the cars it leaves out are removed. Every held index follows its car
// (RemapCompetitorIndexes) and the number index is built again.
void ReorderCompetitors(RaceModel& model, const QList<int32_t>& order);
