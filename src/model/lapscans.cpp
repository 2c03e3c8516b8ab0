#include "model/lapscans.h"

#include "model/racemodel.h"
#include "shared/asciitext.h"

#include <algorithm>
#include <functional>

namespace {

qsizetype CompetitorIndex(const RaceModel& model, const TCompetitorInfo& car)
{
    return RecordIndexIn(model.CompetitorList, car);
}

// A car of the replay state: its scans were never remembered, and the live cars' stay valid.
bool IsReplayedCar(const RaceModel& model, const TCompetitorInfo& car)
{
    return RecordIndexIn(model.ReplayState.Competitors, car) >= 0;
}

} // namespace

qsizetype RecordIndexIn(const ArrayOfCompetitors& cars, const TCompetitorInfo& car)
{
    if (cars.isEmpty())
        return -1;
    const TCompetitorInfo* first = cars.constData();
    const std::less<const TCompetitorInfo*> before;
    if (before(&car, first) || !before(&car, first + cars.size()))
        return -1;
    return &car - first;
}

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
    if (!IsSameText(scans.Number, car.Number)) {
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
    model.LapResults.Forget();
}

// A car that is no record of CompetitorList may be a copy about to be written back: every car's
// scans are forgotten. A car of the replay state is never written back, and the replayed moment
// leaves what the live cars' scans remember as it is.
void ForgetLapScans(const RaceModel& model, const TCompetitorInfo& car)
{
    model.LapResults.Forget();
    const qsizetype index = CompetitorIndex(model, car);
    if (index >= 0 && index < model.LapScans.Cars.size())
        model.LapScans.Cars[index] = CarLapScans{};
    else if (index < 0 && !IsReplayedCar(model, car))
        model.LapScans.Cars.clear();
}
