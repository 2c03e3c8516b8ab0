#include "model/lapchart.h"

#include "model/classes.h"
#include "model/classpositions.h"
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

void FillEntry(TLapInfo& entry, const QString& number, const TLapTimes& record)
{
    entry.Number = number;
    entry.TrackStatus = record.TrackStatus;
    entry.Status = record.Status;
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

// Makes the chart long enough for the total laps and the leader's laps; every lap then holds one
// slot per car with no numbers in it.
void PrepareChart(RaceModel& model)
{
    const int64_t leaderLaps = model.MainOrder.at(1).Value;
    const int64_t wanted =
        std::min<int64_t>(std::max<int64_t>(model.CurrentSession.TotalLaps, leaderLaps), kMaxTableIndex);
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

// Puts every car's record of the lap at the slot of its Position and keeps the leader's record.
void PlaceLapByPositions(RaceModel& model, qsizetype lap)
{
    QList<TLapInfo>& entries = model.LapChartOrders[lap];
    int32_t highest = 0;
    for (const TCompetitorInfo& car : std::as_const(model.CompetitorList)) {
        if (lap >= car.LapTimes.size())
            continue;
        const TLapTimes& record = car.LapTimes.at(lap);
        const int32_t place = record.Position;
        // A record without a place, or with one no chart can have, is left out.
        if (place < 1 || place > kMaxTableIndex)
            continue;
        if (entries.size() <= place)
            entries.resize(qsizetype{place} + 1);
        FillEntry(entries[place], car.Number, record);
        highest = std::max(highest, place);
        if (place == 1) {
            TLapTimesArray& leaders = model.LapLeaderLaps;
            if (leaders.size() < model.LapChartOrders.size())
                leaders.resize(model.LapChartOrders.size());
            if (leaders.at(lap).LapTime < 1)
                leaders[lap] = record;
        }
    }
    for (qsizetype place = qsizetype{highest} + 1; place < entries.size(); ++place) {
        TLapInfo& entry = entries[place];
        EmptyEntry(entry);
        std::fill_n(entry.Reserved28.bytes.begin(), CarriedBytes, uint8_t{0});
    }
}

} // namespace

void BuildLapOrder(RaceModel& model, int32_t lap)
{
    if (lap < 0) {
        for (qsizetype l = 1; l < model.LapChartOrders.size(); ++l)
            BuildOneLapOrder(model, static_cast<int32_t>(l));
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
    for (qsizetype lap = 0; lap < model.LapChartOrders.size(); ++lap) {
        if (!rebuild)
            PlaceLapByPositions(model, lap);
        ComputeLapClassPositions(model, static_cast<int32_t>(lap));
    }
}
