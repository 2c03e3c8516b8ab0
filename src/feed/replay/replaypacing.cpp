/*
 * Maps the speed, the time since the last pace, the kind of line and the buffer fill to the step
 * the replay loop carries out next. No state is kept here: unless the caller restarts its pace
 * clock when told to, the timed branches fire after every line.
 */
#include "feed/replay/replaypacing.h"

#include "shared/rounding.h"

#include <cmath>

namespace {

// The wait of a pace: 10 ms steps that bring the time since the last pace up to 1000 / speed ms.
int PaceWaitSteps(double speed, double secondsSincePace)
{
    const double elapsedMs = std::floor(secondsSincePace * 1000.0);
    // At speed 2 and 100 ms after the last pace, (1000 - 100) / 2 / 10 gives 45 steps; past a full
    // second the quotient turns negative and no wait is left.
    const int steps = TruncToInt((1000.0 - elapsedMs) / speed / 10.0);
    return steps > 0 ? steps : 0;
}

} // namespace

ReplayPaceStep DecideReplayPace(double speed, double secondsSincePace, bool heartbeatLine, size_t bufferSize)
{
    // The negated test also turns NaN into 1.
    if (!(speed > 0.0))
        speed = 1.0;
    ReplayPaceStep step;
    if (speed == NoDisplaySpeed || speed >= 50.0) {
        if (secondsSincePace > 5.0) {
            step.restartPaceClock = true;
            step.checkStops = true;
            if (speed == NoDisplaySpeed)
                step.showProgress = true;
            else
                step.refresh = true;
        }
        return step;
    }
    if (speed >= 40.0) {
        if (secondsSincePace > 1.0) {
            step.restartPaceClock = true;
            step.refresh = true;
            step.checkStops = true;
        }
        return step;
    }
    step.checkStops = true;
    if (speed > 20.0) {
        step.refresh = true;
        return step;
    }
    if ((heartbeatLine && speed < 20.0) || bufferSize > PaceBufferLimit) {
        step.waitSteps = PaceWaitSteps(speed, secondsSincePace);
        step.restartPaceClock = true;
    }
    return step;
}

bool IsHeartbeatLine(std::string_view line)
{
    return line.find("$H") != std::string_view::npos;
}

bool ReplaySpeedBatchesLines(double speed)
{
    return speed >= 40.0;
}
