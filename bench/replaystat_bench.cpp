#include <benchmark/benchmark.h>

#include "generatedrace.h"
#include "replaystat/replaystatrun.h"

#include <string>

namespace {

void Replay(benchmark::State& state, const std::string& feed, const ReplayOptions& options)
{
    ReplayRun run;
    for (auto _ : state)
        run = ReplayFeedText(feed, options);
    state.SetItemsProcessed(int64_t(state.iterations() * run.counts.lines));
    state.counters["lines"] = double(run.counts.lines);
    state.counters["skipped"] = double(run.counts.skipped);
    state.counters["failed"] = double(run.counts.failed);
}

} // namespace

// The whole 24-hour race (1.9 M lines) decoded from memory through the decoder, the lap engine and
// a session database in WAL, one transaction per 4 MB drain; `logging:1` with DatabaseLogging on,
// `logging:0` with it off (the rows of the log tables are not written).
static void BM_ReplayDayLongRace(benchmark::State& state)
{
    ReplayOptions options;
    options.databaseLogging = state.range(0) != 0;
    Replay(state, GeneratedRace(24), options);
}
BENCHMARK(BM_ReplayDayLongRace)
    ->ArgName("logging")
    ->Arg(1)
    ->Arg(0)
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

// One hour of the same race with rows, by the size of a drain (one transaction each): 16 KB is
// about 350 lines, 4 MB about 95,000.
static void BM_ReplayHourByDrainSize(benchmark::State& state)
{
    ReplayOptions options;
    options.drainBytes = size_t(state.range(0)) * 1024;
    Replay(state, GeneratedRace(1), options);
}
BENCHMARK(BM_ReplayHourByDrainSize)
    ->ArgName("KB")
    ->Arg(16)
    ->Arg(256)
    ->Arg(4096)
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();
