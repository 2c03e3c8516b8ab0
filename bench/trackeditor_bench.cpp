#include <benchmark/benchmark.h>

#include "app/setup/core/trackeditor.h"
#include "crossinggen/crossingstream.h"
#include "daylongcrossings.h"
#include "model/racemodel.h"

#include <memory>

namespace {

// Regenerate SectionTimes of the track editor at lap 700 of a race of 60 cars: every car's
// sections rebuilt from its stored crossings.
struct RegenerateRace
{
    RegenerateRace()
    {
        stream = std::make_unique<CrossingStream>(DayLongCrossingParams(700));
        stream->Prepare(model);
        CrossingEvent e;
        while (stream->Next(e))
            FeedCrossing(model, *stream, e);
    }

    RaceModel model;
    std::unique_ptr<CrossingStream> stream;
};

void BM_TrackEditorRegenerate(benchmark::State& state)
{
    static RegenerateRace race;
    for (auto _ : state)
        RegenerateSectionTimes(race.model);
}

} // namespace

BENCHMARK(BM_TrackEditorRegenerate)->Unit(benchmark::kMillisecond)->Iterations(3);
