#pragma once

// The speed of covering a number of laps of the session's track in a given time: stored speeds
// (LastLapSpeed, FastLapSpeed) are miles per hour; the displays show km/h under the session's
// Metric flag.

#include "model/sessionrecords.h"

#include <cstdint>

// Kilometres in one mile.
inline constexpr double KilometresPerMile = 1.609344;

// Miles per hour over `laps` laps of the session's TrackLength in `time` time units (milliseconds
// times the session's TimeDivisor, a divisor below 1 counting as 1; a mean of lap times may have a
// fraction); 0 when the track length, the time or the laps are not above 0.
double LapSpeedMph(const TSessionInfo& session, double time, double laps = 1);

// The same speed in the unit the session shows: km/h when its Metric is set, else mph.
double LapSpeed(const TSessionInfo& session, double time, double laps = 1);
