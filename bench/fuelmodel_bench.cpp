#include <benchmark/benchmark.h>

#include "model/fueleconomyfile.h"
#include "model/fuelmodel.h"
#include "model/racemodel.h"
#include "shared/apppaths.h"

#include <QFile>
#include <QTemporaryDir>

#include <memory>

// The fuel model of the pit windows on 100 cars of 900 laps each (every tenth lap yellow), the
// fuel-economy file in the data folder holding the defaults and a section for every car.
namespace {

struct FuelField
{
    QTemporaryDir folder;
    QString savedDataFolder = DataFolder;
    RaceModel model;

    FuelField()
    {
        DataFolder = folder.path() + QLatin1Char('/');
        QByteArray ini = "[FuelEconomy]\nGreen=3.25\nYellow=7\nPaceLaps=2\n";
        for (int car = 1; car <= 100; ++car)
            ini += "[Car_" + QByteArray::number(car) + "]\nGreen=3.1\nYellow=6.8\nCapacity=18\n";
        QFile file(DataFolder + QStringLiteral("FuelEconomy.ini"));
        if (file.open(QIODevice::WriteOnly))
            file.write(ini);
        model.CurrentSession.TrackLength = 2.5;
        model.CurrentSession.TotalLaps = 1000;
        model.CurrentSession.PaceLaps = 2;
        for (int number = 1; number <= 100; ++number) {
            TCompetitorInfo car;
            car.Number = QString::number(number);
            for (int lap = 0; lap <= 900; ++lap) {
                TLapTimes record;
                record.TrackStatus = lap % 10 == 5 ? QStringLiteral("Y") : QStringLiteral("G");
                car.LapTimes.append(record);
            }
            car.Laps = 900;
            model.CompetitorList.append(car);
        }
    }
    ~FuelField() { DataFolder = savedDataFolder; }
};

} // namespace

// Every car through the fuel model and stored back, as one refresh of the pit windows that finds
// them all without an economy (the file read once for the refresh): argument 0, no car has stopped and its last lap has
// no fuel value (all 900 laps computed again); 1, the values already there (computed again, none
// written anew).
static void BM_FuelModelHundredCars(benchmark::State& state)
{
    FuelField field;
    RaceModel& model = field.model;
    const bool computed = state.range(0) != 0;
    if (computed)
        for (TCompetitorInfo& car : model.CompetitorList)
            car = GetFuelEconomy(model, car);
    for (auto _ : state) {
        state.PauseTiming();
        if (!computed)
            for (TCompetitorInfo& car : model.CompetitorList)
                car.LapTimes[car.Laps].FuelUsed = 0;
        state.ResumeTiming();
        std::optional<FuelEconomyFile> file; // read once per refresh, as the pit windows do
        for (TCompetitorInfo& car : model.CompetitorList)
            ApplyFuelEconomy(model, car, file);
    }
    state.counters["stops"] = double(model.CompetitorList.at(0).PlannedPitLaps.size());
}
BENCHMARK(BM_FuelModelHundredCars)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
