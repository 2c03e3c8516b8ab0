#pragma once

// The text rules every results-grid cell follows: how a race time, a clock time and a speed
// become a cell text, and the one-hour bound of a valid lap time.
//
// Times are race-time units (milliseconds times the session's TimeDivisor). The session record
// passed in gives the divisor and the digits (the row's session copy, or the live CurrentSession
// where a column compares with the live data); the model gives the results settings
// (ResultsDigits, and ShowMinutes for the "m:ss.nnn" option). Every text uses the program's
// decimal separator.

#include "model/racemodel.h"

#include <QString>

#include <cstdint>

// Decimals of a results time text: the smaller of the session's TimeDigits and ResultsDigits,
// never below 0.
int ResultsTimeDecimals(const RaceModel& model, const TSessionInfo& session);

// A race time or a time difference as a cell text: with "m:ss.nnn" the short clock form of
// FormatSeconds (leading zero fields dropped: 1:23.457, 9.500, -0.250, 1:02:05.100), otherwise
// seconds in fixed notation (83.457); ResultsTimeDecimals decimals either way.
QString ResultsTimeText(const RaceModel& model, int64_t value, const TSessionInfo& session);

// The same value always as seconds in fixed notation, whatever "m:ss.nnn" says.
QString ResultsSecondsText(const RaceModel& model, int64_t value, const TSessionInfo& session);

// The same value always in the short clock form, whatever "m:ss.nnn" says; `decimals` below 0
// means ResultsTimeDecimals (a whole-second clock text passes 0).
QString ResultsClockText(const RaceModel& model, int64_t value, const TSessionInfo& session, int decimals = -1);

// A time that may have a fraction of a unit (a mean of lap times) as ResultsTimeText writes it.
QString ResultsMeanTimeText(const RaceModel& model, double value, const TSessionInfo& session);

// The fixed time text of a value: seconds in fixed notation rounded to 7 significant digits, with
// ResultsTimeDecimals decimals (or `decimals` when 0 or more), never the clock form whatever
// "m:ss.nnn" says.
QString ResultsFixedTimeText(const RaceModel& model, int64_t value, const TSessionInfo& session, int decimals = -1);

// The track speed of a lap time: the speed of one lap of the session's TrackLength in `time`
// (LapSpeed) as a cell text; "0.000" (with ResultsDigits below 3 fewer decimals) when the time or the
// track length is not above 0. `time` may have a fraction (a mean of lap times).
QString ResultsTrackSpeedText(const RaceModel& model, double time, const TSessionInfo& session);

// The speed over `lengthMiles` in `time` race-time units of `timeDivisor` units per millisecond
// (below 1 counting as 1), in mph; 0 when the time is not above 0.
double SectionSpeedMph(double lengthMiles, double time, int timeDivisor);
// The same in the session's unit (km/h under its Metric, else mph) with its divisor.
double ResultsSectionSpeed(const TSessionInfo& session, double lengthMiles, double time);

// A speed held in miles per hour as a cell text: in km/h when the session's Metric is set, fixed
// notation with the smaller of 3 and ResultsDigits decimals.
QString ResultsSpeedText(const RaceModel& model, double mph, const TSessionInfo& session);

// The speed of `laps` laps in `time` (LapSpeed) as a cell text, converted once.
QString ResultsLapSpeedText(const RaceModel& model, double time, double laps, const TSessionInfo& session);

// One hour in race-time units of the live CurrentSession: a best-lap time below it is valid; one
// hour and more stands for "no time".
int64_t ResultsOneHour(const RaceModel& model);

// Whether `time` is a valid lap time against the one-hour bound: above 0 and below one hour.
bool IsTimeBelowOneHour(const RaceModel& model, int64_t time);
