#include <benchmark/benchmark.h>

#include "dayracerows.h"
#include "model/racemodel.h"
#include "sessiondb/sessiondatabase.h"
#include "sessiondb/sessionrestore.h"
#include "sessiondb/sqlite.h"
#include "support/sessiondbsupport.h"

#include <QTemporaryDir>

// Restoring a 24-hour race from its session database: 60 cars of 700 laps (42,000 lap rows),
// 20 sectors a lap (840,000 section rows) and 24 timing lines a lap (1,008,000 crossing rows).

namespace {

constexpr int kRestoreCars = 60;
constexpr int kLaps = 700;
constexpr int kSections = 20;
constexpr int kRestoreLines = 24;
constexpr int kLapTime = 96000;

void SetBenchTrack(RaceModel& model)
{
    model.TrackModel.Sections.clear();
    model.TrackModel.TimeLines.clear();
    for (int l = 0; l < kRestoreLines; ++l) {
        TTimeLine line;
        line.Name = l == 0 ? QStringLiteral("SF") : QStringLiteral("L%1").arg(l);
        model.TrackModel.TimeLines << line;
    }
    for (int s = 0; s < kSections; ++s) {
        TSectionData section;
        section.Name = QStringLiteral("S%1").arg(s + 1);
        section.Kind = QStringLiteral("S");
        model.TrackModel.Sections << section;
    }
    model.CurrentSession.TimeDivisor = 1;
}

struct RestoreRaceDatabase
{
    QTemporaryDir dir;
    SessionDatabase db;

    RestoreRaceDatabase()
    {
        OpenTestSessionDatabase(db, dir.path(), QStringLiteral("24h_race.abs"));
        DayRaceShape shape;
        shape.cars = kRestoreCars;
        shape.laps = kLaps;
        shape.sections = kSections;
        shape.lines = kRestoreLines;
        shape.lapTime = kLapTime;
        WriteDayRaceRows(db.Session, shape);
    }
};

RestoreRaceDatabase& DayDatabase()
{
    static RestoreRaceDatabase race;
    return race;
}

void RestoreDay(benchmark::State& state)
{
    RestoreRaceDatabase& race = DayDatabase();
    for (auto _ : state) {
        RaceModel model;
        model.Database = &race.db;
        SetBenchTrack(model);
        const RestoreResult result = LoadSessionFromDatabase(model, nullptr, false, 0);
        benchmark::DoNotOptimize(result.Restored);
        benchmark::DoNotOptimize(model.CompetitorList.size());
    }
}

// The first restore of a database also builds the indexes that the restore reads by; every later
// restore of it finds them. Registered in this order, so the second run sees the indexes.
void BM_RestoreDayBuildingIndexes(benchmark::State& state)
{
    RestoreDay(state);
}
BENCHMARK(BM_RestoreDayBuildingIndexes)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_RestoreDay(benchmark::State& state)
{
    RestoreDay(state);
}
BENCHMARK(BM_RestoreDay)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
