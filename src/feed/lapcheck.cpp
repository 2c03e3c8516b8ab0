#include "feed/lapcheck.h"

#include "feed/feedfields.h"
#include "model/competitorregistry.h"
#include "model/lapceiling.h"

#include <string>

void CheckReachableLap(RaceModel& model, const QString& number, int64_t lap, int64_t claimedElapsed)
{
    // A lap within the slack costs a few records whatever the car holds: no look-up needed.
    if (lap < LapSlack)
        return;
    const int index = FindCompetitor(model, number, false);
    static const TCompetitorInfo noCar;
    const TCompetitorInfo& car = index >= 0 ? model.CompetitorList.at(index) : noCar;
    if (IsReachableLap(model, car, lap, claimedElapsed))
        return;
    throw FeedRejected("lap " + std::to_string(lap) + " beyond the " +
                       std::to_string(LapCeiling(model, claimedElapsed)) + " laps a car can have run by now");
}
