#pragma once

// Cell texts of the results grid's lap columns: a car's own lap counts, lap times, speeds, the
// time of day and race time of its last crossing, and the tow measure of its fast and last laps.
// Each takes the row's competitor and session records; the one-hour bound of a valid best time
// comes from the live session (ResultsOneHour).

#include "model/racemodel.h"

#include <QString>

// "FastTime": the best lap time; empty without a valid one (not above 0, or one hour and more).
QString FastTimeText(const RaceModel& model, const TCompetitorInfo& car, const TSessionInfo& session);

// "± FLT": the last lap minus the best lap; empty without a valid best lap or a last lap.
QString LastMinusFastText(const RaceModel& model, const TCompetitorInfo& car, const TSessionInfo& session);

// "Optimal": the sum of the car's best sections; empty while it is not a valid lap time.
QString OptimalLapText(const RaceModel& model, const TCompetitorInfo& car, const TSessionInfo& session);

// "BRollLap": the best rolling lap, as a time or (`asSpeed`) as its speed; empty while it is not
// a valid lap time.
QString BestRollingLapText(const RaceModel& model, const TCompetitorInfo& car, const TSessionInfo& session,
                           bool asSpeed);

// "TOD": the time of day of the last line crossing in clock form; empty before the first crossing.
QString CrossingTimeOfDayText(const RaceModel& model, const TCompetitorInfo& car, const TSessionInfo& session);

// "ElapsedTime": the race time of the last line crossing in clock form; empty before the first.
QString CrossingElapsedText(const RaceModel& model, const TCompetitorInfo& car, const TSessionInfo& session);

// "Tow FL" and "Tow LL": the smallest gap to the car ahead on the fast lap or on the last
// completed lap ("Tow LL" always in seconds), with `withTowCar` followed by " [" and the number of
// that car and "]"; "N/A" when the lap record does not exist.
QString FastLapTowText(const RaceModel& model, const TCompetitorInfo& car, const TSessionInfo& session,
                       bool withTowCar);
QString LastLapTowText(const RaceModel& model, const TCompetitorInfo& car, const TSessionInfo& session,
                       bool withTowCar);
