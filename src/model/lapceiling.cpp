/*
 * Bounds lap numbers by race time and by laps already held; a lap near the end of the car's own
 * list passes without the walk over every car that the other limits need.
 */
#include "model/lapceiling.h"

#include "model/timeunits.h"

#include <algorithm>

namespace {

struct HeldLaps
{
    qsizetype Most = 0;  // the most laps one car holds
    int64_t Records = 0; // the lap records of every car
};

HeldLaps CountLapsHeld(const RaceModel& model)
{
    HeldLaps held;
    for (const TCompetitorInfo& car : model.CompetitorList) {
        held.Most = std::max(held.Most, car.LapTimes.size() - 1);
        held.Records += car.LapTimes.size();
    }
    return held;
}

int64_t Ceiling(const RaceModel& model, int64_t claimedElapsed, const HeldLaps& held)
{
    const TSessionInfo& session = model.CurrentSession;
    // The bounds also turn a NaN clock into 0 and keep the cast in range.
    const int64_t clock = session.ElapsedSeconds > 0 && session.ElapsedSeconds < 1e9
                              ? static_cast<int64_t>(session.ElapsedSeconds * 1000.0)
                              : 0;
    const int64_t claimed = std::max<int64_t>(claimedElapsed, 0) / SessionTimeDivisor(session);
    // Clock 600,000 ms and claim 7,200,000 ms give 4,200,000 ms: 840 laps before the slack.
    const int64_t raceTime =
        clock > 0 ? std::max(clock, std::min(claimed, clock + ClockLeadMs)) : std::min(claimed, LongestSessionMs);
    return std::max<int64_t>(raceTime / MinimumRealLapMs, held.Most) + LapSlack;
}

} // namespace

int64_t LapCeiling(const RaceModel& model, int64_t claimedElapsed)
{
    return Ceiling(model, claimedElapsed, CountLapsHeld(model));
}

bool IsReachableLap(const RaceModel& model, const TCompetitorInfo& car, int64_t lap, int64_t claimedElapsed)
{
    if (lap < car.LapTimes.size() + LapSlack)
        return true;
    const HeldLaps held = CountLapsHeld(model);
    // Index `lap` needs lap + 1 entries, so a car with 21 records adds 80 for lap 100.
    return lap <= Ceiling(model, claimedElapsed, held) &&
           held.Records + (lap + 1 - car.LapTimes.size()) <= LapRecordBudget;
}
