#include "model/lapspeed.h"

#include <algorithm>

double LapSpeedMph(const TSessionInfo& session, double time, double laps)
{
    if (session.TrackLength <= 0 || !(time > 0) || !(laps > 0))
        return 0;
    // Distance over hours, in this order of operations: the stored speeds of every replay depend
    // on the exact bits.
    const double seconds = time / 1000.0 / std::max(session.TimeDivisor, 1);
    return laps * session.TrackLength / seconds * 3600.0;
}

double LapSpeed(const TSessionInfo& session, double time, double laps)
{
    const double mph = LapSpeedMph(session, time, laps);
    return session.Metric ? mph * KilometresPerMile : mph;
}
