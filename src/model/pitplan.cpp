#include "model/pitplan.h"

#include "shared/rounding.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int64_t kMaxPlannedStops = 65535;

// The lap the car is to finish on.
int64_t FinalLap(const RaceModel& model, const TCompetitorInfo& car)
{
    const TSessionInfo& session = model.CurrentSession;
    if (model.UseIndividualMaxLaps)
        return int64_t{car.LapsToGo} + car.Laps;
    if (session.TotalLaps > 0)
        return session.TotalLaps;
    return int64_t{session.CurrentLap} + session.ProjectedLaps - 1;
}

} // namespace

QList<int32_t> PlanPitLaps(int64_t finalLap, int64_t paceLaps, double trackLength, double capacity, double greenEconomy)
{
    if (!(trackLength > 0) || !(capacity > 0) || !(greenEconomy > 0))
        return QList<int32_t>();
    const double lapsPerTank = capacity * greenEconomy / trackLength;
    const int64_t wholeLapsPerTank = TruncToInt64(lapsPerTank);
    if (wholeLapsPerTank < 1)
        return QList<int32_t>(); // not one lap on a tank: there is no plan to make

    // Tanks needed for the race and the pace laps; every tank after the first is one stop. A
    // whole number of tanks needs no stop for the last one (the tiny tolerance keeps a rounding
    // error of the division from adding a stop).
    const double tanks = static_cast<double>(finalLap + paceLaps) / lapsPerTank;
    const double needed = std::ceil(tanks - 1e-9 * std::max(1.0, std::fabs(tanks)));
    // Stops before lap 1 are left out, so at most (F - 1) / T stops remain; a damaged lap count
    // cannot make a list of millions.
    const int64_t fitting = std::clamp<int64_t>((finalLap - 1) / wholeLapsPerTank, 0, kMaxPlannedStops);
    const int64_t stops = std::clamp<int64_t>(SaturatingIntegerCast<int64_t>(needed) - 1, 0, fitting);

    // An empty plan is a list without storage: Qt compares an emptied list with storage to one
    // without through memcmp on a null pointer.
    QList<int32_t> laps;
    if (stops > 0)
        laps.reserve(stops);
    for (int64_t n = stops; n >= 1; --n)
        laps.append(ClampToInt32(finalLap - n * wholeLapsPerTank));
    return laps;
}

void PlanCarPitLaps(RaceModel& model, TCompetitorInfo& car)
{
    const TSessionInfo& session = model.CurrentSession;
    if (!(session.TrackLength > 0) || !(car.FuelCapacity > 0) || !(car.GreenEconomy > 0))
        return;
    car.PlannedPitLaps =
        PlanPitLaps(FinalLap(model, car), session.PaceLaps, session.TrackLength, car.FuelCapacity, car.GreenEconomy);
}

void PlanAllPitLaps(RaceModel& model)
{
    for (qsizetype i = 0; i < model.CompetitorList.size(); ++i)
        PlanCarPitLaps(model, model.CompetitorList[i]);
}
