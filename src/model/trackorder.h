#pragma once

// Where the cars are on the track rather than in the results: the on-track order, the pit-lane
// order and the on-track order read from the race leader, with each car's TrackPosition; and the
// gap-on-track text of a car.

#include "model/racemodel.h"

// Rebuilds TrackOrder (the "Active" cars, and cars "IN PIT" whose last line is the blend line,
// furthest round the lap first), PitLaneOrder (the other cars "IN PIT" but "PPS") and
// LeaderTrackOrder (in a race: the leader, the cars behind it round the lap, the cars ahead of it
// on the track, then the pit lane; outside races the track order, then the pit lane), every
// viewed car's TrackPosition, the current lap of cars that have no laps yet, a refined
// LapsBehindLeader and ReferenceCompetitor (a copy of the team car).
//
// `mergePitLane` orders the pit lane as one section by the time of day of each car's last pit
// entry; otherwise by the pit-in line, the timing line and the time of the last position sample.
void ComputeTrackOrder(RaceModel& model, bool mergePitLane);

// The three orders of ComputeTrackOrder with the cars taken in the order `listed` gives (competitor
// indexes; cars it leaves out follow in list order) instead of the competitor list's: cars the
// orders' rules do not separate stand in that order. Only the orders are built: every car keeps
// its TrackPosition, CurrentLapIndex and LapsBehindLeader, and ReferenceCompetitor stays as it is.
void BuildTrackOrdersAsListed(RaceModel& model, bool mergePitLane, const QList<int32_t>& listed);

// ComputeTrackOrder keeps the track order it built (per thread) and moves only the cars whose
// place keys changed at the next rebuild; the result is the same as a full sort. This drops what
// is kept, so that the next rebuild sorts in full (for tests that compare the two).
void ForgetKeptTrackOrder();

// Writes the car's GapOnTrackText: the gap to the car ahead on the track as a short clock text,
// marked "**" below 0.1 s, "+" below 0.25 s and "*" below 0.5 s. A gap of 0 or less leaves the
// text as it was; a car that is not "Active", or whose timing line the track does not have, gets
// an empty text.
void UpdateGapOnTrackText(const RaceModel& model, TCompetitorInfo& car);
