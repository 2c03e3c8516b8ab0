#pragma once

// The operator's corrections of a car's fastest lap: invalidating it (the lap no longer counts,
// the next best valid lap takes its place) and giving the invalidated laps back. Used by the
// best-lap analysis's "Invalidate Fast Lap" and "Reset Invalidated Laps" and by the lap-time
// analysis's "Invalidate Lap".
//
// With the tow filter on, the corrections work on the non-tow fastest lap and mark laps
// "TOWLAP"; otherwise they mark laps "INVALIDATED" and search the fastest lap again, passing over
// every invalidated lap (the operator's "INVALIDATED" and the feed's "Invalidated"). Either way the
// car's bests, the deltas and the orders are computed again and the change set tells the windows.
//
// The caller holds the input lock.

#include "model/racemodel.h"

#include <QString>

#include <cstdint>
#include <optional>

// The best of a car's time from earlier sessions and its fast time (either below 1: none).
int64_t BestOfPracticeAndFast(const TCompetitorInfo& car);

// The lap the invalidation asks about: NonTowFastLap under the tow filter, else FastLap; nullopt
// when it is not a lap of the car's list (0 included).
std::optional<int32_t> FastLapToInvalidate(const RaceModel& model, const TCompetitorInfo& car);

// What an invalidation did.
struct FastLapInvalidation
{
    enum class Outcome : uint8_t {
        Refused,        // the lap is not one of the car's
        TowLap,         // tow filter: the lap became "TOWLAP"
        FastLapChanged, // the fast lap was the lap: the next best valid lap took its place (0: none left)
        FastLapKept,    // the lap was no longer the fast lap: the fast lap stays
    };
    Outcome outcome = Outcome::Refused;
    int32_t lap = 0;        // the lap invalidated
    int32_t newFastLap = 0; // the fast lap afterwards
};

// Invalidates lap `lap` of car `carIndex` (of CompetitorList), as asked when `lap` was the car's
// fast lap (FastLapToInvalidate). The message of the outcome: InvalidationMessage.
FastLapInvalidation InvalidateFastLap(RaceModel& model, int carIndex, int32_t lap);

// Marks lap `lap` of car `carIndex` (of CompetitorList) "INVALIDATED", whatever the tow filter
// says; when it was the car's fast lap the next best valid lap takes its place (the earliest of
// equal times; none left: no fast lap). Refused for a lap that is not one of the car's.
FastLapInvalidation InvalidateLap(RaceModel& model, int carIndex, int32_t lap);

// The message shown after an invalidation without the tow filter; empty for the others.
QString InvalidationMessage(const FastLapInvalidation& done, const QString& carNumber);

// Gives the car's invalidated laps (the operator's "INVALIDATED"; under the tow filter "TOWLAP")
// back the status "P" (a pit stop on that lap) or "T", and searches the fast lap again. A lap the
// feed marked "Invalidated" keeps its status. False for an index outside CompetitorList.
bool ResetInvalidatedLaps(RaceModel& model, int carIndex);
