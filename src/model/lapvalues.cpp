/*
 * Derives a car's average and second fastest lap from its lap list, and finds an earlier position
 * from the positions stored on its laps.
 */
#include "model/lapvalues.h"

#include "model/lapsbytime.h"
#include "model/projections.h"

void RecomputeLapValues(const RaceModel& model, TCompetitorInfo& car, SecondFastRule rule)
{
    if (car.LapTimes.isEmpty())
        return;
    // The places read below index this order, so it has to be rebuilt first.
    RebuildLapsByTime(car);
    car.AverageLap = AverageLapTime(model, car.LapTimes, 0, QString(), QString());
    // A lap that ties the fastest counts as second: for sorted times 0, 900, 900, 950 and a
    // FastTime of 900, the first place is 1 and next is 2.
    const qsizetype next = FirstPlaceFromTime(car, car.FastTime) + 1;
    if (next >= car.LapsByTime.size())
        return;
    const TLapTimes& second = LapByTime(car, next);
    if (rule == SecondFastRule::TimedLapOnly && second.LapTime <= 0)
        return;
    car.SecondFastLap = second.Lap;
    car.SecondFastTime = second.LapTime;
}

int32_t PositionBeforeLap(const TCompetitorInfo& car, int32_t laps, int32_t otherwise)
{
    if (laps < 0 || car.LapTimes.size() <= laps)
        return otherwise;
    if (car.LapTimes.at(laps).Position > 0)
        return car.LapTimes.at(laps).Position;
    if (laps > 0 && car.LapTimes.at(laps - 1).Position > 0)
        return car.LapTimes.at(laps - 1).Position;
    return otherwise;
}
