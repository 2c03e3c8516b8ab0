#include "model/lapleaders.h"

#include "model/competitorregistry.h"
#include "model/timeunits.h"
#include "shared/gaptext.h"

#include <algorithm>

namespace {

// The last lap, from `lap` on, that was completed before `elapsed`: the count goes up while the
// next lap's completion time (from `completedAt`) is earlier than `elapsed`. A lap without a time
// has not been completed.
template <typename CompletedAt>
int32_t LastLapCompletedBefore(int64_t elapsed, int32_t lap, qsizetype laps, CompletedAt completedAt)
{
    int32_t k = lap;
    while (k < laps) {
        const int64_t done = completedAt(k);
        if (done <= 0 || elapsed <= done)
            break;
        ++k;
    }
    return k - 1;
}

// The elapsed time of slot 1 of lap `lap` of the chart, 0 when the lap has no leader.
int64_t LeaderElapsed(const QList<QList<TLapInfo>>& chart, qsizetype lap)
{
    const QList<TLapInfo>& order = chart.at(lap);
    if (order.size() < 2 || order.at(1).Number.isEmpty())
        return 0;
    return order.at(1).ElapsedTime;
}

// The competitor index of the first car above `position` in the lap's order that is of the class
// and placed first in it on that lap, or -1.
int FindClassLeader(RaceModel& model, const QList<TLapInfo>& order, int32_t position, int32_t classIndex, int32_t lap)
{
    for (qsizetype slot = std::min<qsizetype>(position, order.size()) - 1; slot >= 1; --slot) {
        const QString& number = order.at(slot).Number;
        if (number.isEmpty())
            continue;
        const int index = FindCompetitor(model, number, false);
        if (index < 0)
            continue;
        const TCompetitorInfo& other = std::as_const(model.CompetitorList).at(index);
        if (other.ClassIndex == classIndex && lap < other.LapTimes.size() && other.LapTimes.at(lap).ClassPosition == 1)
            return index;
    }
    return -1;
}

// The laps the first car ahead of `position` in lap `lap`'s order that is of the class and placed
// first in it on that lap had completed before `elapsed`; none when no such car ran ahead.
std::optional<int32_t> ClassLeaderLapBefore(RaceModel& model, int32_t classIndex, int32_t position, int64_t elapsed,
                                            int32_t lap)
{
    const int leader = FindClassLeader(model, model.LapChartOrders.at(lap), position, classIndex, lap);
    if (leader < 0)
        return std::nullopt;
    const TLapTimesArray& leaderLaps = std::as_const(model.CompetitorList).at(leader).LapTimes;
    return LastLapCompletedBefore(elapsed, lap, leaderLaps.size(),
                                  [&](int32_t k) { return leaderLaps.at(k).ElapsedTime; });
}

// Where a value changes, the record is reached for writing: lap lists shared with other copies of
// the records (the laps by time, the replay) are copied only when something really changes.
class LapWriter
{
public:
    LapWriter(RaceModel& model, int32_t car, int32_t lap) : model_(model), car_(car), lap_(lap) {}

    const TLapTimes& read() const { return std::as_const(model_.CompetitorList).at(car_).LapTimes.at(lap_); }

    void setLeaderLap(int32_t value)
    {
        if (read().LeaderLap != value)
            write().LeaderLap = value;
    }
    void setClassLeaderLap(int32_t value)
    {
        if (read().ClassLeaderLap != value)
            write().ClassLeaderLap = value;
    }
    void setDiffText(const QString& text)
    {
        if (read().DiffText != text)
            write().DiffText = text;
    }
    void clearGapText()
    {
        if (!read().GapText.isEmpty())
            write().GapText.clear();
    }

private:
    TLapTimes& write() { return model_.CompetitorList[car_].LapTimes[lap_]; }

    RaceModel& model_;
    int32_t car_;
    int32_t lap_;
};

} // namespace

void RenewLapLeaders(RaceModel& model, int32_t carIndex, int32_t lap)
{
    LapWriter writer(model, carIndex, lap);
    const TLapTimes& record = writer.read();
    const int32_t position = record.Position;
    if (position == 1) {
        writer.setLeaderLap(lap);
        writer.setDiffText(QString());
        writer.clearGapText();
        return;
    }
    // A lap the car has not completed has no difference to anyone.
    const QList<QList<TLapInfo>>& chart = model.LapChartOrders;
    const int64_t elapsed = record.ElapsedTime;
    if (elapsed <= 0 || lap >= chart.size() || chart.at(lap).size() <= position)
        return;
    const int64_t leaderElapsed = LeaderElapsed(chart, lap);
    if (leaderElapsed <= 0)
        return;

    const int32_t leaderLap =
        LastLapCompletedBefore(elapsed, lap, chart.size(), [&](int32_t k) { return LeaderElapsed(chart, k); });
    writer.setLeaderLap(leaderLap);
    if (leaderLap > lap) {
        writer.setDiffText(QString::number(leaderLap - lap) + QLatin1Char('L'));
    } else {
        const double seconds =
            double(elapsed - leaderElapsed) / 1000.0 / double(SessionTimeDivisor(model.CurrentSession));
        writer.setDiffText(FormatFixedPoint(seconds, 12, model.CurrentSession.TimeDigits));
    }

    const int32_t classIndex = std::as_const(model.CompetitorList).at(carIndex).ClassIndex;
    if (const std::optional<int32_t> classLeaderLap = ClassLeaderLapBefore(model, classIndex, position, elapsed, lap))
        writer.setClassLeaderLap(*classLeaderLap);
}

std::optional<int32_t> ClassLeaderLapAt(RaceModel& model, const TCompetitorInfo& car, int32_t lap)
{
    if (lap < 0 || lap >= car.LapTimes.size())
        return std::nullopt;
    const TLapTimes& record = car.LapTimes.at(lap);
    if (record.ClassLeaderLap > 0)
        return record.ClassLeaderLap;
    const QList<QList<TLapInfo>>& chart = model.LapChartOrders;
    if (record.ElapsedTime <= 0 || record.Position < 1 || lap >= chart.size() ||
        chart.at(lap).size() <= record.Position)
        return std::nullopt;
    return ClassLeaderLapBefore(model, car.ClassIndex, record.Position, record.ElapsedTime, lap).value_or(lap);
}
