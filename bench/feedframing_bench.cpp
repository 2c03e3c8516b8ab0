#include <benchmark/benchmark.h>

#include "feed/feedbuffer.h"
#include "feed/feedfields.h"
#include "feed/tallyrig.h"
#include "model/racemodel.h"
#include "support/feedtext.h"

#include <cstdio>
#include <string>

// Framing and splitting of feed lines: the decoder's per-line cost before any message is applied.

namespace {

// A buffer of about `bytes` bytes of feed lines of the common types, in the mix of a race.
std::string RaceFeed(size_t bytes)
{
    std::string feed;
    feed.reserve(bytes + 256);
    char line[256];
    unsigned elapsed = 0x1000;
    for (unsigned i = 0; feed.size() < bytes; ++i) {
        const unsigned car = 1 + i % 60;
        elapsed += 0x35;
        switch (i % 8) {
        case 0:
            std::snprintf(line, sizeof line, "$C|%u|R24|%X|%X|%X|%X|T|G|%X|%X|0|\"Driver %u\"|T", 1 + i % 40, car,
                          100 + i % 50, elapsed, 0x15F90, 0x15A00, elapsed, 3, car);
            break;
        case 1:
        case 2:
        case 3:
            std::snprintf(line, sizeof line, "$L|%u|R24|SF|%X|%X|G|A|%X", car, elapsed, elapsed + 0x100000, 1 + i % 60);
            break;
        case 4:
        case 5:
            std::snprintf(line, sizeof line, "$S|%u|R24|S%u|%X|%X|%X|G|T", car, 1 + i % 9, 0x7A12, elapsed,
                          100 + i % 50);
            break;
        case 6:
            std::snprintf(line, sizeof line, "$P|%u|%X|4.56|-86.12|211.4|%u|0|S", car, elapsed, i % 9);
            break;
        default:
            std::snprintf(line, sizeof line, "$H|R24|%X|%X|G|%X|0:45:12|12", elapsed, elapsed + 0x100000,
                          200 - i % 200);
            break;
        }
        feed += FeedLine(line);
    }
    return feed;
}

// The whole buffer is in memory and is drained to its end.
void BM_FrameAndSplitFeedBuffer(benchmark::State& state)
{
    const std::string feed = RaceFeed(static_cast<size_t>(state.range(0)) << 20);
    FeedFields fields;
    size_t messages = 0;
    for (auto _ : state) {
        state.PauseTiming();
        FeedBuffer buffer(feed);
        state.ResumeTiming();
        for (std::string_view m = GetNextMessage(buffer); !m.empty(); m = GetNextMessage(buffer)) {
            fields.Split(m);
            benchmark::DoNotOptimize(fields[3]);
            ++messages;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(feed.size()));
    state.counters["messages"] = static_cast<double>(messages) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_FrameAndSplitFeedBuffer)->Arg(50)->Arg(100)->Unit(benchmark::kMillisecond);

// The feed arrives in 4 KB pieces while the decoder drains it, as from the input thread.
void BM_FrameAndSplitWhileAppending(benchmark::State& state)
{
    const std::string feed = RaceFeed(static_cast<size_t>(state.range(0)) << 20);
    const std::string_view all(feed);
    FeedFields fields;
    for (auto _ : state) {
        FeedBuffer buffer;
        for (size_t at = 0; at < all.size(); at += 4096) {
            buffer.Append(all.substr(at, 4096));
            for (std::string_view m = GetNextMessage(buffer); !m.empty(); m = GetNextMessage(buffer)) {
                fields.Split(m);
                benchmark::DoNotOptimize(fields[3]);
            }
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(feed.size()));
}
BENCHMARK(BM_FrameAndSplitWhileAppending)->Arg(50)->Arg(100)->Unit(benchmark::kMillisecond);

} // namespace

namespace {

// The whole dispatch path (framing, splitting, session filter, switches) with the stand-in
// decoders that the types have before their decoders are built.
void BM_ProcessMessageDispatch(benchmark::State& state)
{
    const std::string feed = RaceFeed(static_cast<size_t>(state.range(0)) << 20);
    RaceModel model;
    model.SessionFilter = QStringLiteral("R*");
    model.CurrentSession.TrackName = QStringLiteral("Speedway");
    TTallyrig rig(model);
    for (auto _ : state) {
        state.PauseTiming();
        FeedBuffer buffer(feed);
        state.ResumeTiming();
        while (!buffer.IsEmpty())
            benchmark::DoNotOptimize(rig.ProcessMessage(buffer));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(feed.size()));
}
BENCHMARK(BM_ProcessMessageDispatch)->Arg(50)->Unit(benchmark::kMillisecond);

} // namespace
