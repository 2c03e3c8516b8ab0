#include <benchmark/benchmark.h>

#include "model/competitorregistry.h"
#include "model/orderings.h"
#include "model/racemodel.h"
#include "reports/pitfuel/core/pitstoptable.h"
#include "reports/pitfuel/core/pitwindowcommands.h"
#include "reports/pitfuel/core/pitwindowrows.h"
#include "support/sessiondbsupport.h"

#include <memory>
#include <mutex>

// The pit windows and the pit-stop analysis on a 900-lap race on a 2.5-mile track: every car
// has run 900 green laps of 60 s (every tenth lap yellow) with 35 stops, one every 25 laps, each
// with an in-lap, a pit-lane time and an out-lap, and 18.5 gallons at 3.25 / 7 miles per gallon.
namespace {

constexpr int kLaps = 900;
constexpr int kStops = 35;
constexpr int kStopEvery = 25;
constexpr int64_t kLapTime = 60000;

void FillField(RaceModel& m, int cars)
{
    TSessionInfo& s = m.CurrentSession;
    s.RunType = QStringLiteral("R");
    s.TrackLength = 2.5;
    s.TotalLaps = kLaps + 20;
    s.PaceLaps = 2;
    s.TimeDivisor = 1;
    s.TimeDigits = 3;
    s.TrackStatus = QStringLiteral("G");
    m.DefaultFuelCapacity = 18.5;
    m.TrackModel.SFLine = QStringLiteral("SF");
    m.TrackModel.PitSFLine = QStringLiteral("PSF");
    m.TrackModel.PitInSection = 2;
    m.TrackModel.PitOutSection = 0;
    m.PitInLineIndex = 3;
    m.PitOutLineIndex = 1;
    for (int n = 1; n <= cars; ++n) {
        const int index = FindCompetitor(m, QString::number(n), true);
        TCompetitorInfo& car = m.CompetitorList[index];
        car.Status = QStringLiteral("Active");
        car.Position = n;
        car.Laps = kLaps;
        car.LapsToGo = s.TotalLaps - kLaps;
        car.CurrentLapIndex = kLaps + 1;
        car.FirstName = QStringLiteral("A");
        car.LastName = QStringLiteral("Driver") + car.Number;
        car.GreenEconomy = 3.25;
        car.YellowEconomy = 7;
        car.FuelCapacity = 18.5;
        car.ElapsedTime = kLaps * kLapTime;
        car.LapTimes.resize(kLaps + 2);
        for (int lap = 0; lap < car.LapTimes.size(); ++lap) {
            TLapTimes& l = car.LapTimes[lap];
            l.Lap = lap;
            l.LapTime = kLapTime + n;
            l.ElapsedTime = lap * (kLapTime + n);
            l.Status = QStringLiteral("T");
            l.TrackStatus = lap % 10 == 5 ? QStringLiteral("Y") : QStringLiteral("G");
            l.Sections.resize(3);
        }
        for (int k = 1; k <= kStops; ++k) {
            const int lap = k * kStopEvery;
            TSectionTimes stop;
            stop.Lap = lap;
            stop.SectionTime = 30000 + k;
            stop.EntryTime = int32_t(car.LapTimes.at(lap).ElapsedTime);
            stop.TrackStatus = car.LapTimes.at(lap).TrackStatus;
            car.PitLaneTimes.append(stop);
            car.LapTimes[lap].Sections[2].SectionTime = 40000;
            car.LapTimes[lap].Sections[0].SectionTime = 50000;
            car.LapTimes[lap + 1].Sections[0].SectionTime = 50000;
            car.LastPitLap = lap;
        }
        car.PitStops = int32_t(car.PitLaneTimes.size());
        SetOrderingEntry(m.MainOrder, n, index);
    }
}

} // namespace

// One refresh of the pit windows' grid and chart bars with 60 shown cars of 35 stops each.
static void BM_PitWindowsRefresh(benchmark::State& state)
{
    RaceModel model;
    FillField(model, 60);
    model.setViewSource(ViewSource::Live);
    PointViews(model);
    PitWindowGrid grid;
    PitWindowOptions options;
    const PitWindowSettings settings;
    int bars = 0;
    for (auto _ : state)
        bars = int(grid.Refresh(model, options, settings).Bars.size());
    state.counters["bars"] = bars;
    state.counters["columns"] = grid.ColumnCount();
}
BENCHMARK(BM_PitWindowsRefresh)->Unit(benchmark::kMillisecond);

// The fuel of every car recomputed by the pit windows' commands, 100 cars of 900 laps:
// argument 0 "Recalculate Current Stint" with no stop (every lap by the stint rule), 1 "Set
// Minimum Pit Stop Time" (silent) with a minimum above every stop, so each car's laps are
// recomputed from its first stop by the previous-lap rule.
static void BM_PitFuelRecompute(benchmark::State& state)
{
    RaceModel model;
    FillField(model, 100);
    std::mutex lock;
    PitWindowCommands commands(model, lock);
    const bool minimumTime = state.range(0) != 0;
    if (minimumTime) {
        model.MinimumPitStopTime = 60000;
    } else {
        for (TCompetitorInfo& car : model.CompetitorList) {
            car.PitLaneTimes.clear();
            car.LastPitLap = 0;
        }
    }
    for (auto _ : state) {
        if (minimumTime)
            commands.SetMinimumPitStopTime(false);
        else
            commands.RecalculateCurrentStint();
    }
    state.counters["fuel"] = model.CompetitorList.at(0).LapTimes.at(kLaps).FuelUsed;
}
BENCHMARK(BM_PitFuelRecompute)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// One rebuild of the pit-stop analysis table with its totals: 100 cars of 35 stops.
static void BM_PitStopTableRebuild(benchmark::State& state)
{
    TestDatabaseModel fixture;
    if (!fixture.OpenModelDatabase(QStringLiteral("pitstops.abs"))) {
        state.SkipWithError("no session database");
        return;
    }
    FillField(fixture.model, 100);
    std::mutex lock;
    PitStopTable table(fixture.model, fixture.db, lock, 1);
    const PitStopTableOptions options;
    for (auto _ : state)
        table.Rebuild(options);
    state.counters["rows"] = double(table.Table() ? table.Table()->rowCount() : 0);
    table.Drop();
}
BENCHMARK(BM_PitStopTableRebuild)->Unit(benchmark::kMillisecond);
