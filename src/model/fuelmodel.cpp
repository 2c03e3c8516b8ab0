#include "model/fuelmodel.h"

#include "model/fueleconomyfile.h"
#include "model/pitplan.h"

#include <algorithm>

namespace {

bool IsGreen(const TLapTimes& lap)
{
    return lap.TrackStatus == QLatin1String("G");
}

// FuelUsed(o) = FuelUsed(o - 1) + trackLength / economyOf(lap o - 1, lap o) for the laps from..to
// of the car's list (lap 0 has no lap before it); an economy not above 0 leaves the lap as it is.
template <typename EconomyOf>
void AccumulateFuel(TCompetitorInfo& car, double trackLength, int64_t from, int64_t to, EconomyOf economyOf)
{
    QList<TLapTimes>& laps = car.LapTimes;
    const int64_t last = std::min<int64_t>(to, laps.size() - 1);
    for (int64_t o = std::max<int64_t>(from, 1); o <= last; ++o) {
        const double economy = economyOf(laps.at(o - 1), laps.at(o));
        if (economy > 0)
            laps[o].FuelUsed = laps.at(o - 1).FuelUsed + trackLength / economy;
    }
}

} // namespace

void AccumulateFuelBothGreen(TCompetitorInfo& car, double trackLength, int64_t from, int64_t to)
{
    const double green = car.GreenEconomy;
    const double yellow = car.YellowEconomy;
    AccumulateFuel(car, trackLength, from, to, [&](const TLapTimes& before, const TLapTimes& lap) {
        return IsGreen(before) && IsGreen(lap) ? green : yellow;
    });
}

void AccumulateFuelStint(TCompetitorInfo& car, double trackLength, int64_t from, int64_t to)
{
    const double green = car.GreenEconomy;
    const double yellow = car.YellowEconomy;
    AccumulateFuel(car, trackLength, from, to, [&](const TLapTimes& before, const TLapTimes& lap) {
        return IsGreen(before) && (IsGreen(lap) || lap.TrackStatus.isEmpty()) ? green : yellow;
    });
}

void AccumulateFuelPreviousLap(TCompetitorInfo& car, double trackLength, int64_t from, int64_t to)
{
    const double green = car.GreenEconomy;
    const double yellow = car.YellowEconomy;
    const bool completedALap = car.Laps >= 1;
    AccumulateFuel(car, trackLength, from, to, [&](const TLapTimes& before, const TLapTimes&) {
        if (IsGreen(before) && green > 0)
            return green;
        return completedALap && yellow > 0 ? yellow : 0.0;
    });
}

TCompetitorInfo GetFuelEconomy(RaceModel& model, const TCompetitorInfo& car)
{
    std::optional<FuelEconomyFile> file;
    return GetFuelEconomy(model, car, file);
}

TCompetitorInfo GetFuelEconomy(RaceModel& model, const TCompetitorInfo& car, std::optional<FuelEconomyFile>& file)
{
    TCompetitorInfo copy = car;
    const TSessionInfo& session = model.CurrentSession;
    const double trackLength = session.TrackLength;
    if (!(trackLength > 0))
        return copy;

    if (!file)
        file.emplace(model.DefaultFuelCapacity);
    const FuelEconomy economy = file->OfCar(car.Number);
    ReportRejectedFuelValues(model, *file);
    copy.GreenEconomy = economy.Green;
    copy.YellowEconomy = economy.Yellow;
    copy.FuelCapacity = economy.Capacity;
    copy.PlannedPitLaps =
        PlanPitLaps(session.TotalLaps, session.PaceLaps, trackLength, economy.Capacity, economy.Green);

    // The fuel used in the running stint, when its last completed lap has no value yet.
    const double paceFuel = trackLength / copy.YellowEconomy * session.PaceLaps;
    QList<TLapTimes>& laps = copy.LapTimes;
    const int64_t lastLap = copy.Laps;
    const int64_t pitLap = copy.LastPitLap;
    if (lastLap < 1) {
        while (laps.size() < 2)
            laps.append(TLapTimes());
        laps[0].FuelUsed = paceFuel;
        laps[1].FuelUsed = paceFuel;
        return copy;
    }
    if (lastLap >= laps.size())
        return copy;
    const double used = laps.at(lastLap).FuelUsed;
    if ((used == 0 || used > copy.FuelCapacity) && lastLap != pitLap) {
        if (pitLap == 0)
            laps[0].FuelUsed = paceFuel;
        else if (pitLap > 0 && pitLap < laps.size())
            laps[pitLap].FuelUsed = 0;
        AccumulateFuelBothGreen(copy, trackLength, std::min(pitLap, lastLap) + 1, lastLap);
    } else if (used > copy.FuelCapacity) {
        laps[lastLap].FuelUsed = 0; // the pit lap: refuelled
    }
    return copy;
}
