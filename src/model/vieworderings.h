#pragma once

// The orderings that belong to the viewed cars. While the views show the replayed moment, the
// rank and track orders computed over the replayed cars go into the replay state's own lists, so
// they never overwrite the live orderings that the live windows read; otherwise they are the live
// lists. The running order follows ViewOrder (racemodel.h) the same way.

#include "model/racemodel.h"

// The ordering that `live` names (&RaceModel::TrackOrder, ...): that list of the live model, or the
// replay state's list of the same name while the views show the replayed moment.
TArrayOfScoreboard& ViewOrdering(RaceModel& model, TArrayOfScoreboard RaceModel::*live);
const TArrayOfScoreboard& ViewOrdering(const RaceModel& model, TArrayOfScoreboard RaceModel::*live);

// The class leaders of the projected order of the viewed cars: ProjectedClassTable, or the replay
// state's while the views show the replayed moment.
ArrayOfLeaders& ViewProjectedClassTable(RaceModel& model);

// The session's best sections of the viewed cars: SessionBestSections, or the replay state's while
// the views show the replayed moment.
const TLapTimes& ViewSessionBestSections(const RaceModel& model);
