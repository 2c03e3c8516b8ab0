#pragma once

// Race times are integers in milliseconds times the session's TimeDivisor ("time units").

#include "model/sessionrecords.h"

#include <cstdint>

// Time units per millisecond of every time the feed decoder stores: each message it accepts sets
// the session's divisor to this (the decoder option "use 0.1ms" holds only until the first one).
inline constexpr int32_t FeedTimeDivisor = 1;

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

// The session's start as a date-time: its start date and its start time of day.
inline double StartDateTimeOf(const TSessionInfo& session)
{
    return session.StartDate + session.StartTimeOfDay / 86400000.0 / SessionTimeDivisor(session);
}
