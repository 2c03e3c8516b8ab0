/*
 * Finds cars that have stopped running, by comparing the session clock with the time of their last
 * completed lap or last timing line, and marks them inactive. All times are in the session's time
 * units, so the clock is converted once before the loop. The leader's last lap serves as the
 * yardstick for cars without a lap since their last pit stop.
 */
#include "model/carvisibility.h"

#include "model/orderinginsertion.h"
#include "model/rankrules.h"
#include "model/stints.h"

#include <algorithm>
#include <limits>

namespace {

// The last lap time of the leader of the live running order; 0 when there is none.
int64_t LeaderLastLap(const RaceModel& model)
{
    const TArrayOfScoreboard& order = model.MainOrder;
    // The running order is read from index 1, so a list of fewer than two entries has no leader.
    if (order.size() < 2 || !IsCompetitorIndex(model.CompetitorList, order[1].CompetitorIndex))
        return 0;
    return model.CompetitorList.at(order[1].CompetitorIndex).LastLapTime;
}

bool HasStopped(const TCompetitorInfo& car, double now, int64_t leaderLastLap, qsizetype timeLines)
{
    const double since = now - static_cast<double>(car.ElapsedTime); // since its last completed lap
    const double lastLap = static_cast<double>(car.LastLapTime);
    if (car.Laps > car.LastPitLap) {
        // With a last lap of 90 s the car has stopped once more than 270 s have passed, or more
        // than 135 s with at most two timing lines. Without a last lap this test is skipped, as
        // its limit would be 0.
        if (car.LastLapTime >= 1 && since > 3.0 * lastLap)
            return true;
        if (timeLines <= 2 && since > 1.5 * lastLap)
            return true;
        // A fast lap can still show a stop when the last lap was a very slow one and set a long
        // limit above.
        return car.FastTime > 0 && since > 3.0 * static_cast<double>(car.FastTime);
    }
    // Not out of the pit since its last stop: no timing line for a whole lap of the leader.
    return leaderLastLap >= 1 &&
           now - static_cast<double>(car.Telemetry.LineElapsed) > static_cast<double>(leaderLastLap);
}

} // namespace

void UpdateCarVisibility(RaceModel& model)
{
    if (!model.HideInactive)
        return;
    const double now = SessionTimeUnits(model.CurrentSession.ElapsedSeconds, model.CurrentSession.TimeDivisor);
    const int64_t leaderLastLap = LeaderLastLap(model);
    const qsizetype timeLines = model.TrackModel.TimeLines.size();
    for (qsizetype i = 0; i < model.CompetitorList.size(); ++i) {
        // The tests read through a const reference; non-const access, which can detach a shared Qt
        // list, is left to the cars that really change.
        const TCompetitorInfo& seen = model.CompetitorList.at(i);
        if (!IsActiveStatus(seen) || !HasStopped(seen, now, leaderLastLap, timeLines))
            continue;
        TCompetitorInfo& car = model.CompetitorList[i];
        car.Status = QStringLiteral("(Active)");
        // An EndTime of 0 marks a stint that is still running; one already closed keeps its end.
        if (!car.Stints.isEmpty() && car.Stints.constLast().EndTime == 0) {
            // The elapsed time is wider than the stint's end time, so it is held at the 32-bit
            // limits instead of wrapping round.
            const auto endTime = static_cast<int32_t>(std::clamp<int64_t>(
                car.ElapsedTime, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
            EndStint(model, car, endTime, -1, -1.0, -1, -1);
        }
    }
}
