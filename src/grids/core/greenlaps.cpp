/*
 * Decides which laps of a car count as green and adds them up for several grid figures. A
 * single-lap test asks the lap chart first and the car's own laps second, and the range counts are
 * built on it. The two "since" figures split their range at the car's settled lap: the earlier
 * part comes from the lap-walk cache, the rest is walked afresh and added. The longest
 * double-green stint reads the car's own lap statuses and is kept whole, under a key made from its
 * stints.
 */
#include "grids/core/greenlaps.h"

#include "grids/core/columncatalogue.h"
#include "model/flagletters.h"
#include "model/lapresultcache.h"
#include "model/lapscans.h"

#include <algorithm>

namespace {

// The track status that entry 1 of the lap chart's order of `lap` recorded; null when the order
// has no entry 1.
const QString* GreenLapsLeaderStatus(const RaceModel& model, int32_t lap)
{
    // Places in an order count from 1, so an order of size 1 has no leader yet. The returned
    // pointer refers into the model's chart and must not be held across a change to it.
    const QList<QList<TLapInfo>>& chart = model.LapChartOrders;
    if (lap < 0 || lap >= chart.size() || chart.at(lap).size() <= 1)
        return nullptr;
    return &chart.at(lap).at(1).TrackStatus;
}

bool GreenLapsOwnLapGreen(const TCompetitorInfo& car, int32_t lap)
{
    return lap >= 0 && lap < car.LapTimes.size() && FlagIn(car.LapTimes.at(lap).TrackStatus, "G");
}

// The first lap of a count that starts after lap `lap`, never before lap 1.
int32_t GreenLapsCountFrom(int64_t lap)
{
    // The sum is made in 64 bits and clamped before narrowing. A stop on lap 12 gives 13; a stop
    // lap of 0 or below gives 1.
    return static_cast<int32_t>(std::clamp<int64_t>(lap + 1, 1, INT32_MAX));
}

// The green laps among laps first .. last. Kept: the count over the car's settled laps comes from
// the lap-walk cache, the laps after them are walked each time (the lap chart entries of the
// leader's latest laps may still change when another car completes a lap).
int32_t GreenLapsKeptCount(const RaceModel& model, const TCompetitorInfo& car, ResultColumn column, int32_t first,
                           int32_t last, GreenLapFallback fallback, GreenLapWalk walk)
{
    const int32_t settled = SettledLap(car);
    // With no settled lap in the range there is nothing to keep, and with settled laps past its
    // end the kept count would include laps beyond `last`. Both cases are walked directly.
    if (walk == GreenLapWalk::Full || settled < first || settled > last)
        return CountGreenLaps(model, car, first, last, fallback);
    const LapWalkKey key{int32_t(column), int32_t(fallback), 0};
    const LapWalkValue kept =
        CachedLapFold(model, car, key, first, LapWalkValue{}, [&](LapWalkValue& state, const TLapTimes&, int32_t lap) {
            // Laps after the settled one are left to the walk below, so no lap is counted twice or
            // kept while it can still change.
            if (lap <= settled && IsGreenLap(model, car, lap, fallback))
                ++state.Count;
        });
    // With first 13, settled 20 and last 22, the kept part covers laps 13 to 20 and this walk
    // covers 21 and 22.
    return kept.Count + CountGreenLaps(model, car, settled + 1, last, fallback);
}

} // namespace

bool IsGreenLap(const RaceModel& model, const TCompetitorInfo& car, int32_t lap, GreenLapFallback fallback)
{
    if (lap < 1 || lap >= car.LapTimes.size())
        return false;
    const int32_t leaderLap = car.LapTimes.at(lap).LeaderLap;
    const QList<QList<TLapInfo>>& chart = model.LapChartOrders;
    // This test also guarantees that `finish` below is not null. Only `start` can be missing, and
    // then the lap is not green; the fall-back is not tried.
    if (leaderLap > 0 && leaderLap < chart.size() && chart.at(leaderLap).size() > 1) {
        const QString* start = GreenLapsLeaderStatus(model, leaderLap - 1);
        const QString* finish = GreenLapsLeaderStatus(model, leaderLap);
        return start != nullptr && FlagIn(*start, "GU") && FlagIn(*finish, "GK");
    }
    const bool previousGreen = GreenLapsOwnLapGreen(car, lap - 1);
    return fallback == GreenLapFallback::PreviousLapGreen ? previousGreen
                                                          : previousGreen && GreenLapsOwnLapGreen(car, lap);
}

int32_t CountGreenLaps(const RaceModel& model, const TCompetitorInfo& car, int32_t first, int32_t last,
                       GreenLapFallback fallback)
{
    const int32_t from = std::max(first, 1);
    // An empty lap list gives an upper bound of -1, so the loop does not run.
    const int32_t to = static_cast<int32_t>(std::min<qsizetype>(last, car.LapTimes.size() - 1));
    int32_t count = 0;
    for (int32_t lap = from; lap <= to; ++lap)
        count += IsGreenLap(model, car, lap, fallback) ? 1 : 0;
    return count;
}

int32_t CountDoubleGreenLaps(const TCompetitorInfo& car, int32_t first, int32_t last)
{
    const int32_t from = std::max(first, 1);
    const int32_t to = static_cast<int32_t>(std::min<qsizetype>(last, car.LapTimes.size() - 1));
    int32_t count = 0;
    // Seeding with the lap before the range lets its first lap count. Laps 4 to 6 all green after
    // a green lap 3 give 3, after a yellow lap 3 they give 2.
    bool previous = GreenLapsOwnLapGreen(car, from - 1);
    for (int32_t lap = from; lap <= to; ++lap) {
        const bool own = FlagIn(car.LapTimes.at(lap).TrackStatus, "G");
        count += previous && own ? 1 : 0;
        previous = own;
    }
    return count;
}

int32_t GreenLapsSinceStop(const RaceModel& model, const TCompetitorInfo& car, GreenLapWalk walk)
{
    return GreenLapsKeptCount(model, car, ResultColumn::GLSP, GreenLapsCountFrom(car.LastPitLap), car.Laps,
                              GreenLapFallback::BothLapsGreen, walk);
}

int32_t GreenLapsOnTires(const RaceModel& model, const TCompetitorInfo& car, GreenLapWalk walk)
{
    return GreenLapsKeptCount(model, car, ResultColumn::LST, GreenLapsCountFrom(car.TireChangeLap), car.Laps,
                              GreenLapFallback::PreviousLapGreen, walk);
}

namespace {

int32_t GreenLapsLongestDoubleGreen(const TCompetitorInfo& car)
{
    const int32_t lastStop = static_cast<int32_t>(std::clamp<int64_t>(car.LastPitLap, INT32_MIN, INT32_MAX));
    // The laps since the last stop are measured as a stint of their own, then compared with the
    // listed ones.
    int32_t longest = CountDoubleGreenLaps(car, lastStop, car.CurrentLapIndex);
    for (const TStint& stint : car.Stints)
        longest = std::max(longest, CountDoubleGreenLaps(car, stint.StartLap, stint.EndLap));
    return longest;
}

// What the longest double-green stint depends on besides the car's laps: its stop lap and the
// laps of its stints (a closed stint, an edited one).
int32_t GreenLapsStintSignature(const TCompetitorInfo& car)
{
    uint32_t hash = 2166136261u;
    // Both 32-bit halves of a value are mixed in, and the unsigned arithmetic wraps by definition.
    const auto mix = [&hash](int64_t value) {
        hash = (hash ^ static_cast<uint32_t>(value)) * 16777619u;
        hash = (hash ^ static_cast<uint32_t>(value >> 32)) * 16777619u;
    };
    mix(car.LastPitLap);
    for (const TStint& stint : car.Stints) {
        mix(stint.StartLap);
        mix(stint.EndLap);
    }
    return static_cast<int32_t>(hash & 0x7fffffffu);
}

} // namespace

int32_t LongestDoubleGreenStint(const RaceModel& model, const TCompetitorInfo& car, GreenLapWalk walk)
{
    if (car.Stints.isEmpty())
        return 0;
    if (walk == GreenLapWalk::Full)
        return GreenLapsLongestDoubleGreen(car);
    // The stint count and signature are part of the key, so a new stop or an edited stint asks for
    // a different entry.
    const LapWalkKey key{int32_t(ResultColumn::LSP_MAXG), static_cast<int32_t>(car.Stints.size()),
                         GreenLapsStintSignature(car)};
    return CachedLapResult(model, car, key,
                           [&] {
                               LapWalkValue value;
                               value.Count = GreenLapsLongestDoubleGreen(car);
                               return value;
                           })
        .Count;
}
