#include "model/lapscans.h"

#include "model/racemodel.h"
#include "shared/asciitext.h"

#include <algorithm>
#include <functional>

namespace {

// RecordIndexIn, written out in place for the look-ups of every message.
inline qsizetype IndexIn(const ArrayOfCompetitors& cars, const TCompetitorInfo& car)
{
    if (cars.isEmpty())
        return -1;
    const TCompetitorInfo* first = cars.constData();
    const std::less<const TCompetitorInfo*> before;
    if (before(&car, first) || !before(&car, first + cars.size()))
        return -1;
    return &car - first;
}

qsizetype CompetitorIndex(const RaceModel& model, const TCompetitorInfo& car)
{
    return IndexIn(model.CompetitorList, car);
}

// A car of the replay state: its scans were never remembered, and the live cars' stay valid.
bool IsReplayedCar(const RaceModel& model, const TCompetitorInfo& car)
{
    return IndexIn(model.ReplayState.Competitors, car) >= 0;
}

// LapScansOf when the car has no scans of its own yet, or a number text of its own, or during a
// restore.
[[gnu::noinline]] CarLapScans* FirstLapScansOf(const RaceModel& model, const TCompetitorInfo& car)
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
    if (!IsSameText(scans.Number, car.Number))
        scans = CarLapScans{};
    // The car's own text, shared, is told the same by where its characters are.
    scans.Number = car.Number;
    return &scans;
}

} // namespace

qsizetype RecordIndexIn(const ArrayOfCompetitors& cars, const TCompetitorInfo& car)
{
    return IndexIn(cars, car);
}

CarLapScans* LapScansOf(const RaceModel& model, const TCompetitorInfo& car)
{
    // Every message asks for the scans of its car a few times: the car's own scans, already there,
    // are found without more.
    QList<CarLapScans>& cars = model.LapScans.Cars;
    const qsizetype index = CompetitorIndex(model, car);
    if (!model.RestoreInProgress && index >= 0 && index < cars.size()) {
        CarLapScans& scans = cars.data()[index];
        if (scans.Number.constData() == car.Number.constData() && scans.Number.size() == car.Number.size())
            return &scans;
    }
    return FirstLapScansOf(model, car);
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
