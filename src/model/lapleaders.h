#pragma once

// The leader lap, class leader lap and difference to the leader of a car's lap, from the lap
// chart (LapChartOrders).

#include "model/racemodel.h"

#include <cstdint>
#include <optional>

// Renews LeaderLap, ClassLeaderLap, DiffText and GapText of lap record `lap` of car `carIndex`:
// - the lap's leader (Position 1) gets LeaderLap = lap and empty texts;
// - another car whose lap has a slot in the chart's lap gets as LeaderLap the last lap the leader
//   had completed before this lap ended (counted from `lap` on over the chart's slot 1), and as
//   DiffText the laps behind ("2L") or, on the lead lap, the seconds behind the lap's leader with
//   TimeDigits decimals; its ClassLeaderLap is counted the same way over the laps of the first car
//   ahead of it in the lap's order that is of its class and placed first in it on that lap.
// A lap the leader (or class leader) had not completed yet, that is one without an elapsed time,
// ends the count. Nothing changes for a lap without an elapsed time (not completed), when the
// chart has no slot for the lap or when its lap has no leader.
void RenewLapLeaders(RaceModel& model, int32_t carIndex, int32_t lap);

// The laps the class leader of `car` had completed when the car ended lap `lap`: the lap's
// ClassLeaderLap where the renewal above stamped one, else counted by its rule; the lap itself when no car of its class
// ran ahead of it on that lap (it led its class). None when the lap has no elapsed time or the chart no slot for it.
// `car` may be a copy of a competitor (the team car's record).
std::optional<int32_t> ClassLeaderLapAt(RaceModel& model, const TCompetitorInfo& car, int32_t lap);
