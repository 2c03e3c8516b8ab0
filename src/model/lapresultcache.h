#pragma once

// Results of walks over a car's laps (the fastest lap of a filtered set, the mean of the best
// laps, figures summed over a stint, ...) remembered per car between display refreshes, so that a
// refresh late in a long session does not walk every lap of every car again.
//
// Every result is kept with the state of the car's laps it was made from (LapListStamp: the
// length of the lap list and of LapsByTime, the laps completed, the lap in progress, the last and
// the fast lap, the time of the last crossing). While the state is the same the result is reused;
// a completed lap, a lap added or taken away or a changed last or fast lap makes it again.
// ForgetLapScans (lapscans.h), which every operation that rewrites a car's older laps calls,
// forgets every result at once.
//
// A fold (CachedLapFold) walks the laps in lap-number order and also keeps its state after the
// settled laps (SettledLap, lapscans.h): the lap engine changes those only through operations that
// call ForgetLapScans, so when the car's laps change the fold goes on from that state and walks
// only the laps since, not all of them.
//
// Cars of the model's CompetitorList and of its replay state are remembered by their index there
// (a replayed car keeps plain results, never a settled fold state: a replay jump rebuilds its
// laps); any other car (a copy) and every car while a session restore runs are walked each time.
//
// The cache is filled by the display (on the main thread, under the display's reading of the
// model); ForgetLapScans may run on the decoding worker and only counts, the next reader clears.

#include "model/competitor.h"

#include <QString>

#include <atomic>
#include <cstdint>
#include <type_traits>
#include <utility>
#include <vector>

class RaceModel;

// The result of one walk, or the running state of a fold: what a walk keeps is its own choice
// (a time and its lap, a sum and a count, ...).
struct LapWalkValue
{
    int64_t Value = 0;
    int64_t Sum = 0;
    int32_t Lap = 0;
    int32_t Count = 0;
    friend bool operator==(const LapWalkValue&, const LapWalkValue&) = default;
};

// Names one walk of one car: the caller's kind (such as a column id) and up to two parameters of
// its own (a lap count, a stint's first lap, ...). Two walks with equal keys must compute the
// same thing.
struct LapWalkKey
{
    int32_t Kind = 0;
    int32_t A = 0;
    int32_t B = 0;
    friend bool operator==(const LapWalkKey&, const LapWalkKey&) = default;
};

// The state of a car's laps that a remembered result was made from.
struct LapListStamp
{
    const void* Laps = nullptr; // storage of the lap list
    qsizetype LapCount = 0;
    qsizetype OrderCount = 0; // LapsByTime
    qsizetype QualifyingCount = 0;
    int32_t Completed = 0; // laps completed
    int32_t CurrentLap = 0;
    int64_t LastLapTime = 0;
    int64_t FastTime = 0;
    int64_t ElapsedTime = 0;
    friend bool operator==(const LapListStamp&, const LapListStamp&) = default;
};

LapListStamp StampOfLaps(const TCompetitorInfo& car);

class LapResultCache
{
public:
    struct Entry
    {
        LapWalkKey Key;
        LapListStamp Stamp;
        bool HasResult = false;
        LapWalkValue Result;
        // A fold: its first lap, and its state after the laps First .. Settled (Settled below
        // First: nothing folded yet).
        int32_t First = 0;
        int32_t Settled = -1;
        LapWalkValue SettledState;
    };
    struct Car
    {
        QString Number;
        std::vector<Entry> Entries;
    };

    LapResultCache() = default;
    // A copy of the model starts with nothing remembered.
    LapResultCache(const LapResultCache&) {}
    LapResultCache& operator=(const LapResultCache&)
    {
        Forget();
        return *this;
    }

    // Forgets every result (ForgetLapScans); safe to call on another thread than the reader's.
    void Forget() { forgets_.fetch_add(1, std::memory_order_relaxed); }

    // The remembered entry of `key` for `car`, created empty when new; null when the car is no
    // record of the model's lists or a session restore runs. `replayed` tells a replayed car.
    Entry* Find(const RaceModel& model, const TCompetitorInfo& car, const LapWalkKey& key, bool* replayed);

private:
    std::vector<Car> live_;
    std::vector<Car> replay_;
    std::atomic<uint64_t> forgets_{0};
    uint64_t seen_ = 0;
};

// One step of a fold: takes lap record `lap` (number `lapNumber`) into `state`.
using LapFoldStep = void (*)(const void* context, LapWalkValue& state, const TLapTimes& lap, int32_t lapNumber);

// The result of `compute()` for `car` under `key`, remembered while the car's laps are unchanged.
LapWalkValue CachedLapResultRaw(const RaceModel& model, const TCompetitorInfo& car, const LapWalkKey& key,
                                const void* context, LapWalkValue (*compute)(const void* context));

// The fold of the car's lap records `firstLap` .. the last in lap-number order, starting from
// `start`; the settled part is remembered (see above).
LapWalkValue CachedLapFoldRaw(const RaceModel& model, const TCompetitorInfo& car, const LapWalkKey& key,
                              int32_t firstLap, const LapWalkValue& start, const void* context, LapFoldStep step);

// The same with a callable: `compute()` returns a LapWalkValue; `step(state, lap, lapNumber)`.
template <class Compute>
LapWalkValue CachedLapResult(const RaceModel& model, const TCompetitorInfo& car, const LapWalkKey& key,
                             const Compute& compute)
{
    return CachedLapResultRaw(model, car, key, &compute, [](const void* context) -> LapWalkValue {
        return (*static_cast<const Compute*>(context))();
    });
}

template <class Step>
LapWalkValue CachedLapFold(const RaceModel& model, const TCompetitorInfo& car, const LapWalkKey& key, int32_t firstLap,
                           const LapWalkValue& start, const Step& step)
{
    return CachedLapFoldRaw(model, car, key, firstLap, start, &step,
                            [](const void* context, LapWalkValue& state, const TLapTimes& lap, int32_t lapNumber) {
                                (*static_cast<const Step*>(context))(state, lap, lapNumber);
                            });
}
