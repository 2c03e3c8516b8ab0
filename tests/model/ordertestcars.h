#pragma once

// Small hand-made fields of cars for the ordering tests.

#include "model/racemodel.h"

#include <QList>
#include <QStringList>

#include <initializer_list>

// A running car: its number as active number, status "Active", no class, no elapsed time yet.
inline TCompetitorInfo TestCar(const QString& number)
{
    TCompetitorInfo car;
    car.Number = number;
    car.ActiveNumber = number;
    car.Status = QStringLiteral("Active");
    car.ClassIndex = -1;
    car.ElapsedTime = -1;
    car.Telemetry.CurrentTimeLine = -1;
    return car;
}

// A race car with `laps` laps completed at `elapsed`.
inline TCompetitorInfo RaceCar(const QString& number, int32_t laps, int64_t elapsed, int64_t lastLap = 90000)
{
    TCompetitorInfo car = TestCar(number);
    car.Laps = laps;
    car.CurrentLapIndex = laps + 1;
    car.ElapsedTime = elapsed;
    car.LastLapTime = laps > 0 ? lastLap : 0;
    return car;
}

// The numbers of the cars an ordering holds, from entry 1; "?" for an index outside the list.
inline QStringList OrderedNumbers(const ArrayOfCompetitors& cars, const TArrayOfScoreboard& order)
{
    QStringList numbers;
    for (qsizetype k = 1; k < order.size(); ++k) {
        const int32_t index = order[k].CompetitorIndex;
        numbers << (index >= 0 && index < cars.size() ? cars[index].Number : QStringLiteral("?"));
    }
    return numbers;
}

// An ordering holding the given competitor indexes from entry 1.
inline TArrayOfScoreboard OrderOf(std::initializer_list<int32_t> indexes)
{
    TArrayOfScoreboard order;
    ResetOrdering(order);
    for (int32_t index : indexes)
        order.append(TScoreboard{index, 0});
    return order;
}

// A live race session with millisecond times and three decimals.
inline void SetRaceSession(RaceModel& model, const QString& runType = QStringLiteral("R"))
{
    model.CurrentSession.RunType = runType;
    model.CurrentSession.TrackStatus = QStringLiteral("G");
    model.CurrentSession.SessionState = QStringLiteral("In Progress");
    model.CurrentSession.TimeDivisor = 1;
    model.CurrentSession.TimeDigits = 3;
}

// A live session of `runType` holding `cars`, views pointed.
inline void StartSession(RaceModel& model, const ArrayOfCompetitors& cars, const QString& runType = QStringLiteral("R"))
{
    SetRaceSession(model, runType);
    model.CompetitorList = cars;
    PointViews(model);
}

// One field of every car, in list order: FieldOf(cars, &TCompetitorInfo::Position).
template <class Field> QList<Field> FieldOf(const ArrayOfCompetitors& cars, Field TCompetitorInfo::*member)
{
    QList<Field> values;
    for (const TCompetitorInfo& car : cars)
        values << car.*member;
    return values;
}
