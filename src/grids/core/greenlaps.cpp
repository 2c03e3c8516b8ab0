#include "grids/core/greenlaps.h"

#include "model/flagletters.h"

#include <algorithm>

namespace {

// The track status that entry 1 of the lap chart's order of `lap` recorded; null when the order
// has no entry 1.
const QString* GreenLapsLeaderStatus(const RaceModel& model, int32_t lap)
{
    const QList<QList<TLapInfo>>& chart = model.LapChartOrders;
    if (lap < 0 || lap >= chart.size() || chart.at(lap).size() <= 1)
        return nullptr;
    return &chart.at(lap).at(1).TrackStatus;
}

bool GreenLapsOwnLapGreen(const TCompetitorInfo& car, int32_t lap)
{
    return lap >= 0 && lap < car.LapTimes.size() && FlagIn(car.LapTimes.at(lap).TrackStatus, "G");
}

} // namespace

bool IsGreenLap(const RaceModel& model, const TCompetitorInfo& car, int32_t lap, GreenLapFallback fallback)
{
    if (lap < 1 || lap >= car.LapTimes.size())
        return false;
    const int32_t leaderLap = car.LapTimes.at(lap).LeaderLap;
    const QList<QList<TLapInfo>>& chart = model.LapChartOrders;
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
    bool previous =
        from - 1 >= 0 && from - 1 < car.LapTimes.size() && FlagIn(car.LapTimes.at(from - 1).TrackStatus, "G");
    for (int32_t lap = from; lap <= to; ++lap) {
        const bool own = FlagIn(car.LapTimes.at(lap).TrackStatus, "G");
        count += previous && own ? 1 : 0;
        previous = own;
    }
    return count;
}
