#include <benchmark/benchmark.h>

#include "model/racemodel.h"
#include "reports/timecards/core/driverperformance.h"
#include "sessiondb/sessiondatabase.h"
#include "sessiondb/stintrows.h"
#include "support/modelbuilder.h"
#include "support/sessiondbsupport.h"

#include <QStringList>

// The driver-performance report of a long race: 60 cars of 800 laps driven by four drivers each
// (a driver change at each of the seven pit stops), the cars' stints in the session database.

namespace {

struct DriverRace
{
    TestDatabaseModel fixture;
    QStringList cars;

    DriverRace()
    {
        ModelBuildParams params = DayLongRaceParams(1);
        params.laps = 800;
        params.driversPerCar = 4;
        params.pitStops = 7;
        BuildRaceModel(fixture.model, params);
        PointViews(fixture.model);
        fixture.OpenModelDatabase(QStringLiteral("drivers.abs"));
        SyncStintsTable(fixture.model, true);
        for (const TCompetitorInfo& car : fixture.model.CompetitorList)
            cars.append(car.Number);
    }
};

DriverRace& Race()
{
    static DriverRace* race = new DriverRace;
    return *race;
}

} // namespace

// One refresh of every listed car's drivers (what a lap dispatcher's call runs): the driver and car
// pairs read from the Stints rows, each driver's laps, green laps, fastest lap and the means of
// the best 3 and best 10 laps computed, and the row found and written.
static void BM_DriverPerformanceRefresh(benchmark::State& state)
{
    DriverRace& race = Race();
    DriverPerformanceTable table(race.fixture.model, race.fixture.db);
    DriverPerformanceOptions options;
    options.ShowAll = true;
    int rows = table.Refresh(race.cars, options);
    for (auto _ : state)
        rows = table.Refresh(race.cars, options);
    state.counters["rows"] = double(rows);
    table.Drop();
}
BENCHMARK(BM_DriverPerformanceRefresh)->Unit(benchmark::kMillisecond);
