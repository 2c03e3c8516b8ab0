#include "model/lapceiling.h"

#include "model/timeunits.h"

#include <algorithm>

int64_t LapCeiling(const RaceModel& model, int64_t claimedElapsed)
{
    const TSessionInfo& session = model.CurrentSession;
    const int64_t clock = session.ElapsedSeconds > 0 && session.ElapsedSeconds < 1e9
                              ? static_cast<int64_t>(session.ElapsedSeconds * 1000.0)
                              : 0;
    const int64_t claimed = std::max<int64_t>(claimedElapsed, 0) / SessionTimeDivisor(session);
    const int64_t raceTime =
        clock > 0 ? std::max(clock, std::min(claimed, clock + ClockLeadMs)) : std::min(claimed, LongestSessionMs);

    qsizetype lapsHeld = 0;
    for (const TCompetitorInfo& car : model.CompetitorList)
        lapsHeld = std::max(lapsHeld, car.LapTimes.size() - 1);
    return std::max<int64_t>(raceTime / MinimumRealLapMs, lapsHeld) + LapSlack;
}

bool IsReachableLap(const RaceModel& model, const TCompetitorInfo& car, int64_t lap, int64_t claimedElapsed)
{
    return lap < car.LapTimes.size() + LapSlack || lap <= LapCeiling(model, claimedElapsed);
}
