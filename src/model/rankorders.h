#pragma once

// Rank orders of the viewed cars besides the running order: by last lap, live projected, by
// non-tow fast lap and by overall best time. Each rebuilds its ordering of the race model and
// writes a rank field of the cars; cars with an empty ActiveNumber take part in none.

#include "model/racemodel.h"

// LastLapOrder, LastLapRank and LastLapClassRank. Running cars (status "Active", a last lap time,
// and a crossing within two of their last lap times) go ahead of the others, among themselves by
// last lap time; the others stand by position.
void ComputeLastLapRank(RaceModel& model);

// LiveProjectedOrder, LiveProjectedRank, ProjectedRank (races), ProjectedClassRank and the class
// leaders of ProjectedClassTable. Race: by current lap, timing line and time at that line; other
// sessions: by ProjectedBestTime. Nothing while the view track status is empty or begins with "C"
// or "U".
void ComputeLiveProjectedRank(RaceModel& model);

// The same, right after the track order's rebuild (ComputeTrackOrder) when no car but `written`
// was written since: only that car is compared with what the last rebuild saw, the others are
// known from the track order's comparison. Gives what ComputeLiveProjectedRank gives.
void ComputeLiveProjectedRankAfterTrackOrder(RaceModel& model, const TCompetitorInfo& written);

// ComputeLiveProjectedRank keeps the order it built (per thread) and moves only the cars whose keys
// changed at the next rebuild; the result is the same as a full sort. This drops what is kept, so
// that the next rebuild sorts in full (for tests that compare the two).
void ForgetKeptProjectedOrder();

// NonTowOrder, NonTowRank and the view session's NonTowFastestIndex and NonTowFastestTime (-1 and
// 0 when no car takes part).
void ComputeNonTowRank(RaceModel& model);

// OverallRankOrder and OverallRank, by OverallBestTime; the entry values are the cars' laps.
void ComputeOverallRank(RaceModel& model);

// The car first in the overall best-time order counted over each car's own best (the better of its
// time from earlier sessions and its fast time) by ComputeOverallRank's rule, the first in the list
// of equal ones; -1 when no car takes part. The feed's overall best time of a car can be the
// session's (the same for every car), which places no car ahead of another.
int32_t FirstByOwnBestTime(const ArrayOfCompetitors& cars);

// OverallRankOrder as the cars' own OverallRank places them (entry values their laps): a session
// read back keeps the overall order the live program had, which the feed may have given and
// which a recount can only guess where overall best times are equal. False, with the order left
// empty, when no car holds a rank.
bool PlaceByOverallRank(RaceModel& model);

// MainOrder as the cars' own Position places them (entry values their laps): a session read back
// keeps the running order the live program showed, which the feed placed and which a recount from
// laps and elapsed times does not give again (cars in the pit lane without a time, ties). False,
// with the order left empty, when no car holds a place.
bool PlaceByPosition(RaceModel& model);
