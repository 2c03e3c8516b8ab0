#pragma once

// Laps to go of the cars, the leader's projected laps and finish, and lap-time averages.

#include "model/racemodel.h"

#include <QString>

#include <cstdint>

// Points the views (the live data, or the replayed moment while ReplayState is active), projects
// the car's AverageGreenLap and LapsToGo and, when the car leads with laps to go, the session's
// ProjectedLaps and ProjectedFinish, ProjectionLapTime and the laps to go of every car behind it;
// all written into the viewed session, of which ViewSession is then a copy.
//
// A timed session (longer than 60 s) projects by the car's green average (or fast or last lap),
// capped by the announced laps to go; otherwise the announced laps to go and the total laps
// count. The team car (ReferenceCompetitor's number) projects by its AverageLapOverride when set.
// `car` should be a record of the viewed competitor list.
void ProjectLapsToGo(RaceModel& model, TCompetitorInfo& car);

// The mean lap time of `laps` rounded to the nearest (an exact half to the even one); 0 when no
// lap counts. A lap counts with a time of at least 1 below `threshold` (0: MaxLapTime; still 0:
// no limit), whose track status and lap status equal the filters regardless of case (an empty
// filter takes every lap).
int32_t AverageLapTime(const RaceModel& model, const TLapTimesArray& laps, int32_t threshold,
                       const QString& trackStatusFilter, const QString& lapStatusFilter);

// Hook for a debug trace of the lap engine; writes nothing.
inline void TraceMessage(const QString&) {}
