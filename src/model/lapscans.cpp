#include "model/lapscans.h"

#include "model/racemodel.h"

#include <algorithm>
#include <functional>

namespace {

// The car's index in CompetitorList, or -1 when it is not one of its records.
qsizetype CompetitorIndex(const RaceModel& model, const TCompetitorInfo& car)
{
    const ArrayOfCompetitors& cars = model.CompetitorList;
    if (cars.isEmpty())
        return -1;
    const TCompetitorInfo* first = cars.constData();
    const std::less<const TCompetitorInfo*> before;
    if (before(&car, first) || !before(&car, first + cars.size()))
        return -1;
    return &car - first;
}

// A car of the replay state: its scans were never remembered, and the live cars' stay valid.
bool IsReplayedCar(const RaceModel& model, const TCompetitorInfo& car)
{
    const ArrayOfCompetitors& cars = model.ReplayState.Competitors;
    if (cars.isEmpty())
        return false;
    const TCompetitorInfo* first = cars.constData();
    const std::less<const TCompetitorInfo*> before;
    return !before(&car, first) && before(&car, first + cars.size());
}

} // namespace

CarLapScans* LapScansOf(const RaceModel& model, const TCompetitorInfo& car)
{
    LapScanCache& cache = model.LapScans;
    if (model.RestoreInProgress) {
        cache.Cars.clear();
        return nullptr;
    }
    const qsizetype index = CompetitorIndex(model, car);
    if (index < 0)
        return nullptr;
    if (cache.Cars.size() <= index)
        cache.Cars.resize(model.CompetitorList.size());
    CarLapScans& scans = cache.Cars[index];
    if (scans.Number != car.Number) {
        scans = CarLapScans{};
        scans.Number = car.Number;
    }
    return &scans;
}

int32_t SettledLap(const TCompetitorInfo& car)
{
    const qsizetype lastRecord = car.LapTimes.size() - 1;
    return static_cast<int32_t>(std::min<qsizetype>(car.CurrentLapIndex, lastRecord)) - LapScanLag;
}

void ForgetLapScans(const RaceModel& model)
{
    model.LapScans.Cars.clear();
}

// A car that is no record of CompetitorList may be a copy about to be written back: every car's
// scans are forgotten. A car of the replay state is never written back, and the replayed moment
// leaves what the live cars' scans remember as it is.
void ForgetLapScans(const RaceModel& model, const TCompetitorInfo& car)
{
    const qsizetype index = CompetitorIndex(model, car);
    if (index >= 0 && index < model.LapScans.Cars.size())
        model.LapScans.Cars[index] = CarLapScans{};
    else if (index < 0 && !IsReplayedCar(model, car))
        model.LapScans.Cars.clear();
}
