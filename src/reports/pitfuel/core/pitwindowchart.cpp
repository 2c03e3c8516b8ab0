/*
 * Works out what the pit windows' chart is drawn over from the viewed session and its cars.
 * ViewTeamCar finds the reference car, TeamLapsPerTank turns its green economy into laps per tank,
 * and PitChartLapRange zooms around that car when the figure is above 0. RaiseTotalLapsToMarker is
 * the one function here that writes to the model, and the TotalLaps it raises can widen the race
 * range computed next.
 */
#include "reports/pitfuel/core/pitwindowchart.h"

#include "model/racemodel.h"
#include "model/rankrules.h"
#include "shared/asciitext.h"
#include "shared/rounding.h"

#include <algorithm>
#include <cmath>

namespace {

// Serves both as the least span and as the floor of Last, so moving First back by this much never
// takes it below 0.
constexpr int64_t kMinimumLaps = 20;
// The last lap a position marker may raise the scheduled laps to.
constexpr int32_t kLastMarkerLap = 5999;

} // namespace

const TCompetitorInfo* ViewTeamCar(const RaceModel& model)
{
    const QString& number = model.ReferenceCompetitor.Number;
    if (number.isEmpty())
        return nullptr;
    for (const TCompetitorInfo& car : model.ViewCompetitors())
        if (car.Number == number)
            return &car;
    return nullptr;
}

double TeamLapsPerTank(const RaceModel& model)
{
    const TCompetitorInfo* team = ViewTeamCar(model);
    const double length = model.ViewSession.TrackLength;
    // The negated comparisons also reject NaN, which a test for <= 0 would let through. Economy 5,
    // capacity 20 and track length 2.5 give 5 * 20 / 2.5 = 40 laps.
    if (!team || !(length > 0) || !(team->GreenEconomy > 0))
        return 0;
    const double laps = team->GreenEconomy * model.DefaultFuelCapacity / length;
    return std::isfinite(laps) && laps > 0 ? laps : 0;
}

PitChartRange PitChartLapRange(const RaceModel& model, bool zoomIn)
{
    const TSessionInfo& session = model.ViewSession;
    const double tank = TeamLapsPerTank(model);
    PitChartRange range;
    if (zoomIn && tank > 0) {
        // A tank above 0 means the team car was found, so the pointer is not null here.
        const int64_t laps = ViewTeamCar(model)->Laps;
        range.First = std::max<int64_t>(0, laps - RoundToInt64(1.5 * tank));
        range.Last = std::max(kMinimumLaps, std::min(int64_t{session.CurrentLap} + session.ProjectedLaps - 1,
                                                     RoundToInt64(double(laps) + 2 * tank)));
    } else if (!IsRaceRunType(session)) {
        range.Last = std::max(kMinimumLaps, int64_t{session.CurrentLap} + 2);
    } else {
        const TArrayOfScoreboard& order = model.ViewOrder();
        const ArrayOfCompetitors& cars = model.ViewCompetitors();
        const int32_t leader = order.size() > 1 ? order.at(1).CompetitorIndex : -1;
        if (session.TotalLaps <= session.CurrentLap && leader >= 0 && leader < cars.size())
            range.Last = std::max(kMinimumLaps, int64_t{session.ProjectedLaps} + cars.at(leader).Laps);
        else
            range.Last = std::max(kMinimumLaps, int64_t{session.TotalLaps});
    }
    // With the car on lap 200, a tank of 10 laps and a projected last lap of 203, the zoom gives
    // 185 to 203; that is 18 laps, so First moves back to 183.
    if (range.Last - range.First < kMinimumLaps)
        range.First = range.Last - kMinimumLaps;
    return range;
}

bool RaiseTotalLapsToMarker(RaceModel& model, int32_t markerLap)
{
    TSessionInfo& view = model.ViewSession;
    const bool running = view.TrackStatus.startsWith(QLatin1Char('G')) ||
                         view.TrackStatus.startsWith(QLatin1Char('R')) || view.TrackStatus.startsWith(QLatin1Char('Y'));
    if (!IsRaceRunType(view) || !running || view.TotalLaps < 1 || view.TotalLaps >= markerLap ||
        markerLap > kLastMarkerLap)
        return false;
    view.TotalLaps = markerLap;
    // The next display tick copies the session into the view again: the session keeps the laps.
    if (model.viewSource() == ViewSource::Live)
        model.CurrentSession.TotalLaps = markerLap;
    else if (model.viewSource() == ViewSource::Replay)
        model.ReplayState.Session.TotalLaps = markerLap;
    return true;
}

QList<bool> PitChartYellowLaps(const RaceModel& model)
{
    QList<bool> yellow;
    if (!IsRaceRunType(model.ViewSession))
        return yellow;
    const QList<QList<TLapInfo>>& laps = model.LapChartOrders;
    yellow.resize(laps.size());
    // Entry 0 keeps the false that resize gave it, as does a lap whose leader has no number.
    for (qsizetype i = 1; i < laps.size(); ++i) {
        const QList<TLapInfo>& order = laps.at(i);
        yellow[i] = order.size() > 1 && !order.at(1).Number.isEmpty() && order.at(1).TrackStatus.startsWith('Y');
    }
    return yellow;
}
