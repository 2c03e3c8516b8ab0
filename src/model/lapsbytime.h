#pragma once

// A car's laps ordered by lap time, fastest first (TCompetitorInfo::LapsByTime): lap numbers, that
// is indexes into the car's LapTimes, so the order shares the lap records instead of copying them.
// A lap without a time (LapTime 0) counts as UntimedLapTime (lapsort.h) and so goes behind the timed laps;
// laps of equal time go by lap number.
//
// The completed-lap decoder keeps the order up to date lap by lap (UpdateLapsByTime); code that
// changes lap times of earlier laps, or replaces the lap list, rebuilds it (RebuildLapsByTime).
//
// In a session file the order is stored as the list of the lap records it presents, in order
// (LapsByTimeField); reading a file rebuilds the order from the car's laps.

#include "model/competitor.h"
#include "model/layout.h"

#include <QtGlobal>

#include <cstdint>
#include <initializer_list>

class RaceModel;

// Takes the laps added to LapTimes since the last update into the order and places the laps
// `changed` again by their present times; laps beyond the end of LapTimes leave the order.
void UpdateLapsByTime(TCompetitorInfo& car, std::initializer_list<int32_t> changed);

// The same for a car of the model's CompetitorList: the laps that are settled since the last update
// (lapscans.h) keep their times, so only the laps after them and `changed` are placed again, and
// the order is not read back; a car with no remembered scans is ordered afresh.
void UpdateLapsByTime(const RaceModel& model, TCompetitorInfo& car, std::initializer_list<int32_t> changed);

// Orders every lap of LapTimes afresh.
void RebuildLapsByTime(TCompetitorInfo& car);

// The lap record at `place` of the order (0 = the fastest); an empty record for a place outside
// the order or a lap number outside LapTimes.
const TLapTimes& LapByTime(const TCompetitorInfo& car, qsizetype place);

// The first place of the order whose lap takes `time` or longer (an untimed lap counting as
// UntimedLapTime); the number of places when there is none.
qsizetype FirstPlaceFromTime(const TCompetitorInfo& car, int64_t time);

// The layout field of LapsByTime at `offset` of the car record: a list of the lap records the
// order presents. Its list operations take the car record itself.
FieldLayout LapsByTimeField(int offset);
