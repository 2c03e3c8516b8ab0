#include "model/fuelmodel.h"

#include "model/fueleconomyfile.h"
#include "model/pitplan.h"

#include <algorithm>

namespace {

bool IsGreen(const TLapTimes& lap)
{
    return lap.TrackStatus == QLatin1String("G");
}

// Writes a lap's fuel only when it differs, so that a list shared with another copy of the car is
// not copied to store the values it already holds.
void SetFuel(QList<TLapTimes>& laps, int64_t lap, double fuel)
{
    if (laps.at(lap).FuelUsed != fuel)
        laps[lap].FuelUsed = fuel;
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
            SetFuel(laps, o, laps.at(o - 1).FuelUsed + trackLength / economy);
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

bool StintFuelKnown(const TCompetitorInfo& car, int64_t stintStart)
{
    // A lap record the program received carries its own number.
    const QList<TLapTimes>& laps = car.LapTimes;
    const int64_t last = std::min<int64_t>(std::max<int64_t>(stintStart, 1), laps.size() - 1);
    for (int64_t lap = 1; lap <= last; ++lap)
        if (laps.at(lap).Lap == lap)
            return true;
    return false;
}

bool FuelStintKnown(const TCompetitorInfo& car)
{
    // A car before its first lap, or on its pit lap, starts from the start or a refuel.
    if (car.Laps < 1 || car.LastPitLap >= car.Laps)
        return true;
    return StintFuelKnown(car, std::max<int64_t>(car.LastPitLap + 1, 1));
}

std::optional<double> KnownFuelUsed(const TCompetitorInfo& car)
{
    if (car.Laps < 0 || car.Laps >= car.LapTimes.size() || !FuelStintKnown(car))
        return std::nullopt;
    return car.LapTimes.at(car.Laps).FuelUsed;
}

TCompetitorInfo GetFuelEconomy(RaceModel& model, const TCompetitorInfo& car)
{
    std::optional<FuelEconomyFile> file;
    return GetFuelEconomy(model, car, file);
}

TCompetitorInfo GetFuelEconomy(RaceModel& model, const TCompetitorInfo& car, std::optional<FuelEconomyFile>& file)
{
    TCompetitorInfo copy = car;
    ApplyFuelEconomy(model, copy, file);
    return copy;
}

void ApplyFuelEconomy(RaceModel& model, TCompetitorInfo& car, std::optional<FuelEconomyFile>& file)
{
    const TSessionInfo& session = model.CurrentSession;
    const double trackLength = session.TrackLength;
    if (!(trackLength > 0))
        return;

    if (!file)
        file.emplace(model.DefaultFuelCapacity);
    const FuelEconomy economy = file->OfCar(car.Number);
    ReportRejectedFuelValues(model, *file);
    car.GreenEconomy = economy.Green;
    car.YellowEconomy = economy.Yellow;
    car.FuelCapacity = economy.Capacity;
    car.PlannedPitLaps = PlanPitLaps(session.TotalLaps, session.PaceLaps, trackLength, economy.Capacity, economy.Green);

    // The fuel used in the running stint, when its last completed lap has no value yet.
    const double paceFuel = trackLength / car.YellowEconomy * session.PaceLaps;
    QList<TLapTimes>& laps = car.LapTimes;
    const int64_t lastLap = car.Laps;
    const int64_t pitLap = car.LastPitLap;
    if (lastLap < 1) {
        while (laps.size() < 2)
            laps.append(TLapTimes());
        SetFuel(laps, 0, paceFuel);
        SetFuel(laps, 1, paceFuel);
        return;
    }
    if (lastLap >= laps.size())
        return;
    const double used = laps.at(lastLap).FuelUsed;
    if ((used == 0 || used > car.FuelCapacity) && lastLap != pitLap) {
        if (pitLap == 0)
            SetFuel(laps, 0, paceFuel);
        else if (pitLap > 0 && pitLap < laps.size())
            SetFuel(laps, pitLap, 0);
        AccumulateFuelBothGreen(car, trackLength, std::min(pitLap, lastLap) + 1, lastLap);
    } else if (used > car.FuelCapacity) {
        laps[lastLap].FuelUsed = 0; // the pit lap: refuelled
    }
}
