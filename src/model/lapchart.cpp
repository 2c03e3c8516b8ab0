#include "model/lapchart.h"

#include "model/classes.h"
#include "model/classpositions.h"
#include "model/lapscans.h"
#include "model/orderinginsertion.h"
#include "model/rankrules.h"
#include "shared/rounding.h"

#include <algorithm>

namespace {

// The lap record carries 8 trailing bytes that the chart entry keeps in the first half of its own
// trailing bytes.
constexpr std::size_t CarriedBytes = 8;
static_assert(sizeof(TLapTimes{}.Reserved310.bytes) == CarriedBytes);
static_assert(sizeof(TLapInfo{}.Reserved28.bytes) >= CarriedBytes);

// A text is only assigned when it differs: after every lap nearly every entry of the chart is
// written with what it already holds.
void TakeText(QString& target, const QString& source)
{
    // Texts written here before share their data with the source: compare that first.
    if (target.constData() == source.constData() && target.size() == source.size())
        return;
    if (target != source)
        target = source;
}

void FillEntry(TLapInfo& entry, const QString& number, const TLapTimes& record)
{
    TakeText(entry.Number, number);
    TakeText(entry.TrackStatus, record.TrackStatus);
    TakeText(entry.Status, record.Status);
    entry.ElapsedTime = ClampToInt32(record.ElapsedTime);
    std::copy_n(record.Reserved310.bytes.begin(), CarriedBytes, entry.Reserved28.bytes.begin());
}

void EmptyEntry(TLapInfo& entry)
{
    entry.Number.clear();
    entry.TrackStatus.clear();
    entry.Status.clear();
    entry.ElapsedTime = 0;
}

// The elapsed time at the end of the lap, 0 when the car has no such lap.
int64_t ElapsedAtLap(const TCompetitorInfo& car, qsizetype lap)
{
    return lap < car.LapTimes.size() ? car.LapTimes.at(lap).ElapsedTime : 0;
}

void BuildOneLapOrder(RaceModel& model, int32_t lap)
{
    if (model.LapChartOrders.size() <= lap)
        model.LapChartOrders.resize(qsizetype{lap} + 1);
    ArrayOfCompetitors& cars = model.CompetitorList;
    const ArrayOfCompetitors& list = cars;
    const qsizetype count = list.size();

    TArrayOfScoreboard order;
    OrderingInsertion insertion(order, count);
    for (qsizetype i = 0; i < count; ++i) {
        insertion.Insert(static_cast<int32_t>(i), [&](int32_t moving, int32_t front) {
            const int64_t own = ElapsedAtLap(list.at(moving), lap);
            if (own <= 0)
                return false;
            const int64_t other = ElapsedAtLap(list.at(front), lap);
            return other <= 0 || other > own;
        });
    }

    QList<TLapInfo>& entries = model.LapChartOrders[lap];
    if (entries.size() < count + 1)
        entries.resize(count + 1);
    for (qsizetype place = 1; place < entries.size(); ++place) {
        TLapInfo& entry = entries[place];
        const int32_t c = place < order.size() ? order.at(place).CompetitorIndex : -1;
        if (IsCompetitorIndex(list, c) && ElapsedAtLap(list.at(c), lap) > 0) {
            TLapTimes& record = cars[c].LapTimes[lap];
            FillEntry(entry, list.at(c).Number, record);
            record.Position = static_cast<int32_t>(place);
        } else {
            EmptyEntry(entry);
        }
    }
}

// The most laps any car holds a record of.
int64_t LapsHeld(const RaceModel& model)
{
    qsizetype most = 0;
    for (const TCompetitorInfo& car : model.CompetitorList)
        most = std::max(most, car.LapTimes.size() - 1);
    return most;
}

// Makes the chart long enough for the laps the cars hold (the leader's among them); every lap then
// holds one slot per car with no numbers in it. Neither the session's TotalLaps nor the leader's
// lap count in the running order sizes it: both are figures read from the feed or a file, and
// laps that no car holds take no rows.
void PrepareChart(RaceModel& model)
{
    const int64_t wanted = std::min<int64_t>(LapsHeld(model), kMaxTableIndex);
    QList<QList<TLapInfo>>& chart = model.LapChartOrders;
    if (chart.size() > wanted)
        return;
    chart.resize(wanted + 1);
    const qsizetype slotCount = model.CompetitorList.size() + 1;
    for (QList<TLapInfo>& entries : chart) {
        entries.resize(slotCount);
        for (TLapInfo& entry : entries)
            entry.Number.clear();
    }
}

// Entry 1 of a lap's order holds the leader's track status of that lap, which the green-lap counts
// of the results grid read for the cars' laps completed during it. Those counts keep what they
// found over the cars' settled laps (lapresultcache.h); the leader's laps that far back are only
// written again when the chart catches up with laps rewritten at large (flags stamped again): a
// change of such an entry forgets the kept results.
bool ChangesSettledLeaderStatus(qsizetype lap, qsizetype lapCount, qsizetype place, const TLapInfo& entry,
                                const QString& status)
{
    return place == 1 && lap + LapScanLag < lapCount && entry.TrackStatus != status;
}

// How many laps ahead the chart entry a car's record goes to is fetched into the cache.
constexpr qsizetype PrefetchDistance = 6;

// The chart entries lie in one list per lap, so a car's walk over its laps touches a new part of
// memory with every lap; asking for the entry a few laps ahead hides most of that wait.
void PrefetchEntry(const QList<QList<TLapInfo>>& chart, const TLapTimesArray& laps, qsizetype lap, qsizetype end)
{
    if (lap >= end)
        return;
    const int32_t place = laps.at(lap).Position;
    const QList<TLapInfo>& entries = chart.at(lap);
    if (place >= 1 && place < entries.size())
        __builtin_prefetch(entries.constData() + place);
}

// Puts every car's lap records at the slot of their Position, lap by lap, keeps each lap's leader
// record and empties the slots after the highest place met. The cars are walked one by one, each
// over its own laps (which lie together in memory); cars later in the list overwrite a slot that
// an earlier one took, as they would lap by lap.
void PlaceLapsByPositions(RaceModel& model)
{
    QList<QList<TLapInfo>>& chart = model.LapChartOrders;
    const qsizetype lapCount = chart.size();
    QList<int32_t> highest(lapCount, 0);
    TLapTimesArray& leaders = model.LapLeaderLaps;
    bool settledLeaderChanged = false;
    for (const TCompetitorInfo& car : std::as_const(model.CompetitorList)) {
        const qsizetype laps = std::min(car.LapTimes.size(), lapCount);
        for (qsizetype lap = 0; lap < laps; ++lap) {
            PrefetchEntry(chart, car.LapTimes, lap + PrefetchDistance, laps);
            const TLapTimes& record = car.LapTimes.at(lap);
            const int32_t place = record.Position;
            // A record without a place, or with one no chart can have, is left out.
            if (place < 1 || place > kMaxTableIndex)
                continue;
            QList<TLapInfo>& entries = chart[lap];
            if (entries.size() <= place)
                entries.resize(qsizetype{place} + 1);
            settledLeaderChanged =
                settledLeaderChanged ||
                ChangesSettledLeaderStatus(lap, lapCount, place, entries.at(place), record.TrackStatus);
            FillEntry(entries[place], car.Number, record);
            highest[lap] = std::max(highest.at(lap), place);
            if (place == 1) {
                if (leaders.size() < lapCount)
                    leaders.resize(lapCount);
                if (leaders.at(lap).LapTime < 1)
                    leaders[lap] = record;
            }
        }
    }
    for (qsizetype lap = 0; lap < lapCount; ++lap) {
        QList<TLapInfo>& entries = chart[lap];
        for (qsizetype place = qsizetype{highest.at(lap)} + 1; place < entries.size(); ++place) {
            TLapInfo& entry = entries[place];
            settledLeaderChanged = settledLeaderChanged || ChangesSettledLeaderStatus(lap, lapCount, place, entry, {});
            EmptyEntry(entry);
            std::fill_n(entry.Reserved28.bytes.begin(), CarriedBytes, uint8_t{0});
        }
    }
    if (settledLeaderChanged)
        model.LapResults.Forget();
}

} // namespace

void BuildLapOrder(RaceModel& model, int32_t lap)
{
    if (lap < 0) {
        for (qsizetype l = 1; l < model.LapChartOrders.size(); ++l)
            BuildOneLapOrder(model, static_cast<int32_t>(l));
        model.LapResults.Forget(); // every lap's leader may have changed
        return;
    }
    // A lap number no chart can have comes from damaged data.
    if (lap > kMaxTableIndex)
        return;
    BuildOneLapOrder(model, lap);
}

void UpdateLapChartOrders(RaceModel& model, bool rebuild)
{
    if (!IsRaceSession(model.CurrentSession) || model.MainOrder.size() < 2 || model.CompetitorList.isEmpty())
        return;
    PrepareChart(model);
    if (rebuild)
        BuildLapOrder(model, -1);
    else
        PlaceLapsByPositions(model);
    ComputeLapClassPositions(model, 0, static_cast<int32_t>(model.LapChartOrders.size() - 1));
}
