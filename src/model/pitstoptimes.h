#pragma once

// Race times of a car's pit-lane visits (PitLaneTimes).

#include "model/laprecords.h"
#include "model/sessionrecords.h"

#include <cstdint>

// The race time of the pit-in of a stop: its time of day at the pit-in line less the session's
// start; 0 when unknown.
inline int64_t PitInElapsed(const TSectionTimes& stop, const TSessionInfo& session)
{
    if (stop.EntryTime <= 0)
        return 0;
    return int64_t{stop.EntryTime} - session.StartTimeOfDay - session.TimeOfDayOffset;
}
