#include "feed/lapcheck.h"

#include "feed/feedfields.h"
#include "model/lapceiling.h"

#include <string>

void CheckReachableLap(const RaceModel& model, int car, int64_t lap, int64_t claimedElapsed)
{
    // A lap within the slack costs a few records whatever the car holds.
    if (lap < LapSlack)
        return;
    static const TCompetitorInfo noCar;
    const TCompetitorInfo& known = car >= 0 ? model.CompetitorList.at(car) : noCar;
    if (IsReachableLap(model, known, lap, claimedElapsed))
        return;
    throw FeedRejected("lap " + std::to_string(lap) + " beyond the " +
                       std::to_string(LapCeiling(model, claimedElapsed)) + " laps a car can have run by now");
}
