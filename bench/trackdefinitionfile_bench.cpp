/*
 * Builds a track and a map window's settings in memory, then times saving them and loading them
 * back through one TrackDefinitionFile. The model, with an empty map file on disk under its
 * MapFileName in a temporary folder, is prepared once before the timed loop. Each pass then saves
 * the same window and loads into a new one.
 */
#include <benchmark/benchmark.h>

#include "model/racemodel.h"
#include "trackmap/trackdefinitionfile.h"

#include <QFile>
#include <QTemporaryDir>

#include <mutex>

// Writing and reading a track definition of 40 sections, 30 timing lines and 50 custom labels.
// Target: 3 ms for a write and a read.
namespace {

void FillDefinitionTrack(RaceModel& model, MapWindowDefinition& window)
{
    TTrackData& track = model.TrackModel;
    track.TrackName = QStringLiteral("Ring");
    track.Venue = QStringLiteral("R");
    track.TrackLength = 3.4;
    track.CustomDefined = true;
    for (int i = 0; i < 30; ++i) {
        TTimeLine line;
        line.Name = QStringLiteral("L%1").arg(i);
        line.Distance = i * 180.0;
        track.TimeLines.push_back(line);
    }
    for (int i = 0; i < 40; ++i) {
        TSectionData section;
        section.Name = QStringLiteral("S%1").arg(i);
        section.Alias = QStringLiteral("Sector %1").arg(i);
        // The 40 sections share 30 lines, so the index wraps: section 29 runs from L29 to L0, and
        // section 30 starts again at L0.
        section.StartLine = track.TimeLines[i % 30].Name;
        section.EndLine = track.TimeLines[(i + 1) % 30].Name;
        section.EndDistance = (i + 1) * 130.0;
        // EndDistance steps in metres, while Length is converted to miles.
        section.Length = 130.0 / MetresPerMile;
        // Every fifth section from 0 to 35 is "C", which makes 8 of them against 32 "S".
        section.Kind = i % 5 == 0 ? QStringLiteral("C") : QStringLiteral("S");
        section.X = 10 + i;
        section.Y = 20 + i;
        track.Sections.push_back(section);
    }
    track.SectionCount = 40;
    for (int i = 0; i < 50; ++i)
        window.CustomLabels.push_back(TLabelLocations{i, -i, QStringLiteral("Label %1").arg(i),
                                                      MapLabelFont{QStringLiteral("Sans"), 10, 255, 1}});
    window.MapScale = 0.5;
}

} // namespace

static void BM_TrackDefinitionWriteAndRead(benchmark::State& state)
{
    QTemporaryDir dir;
    RaceModel model;
    model.CurrentSession.TimeDivisor = 1;
    model.MapFileName = dir.filePath(QStringLiteral("Ring.csv"));
    QFile map(model.MapFileName);
    if (!map.open(QIODevice::WriteOnly)) {
        state.SkipWithError("no map file");
        return;
    }
    map.close();
    MapWindowDefinition window;
    FillDefinitionTrack(model, window);
    std::mutex lock;
    UserPrompts prompts;
    // The model, lock and prompts are passed by address, so they are declared first and outlive
    // this object.
    const TrackDefinitionFile file({&model, &lock, &prompts, {}});
    for (auto _ : state) {
        if (!file.Save(window)) {
            state.SkipWithError("not saved");
            break;
        }
        // A new definition each pass keeps labels from an earlier load out of this one.
        MapWindowDefinition read;
        file.Load(read, true);
        benchmark::DoNotOptimize(read.CustomLabels.size());
    }
}
BENCHMARK(BM_TrackDefinitionWriteAndRead)->Unit(benchmark::kMillisecond);
