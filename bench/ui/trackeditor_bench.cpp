/*
 * Builds one fixed track in a race model, hands it with a lock to a single editor page, and times
 * repeated fills of that page, so the set-up stays outside the timed loop.
 */
#include <benchmark/benchmark.h>

#include "app/setup/trackeditorpage.h"
#include "model/racemodel.h"

#include <mutex>

namespace {

// The Track Editor tab's full fill (boxes, timelines grid, sections grid) of a track with 40
// sections and 30 timing lines.
void BM_TrackEditorFill(benchmark::State& state)
{
    RaceModel model;
    TTrackData& track = model.TrackModel;
    track.TrackLength = 2.5;
    for (int i = 0; i < 30; ++i) {
        TTimeLine line;
        line.Name = QStringLiteral("T%1").arg(i);
        line.TrackLine = line.Name;
        line.Distance = i * 130.0;
        track.TimeLines.append(line);
    }
    for (int i = 0; i < 40; ++i) {
        TSectionData section;
        section.Name = QStringLiteral("S%1").arg(i + 1, 2, 10, QLatin1Char('0'));
        // The modulo wraps past the last timing line: section index 29 runs from T29 to T0, and
        // indexes 30 to 39 start again from T0 to T9.
        section.StartLine = track.TimeLines.at(i % 30).Name;
        section.EndLine = track.TimeLines.at((i + 1) % 30).Name;
        section.Length = 2.5 / 40;
        section.Kind = QStringLiteral("S");
        track.Sections.append(section);
    }
    std::mutex lock;
    TrackEditorServices services;
    services.model = &model;
    services.inputLock = &lock;
    TrackEditorPage page(services);
    for (auto _ : state)
        page.Fill(true);
}

} // namespace

BENCHMARK(BM_TrackEditorFill)->Unit(benchmark::kMicrosecond);
