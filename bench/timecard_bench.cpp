#include <benchmark/benchmark.h>

#include "feed/feedinput.h"
#include "generatedrace.h"
#include "model/racemodel.h"
#include "replaystat/feedreplayer.h"
#include "reports/timecards/core/timecardtable.h"
#include "sessiondb/sessiondatabase.h"

#include <algorithm>
#include <memory>

namespace {

// The 24-hour race (60 cars, about 700 laps a car, 20 sections) decoded into a model and a
// session database once.
FeedReplayer& DayLongRace()
{
    static FeedReplayer* replayer = [] {
        auto* r = new FeedReplayer(ReplayOptions());
        r->Feed(GeneratedRace(24));
        r->Finish();
        return r;
    }();
    return *replayer;
}

FeedInput& Input()
{
    static FeedInput input;
    return input;
}

// The car with the most laps.
QString BusiestCar(const RaceModel& model)
{
    qsizetype most = -1;
    QString number;
    for (const TCompetitorInfo& car : model.CompetitorList)
        if (car.LapTimes.size() > most) {
            most = car.LapTimes.size();
            number = car.Number;
        }
    return number;
}

} // namespace

// An all-cars card made and filled from nothing: the table made with its indexes, every lap of
// every car written.
static void BM_TimeCardFirstAllCarsBuild(benchmark::State& state)
{
    FeedReplayer& race = DayLongRace();
    TimeCardTable card(race.Model(), race.Database(), Input(), 1);
    int64_t rows = 0;
    for (auto _ : state) {
        card.Rebuild();
        rows = card.Table()->rowCount();
    }
    state.counters["rows"] = double(rows);
    card.DropTable();
}
BENCHMARK(BM_TimeCardFirstAllCarsBuild)->Unit(benchmark::kMillisecond)->Iterations(5);

// The live refresh of an all-cars card when no car completed a lap since the last one.
static void BM_TimeCardAllCarsNothingNew(benchmark::State& state)
{
    FeedReplayer& race = DayLongRace();
    TimeCardTable card(race.Model(), race.Database(), Input(), 2);
    card.RefreshTimeCard(QString());
    for (auto _ : state)
        card.RefreshTimeCard(QString());
    state.counters["rows"] = double(card.Table()->rowCount());
    card.DropTable();
}
BENCHMARK(BM_TimeCardAllCarsNothingNew)->Unit(benchmark::kMillisecond);

// The live refresh of a one-car card of about 700 laps after the car completed one more lap.
static void BM_TimeCardOneNewLap(benchmark::State& state)
{
    FeedReplayer& race = DayLongRace();
    RaceModel& model = race.Model();
    const QString number = BusiestCar(model);
    TCompetitorInfo* car = nullptr;
    for (TCompetitorInfo& c : model.CompetitorList)
        if (c.Number == number)
            car = &c;
    TimeCardTable card(model, race.Database(), Input(), 3);
    card.RefreshTimeCard(number);
    const qsizetype lapsBefore = car->LapTimes.size();
    // The last completed lap, copied forward one lap at a time.
    qsizetype last = lapsBefore - 1;
    while (last > 0 && car->LapTimes[last].Lap <= 0)
        --last;
    TLapTimes lap = car->LapTimes[last];
    for (auto _ : state) {
        state.PauseTiming();
        lap.Lap += 1;
        lap.ElapsedTime += std::max<int64_t>(1, lap.LapTime);
        car->LapTimes.append(lap);
        state.ResumeTiming();
        card.RefreshTimeCard(number);
    }
    state.counters["laps"] = double(lapsBefore);
    car->LapTimes.resize(lapsBefore);
    card.DropTable();
}
BENCHMARK(BM_TimeCardOneNewLap)->Unit(benchmark::kMicrosecond);
