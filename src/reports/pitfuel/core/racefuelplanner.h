#pragma once

// The race fuel planner: how many laps a race will have, how many fuel stops it needs and how long
// it takes, under green and with the expected yellow laps.
//
// With L the track length, C the tank, e_g and e_y the green and yellow economies and n_p the pace
// laps (burnt at the yellow economy):
//   stops(n)  = (n / e_g + n_p / e_y) x L / C - 1
//   check(n)  = (n + n_p) / (C / (L / e_g)) - 1   (the pace laps at the green economy)
//   stopsY(n) = (n / e_g + (N_y + n_p) / e_y) x L / C - 1
//   laps(s)   = Ceil((D - Ceil(s) x P) / G)
// A timed race (no lap count) looks for the lap count n at which Ceil(stops) and Ceil(check)
// agree; for some inputs none does, so the search ends when a lap count comes round again or after
// MaxPlannerRounds rounds, and the plan is then marked as not settled.

#include <cstdint>
#include <optional>

struct RaceFuelInputs
{
    double TrackLength = 0;   // L, miles
    double Capacity = 0;      // C, US gallons
    double GreenEconomy = 0;  // e_g, mpg
    double YellowEconomy = 0; // e_y, mpg
    double Duration = 0;      // D, time units
    double GreenLap = 0;      // G, time units
    double YellowLap = 0;     // Y, time units
    double PitTime = 0;       // P, time units lost per stop
    int64_t YellowLaps = 0;   // N_y
    int64_t TotalLaps = 0;    // N_l
    int64_t PaceLaps = 0;     // n_p
};

enum class RaceFuelCase {
    Timed, // no lap count: the laps that fit in the duration
    Laps,  // a lap count without a usable duration or lap time
    Both,  // both: the laps that fit in the duration, at most the lap count
};

struct RaceFuelPlan
{
    RaceFuelCase Case = RaceFuelCase::Laps;
    int64_t RaceLaps = 0; // R
    double Stops = 0;     // S
    double GreenTime = 0; // time units
    int64_t LapsWithYellow = 0;
    double StopsWithYellow = 0;
    double YellowTime = 0; // time units
    // False when a search stopped at its round limit or at a repeated lap count.
    bool Settled = true;
};

inline constexpr int MaxPlannerRounds = 1000;

// The plan; none for a race with neither a lap count nor a duration and lap time. L, C, e_g and
// e_y must be above 0, and G at least 1 for a timed race.
std::optional<RaceFuelPlan> PlanRaceFuel(const RaceFuelInputs& in);
