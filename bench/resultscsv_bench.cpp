/*
 * Times WriteResultsCsv writing one large synthetic field to a CSV file in a temporary folder. The
 * model is built on first use and kept for the rest of the process, so repeated calls of the
 * benchmark function share it and its construction stays out of the timed loop. Each iteration
 * writes to the same path, and the folder is removed when the function returns.
 */
#include <benchmark/benchmark.h>

#include "grids/core/resultscsv.h"
#include "model/racemodel.h"

#include <QTemporaryDir>

namespace {

// 100 cars x 1000 laps on a track of 30 sections. The laps share ten section lists (the export
// only reads them), so the field costs little memory while every line is formatted in full.
RaceModel& CsvField()
{
    static RaceModel* model = [] {
        auto* m = new RaceModel;
        m->CurrentSession.TimeDivisor = 1;
        m->CurrentSession.TimeDigits = 3;
        m->CurrentSession.TrackLength = 2.5;
        m->LiveSectionDigits = 3;
        for (int s = 0; s < 30; ++s) {
            TSectionData section;
            section.Name = QStringLiteral("S%1").arg(s + 1);
            section.Kind = QStringLiteral("S");
            m->TrackModel.Sections.append(section);
        }
        QList<QList<TSectionTimes>> lists;
        for (int variant = 0; variant < 10; ++variant) {
            QList<TSectionTimes> sections;
            for (int s = 0; s < 30; ++s) {
                TSectionTimes time;
                time.SectionTime = 2800 + 37 * s + 113 * variant;
                sections.append(time);
            }
            lists.append(sections);
        }
        for (int c = 0; c < 100; ++c) {
            TCompetitorInfo car;
            car.Number = QString::number(c + 1);
            car.LastName = QStringLiteral("Driver %1").arg(c + 1);
            car.LapTimes.resize(1002); // 1000 finished laps and the lap in progress
            // Index 0 keeps its default record, so a lap's number is also its index, and 1001 is
            // the last valid one.
            for (int lap = 1; lap <= 1001; ++lap) {
                TLapTimes& record = car.LapTimes[lap];
                record.Lap = lap;
                // The remainder keeps lap times within 90000 to 94999 and identical on every run:
                // car 0 on lap 1 gives 7919 % 5000 = 2919, so 92919.
                record.LapTime = 90000 + (lap * 7919 + c * 104729) % 5000;
                record.Sections = lists[(lap + c) % 10];
            }
            m->CompetitorList.append(car);
        }
        return m;
    }();
    return *model;
}

void BM_SaveResultsCsv(benchmark::State& state)
{
    RaceModel& model = CsvField();
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("field.csv"));
    for (auto _ : state) {
        if (!WriteResultsCsv(model, file, false))
            state.SkipWithError("CSV not written");
    }
}
BENCHMARK(BM_SaveResultsCsv)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace
