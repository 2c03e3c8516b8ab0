#pragma once

// Race times are integers in milliseconds times the session's TimeDivisor ("time units").

#include "model/sessionrecords.h"

#include <cstdint>

// Time units per millisecond; a session without a divisor yet counts in milliseconds.
inline int32_t SessionTimeDivisor(const TSessionInfo& session)
{
    return session.TimeDivisor > 0 ? session.TimeDivisor : 1;
}

// Time units in a day.
inline int64_t UnitsPerDay(const TSessionInfo& session)
{
    return 86400000LL * SessionTimeDivisor(session);
}
