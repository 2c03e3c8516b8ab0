/*
 * Checks how many cars a session has and how large its lap chart would be, and words the reason
 * when either is too much. SessionBoundsFault tests the car count first, then each lap's place,
 * then the product of laps and places.
 */
#include "model/sessionbounds.h"

#include <algorithm>

QString CarCountFault(int64_t count)
{
    if (count <= MaxCompetitorCount)
        return {};
    return QStringLiteral("the session holds %1 cars; a session holds at most %2").arg(count).arg(MaxCompetitorCount);
}

QString SessionBoundsFault(const ArrayOfCompetitors& cars)
{
    if (QString fault = CarCountFault(cars.size()); !fault.isEmpty())
        return fault;
    qsizetype chartLaps = 0; // the chart holds a list for every lap number a car holds, 0 included
    int64_t highestPlace = 0;
    for (const TCompetitorInfo& car : cars) {
        chartLaps = std::max(chartLaps, car.LapTimes.size());
        for (qsizetype lap = 0; lap < car.LapTimes.size(); ++lap) {
            const int32_t place = car.LapTimes.at(lap).Position;
            if (place > MaxLapPosition)
                return QStringLiteral("car %1 holds lap %2 at place %3; no lap has a place above %4")
                    .arg(car.Number)
                    .arg(lap)
                    .arg(place)
                    .arg(MaxLapPosition);
            // Starts from 0, so laps without a place leave it alone.
            highestPlace = std::max<int64_t>(highestPlace, place);
        }
    }
    // Widened to 64 bits before multiplying. 60 cars with 701 lap entries and no place above 60
    // make 701 × 61 = 42,761 slots.
    const int64_t chartSlots = int64_t(chartLaps) * (std::max<int64_t>(cars.size(), highestPlace) + 1);
    if (chartSlots > LapChartSlotBudget)
        return QStringLiteral("%1 cars with up to %2 laps make %3 lap chart places; a session holds at most %4")
            .arg(cars.size())
            .arg(std::max<qsizetype>(chartLaps - 1, 0))
            .arg(chartSlots)
            .arg(LapChartSlotBudget);
    return {};
}
