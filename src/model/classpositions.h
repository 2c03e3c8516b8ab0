#pragma once

// Places within the class: each car's class position in the running order, its difference to
// the class leader and gap to the car ahead in its class with their texts, and the class places
// of one lap of the lap chart.
//
// The running-order operations work on the view (ViewCompetitors, ViewOrder, ViewSession and the
// view's class table), so while a replay is shown they rank the replayed cars against the
// replayed leaders. Time texts are, with ShowMinutes, the short clock form, else seconds in fixed
// point with at most 7 significant digits.

#include "model/racemodel.h"

#include <QString>

#include <cstdint>

// The class table that belongs to the viewed cars: ReplayState.ClassTable while a replay is
// shown, else ClassTable.
ArrayOfLeaders& ViewClassTable(RaceModel& model);
const ArrayOfLeaders& ViewClassTable(const RaceModel& model);

// Numbers the cars of each class by their place in ViewOrder (ClassPosition), records each
// class's leader and best lap, and writes every car's class difference and gap with their texts.
// A "GTA" car also takes a place among the "GT" cars.
void ComputeClassPositions(RaceModel& model);

// The class's best lap time becomes `fastTime` when that is a time (1 or more) better than the
// class's best so far: the best only ever improves.
void ImproveClassBestTime(TClassLeader& leader, int64_t fastTime);

// The difference of the car to its class leader, as text; sets ClassDiffInLaps and ClassDiff. In
// a race by elapsed time and laps, otherwise by fastest lap.
QString FormatClassDiff(RaceModel& model, TCompetitorInfo& car);

// The gap of the car to the car ahead of it in its class in the running order, as text; sets
// ClassGapInLaps and ClassGap.
QString FormatClassGap(RaceModel& model, TCompetitorInfo& car);

// The class places on lap `lap` of the lap chart (the ClassPosition of each car's lap record),
// in the order the cars completed the lap.
void ComputeLapClassPositions(RaceModel& model, int32_t lap);

// The same for every lap from `firstLap` to `lastLap` (those outside the chart are skipped), each
// car number looked up once.
void ComputeLapClassPositions(RaceModel& model, int32_t firstLap, int32_t lastLap);
