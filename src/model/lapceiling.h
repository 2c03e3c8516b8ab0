#pragma once

// The most laps a car can have completed at a moment of the session: a lap count from the feed
// beyond it is no real count (each lap takes a record in the car's list, so one line claiming lap
// 100000 would cost a hundred thousand records).

#include "model/racemodel.h"

#include <cstdint>

// No real circuit is lapped in less than this: the shortest ovals take about nine seconds.
inline constexpr int64_t MinimumRealLapMs = 5000;
// The longest session a claimed elapsed time is believed up to while the session clock is unknown.
inline constexpr int64_t LongestSessionMs = int64_t(48) * 3600 * 1000;
// How far a car's elapsed time is believed ahead of the session clock.
inline constexpr int64_t ClockLeadMs = int64_t(3600) * 1000;
// Laps allowed beyond what the race time gives, and beyond the laps a car already holds.
inline constexpr int32_t LapSlack = 10;
// The most lap records of the whole session that laps beyond a car's own LapSlack may take: a day-long
// race of 60 cars holds some 50,000, and 200,000 records take about 100 MB. Past it a car still
// grows by LapSlack laps at a time, as real laps come.
inline constexpr int64_t LapRecordBudget = 200000;

// The highest lap number a car may reach now: the laps that the race time allows at the minimum
// real lap time, or the most laps any car holds, whichever is more, plus LapSlack. The race time is
// the session clock (heartbeats) or, ahead of it by at most ClockLeadMs, `claimedElapsed` (time
// units; 0 or less when the message gives none); with no clock yet, `claimedElapsed` up to
// LongestSessionMs.
int64_t LapCeiling(const RaceModel& model, int64_t claimedElapsed);

// Whether lap `lap` costs the car no more than LapSlack new lap records, or lies within
// LapCeiling and keeps the session's lap records within LapRecordBudget: what a decoder checks
// before it makes room for the lap.
bool IsReachableLap(const RaceModel& model, const TCompetitorInfo& car, int64_t lap, int64_t claimedElapsed);
