/*
 * Walks every crossing slot of every car's laps and counts those whose TimeLine is filled.
 */
#include "support/modelcounts.h"

int64_t CountNamedCrossings(const RaceModel& model)
{
    int64_t n = 0;
    for (const TCompetitorInfo& car : model.CompetitorList)
        for (const TLapTimes& lap : car.LapTimes)
            for (const TCrossingInfo& c : lap.Crossings)
                n += c.TimeLine.isEmpty() ? 0 : 1;
    return n;
}
