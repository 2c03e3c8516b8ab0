#include <benchmark/benchmark.h>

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
        SqlDatabase& s = db.Session;
        SqlBatch batch(s);
        s.exec("INSERT INTO SessionInfo (SessionCode, EventName, RunType, StartDateTime) "
               "VALUES ('R', '24 hours', 'R', 46000.5)");
        SqlStatement car = s.prepare("INSERT INTO Competitors (SessionCode, Number, FirstName, LastName, "
                                     "StartPosition, Class, ClassNr) VALUES ('R', ?, 'First', ?, ?, ?, -1)");
        SqlStatement result = s.prepare("INSERT INTO Session (SessionCode, Number, Rank, Laps, ElapsedTime, "
                                        "LapTime, FastTime, FastLap) VALUES ('R', ?, ?, ?, ?, ?, ?, 5)");
        SqlStatement lap =
            s.prepare("INSERT INTO SessionLog (SessionCode, Number, Laps, Rank, LapTime, "
                      "ElapsedTime, TOD, LapStatus, TrackStatus) VALUES ('R', ?, ?, ?, ?, ?, ?, 'T', 'G')");
        SqlStatement section = s.prepare("INSERT INTO SectionLog (SessionCode, Number, Lap, Section, SectionTime, "
                                         "ElapsedTime, TOD, TrackStatus) VALUES ('R', ?, ?, ?, ?, ?, ?, 'G')");
        SqlStatement crossing = s.prepare("INSERT INTO LineCrossingLog (SessionCode, Number, Lap, TimeLine, "
                                          "ElapsedTime, TOD, TrackStatus, CrossingStatus) "
                                          "VALUES ('R', ?, ?, ?, ?, ?, 'G', 'T')");
        for (int c = 0; c < kRestoreCars; ++c) {
            const QString number = QString::number(c + 1);
            const int lapTime = kLapTime + c * 50;
            car.bindText(1, number);
            car.bindText(2, QStringLiteral("Driver ") + number);
            car.bindInt64(3, c + 1);
            car.bindText(4, c % 2 ? QStringLiteral("GT") : QStringLiteral("LMP"));
            car.execute();
            result.bindText(1, number);
            result.bindInt64(2, c + 1);
            result.bindInt64(3, kLaps);
            result.bindInt64(4, int64_t(lapTime) * kLaps);
            result.bindInt64(5, lapTime);
            result.bindInt64(6, lapTime - 10);
            result.execute();
            for (int l = 1; l <= kLaps; ++l) {
                const int64_t end = int64_t(lapTime) * l;
                lap.bindText(1, number);
                lap.bindInt64(2, l);
                lap.bindInt64(3, c + 1);
                lap.bindInt64(4, lapTime + (l * 7919) % 400);
                lap.bindInt64(5, end);
                lap.bindInt64(6, end + 43200000);
                lap.execute();
                for (int k = 0; k < kSections; ++k) {
                    const int64_t at = end - lapTime + int64_t(lapTime) * (k + 1) / kSections;
                    section.bindText(1, number);
                    section.bindInt64(2, l);
                    section.bindText(3, QStringLiteral("S%1").arg(k + 1));
                    section.bindInt64(4, lapTime / kSections + (l * k) % 97);
                    section.bindInt64(5, at);
                    section.bindInt64(6, at + 43200000);
                    section.execute();
                }
                for (int t = 0; t < kRestoreLines; ++t) {
                    const int64_t at = end - lapTime + int64_t(lapTime) * t / kRestoreLines;
                    crossing.bindText(1, number);
                    crossing.bindInt64(2, l);
                    crossing.bindText(3, t == 0 ? QStringLiteral("SF") : QStringLiteral("L%1").arg(t));
                    crossing.bindInt64(4, at);
                    crossing.bindInt64(5, at + 43200000);
                    crossing.execute();
                }
            }
        }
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
