#include <benchmark/benchmark.h>

#include "feed/feedbuffer.h"
#include "feed/feedresult.h"
#include "racefeedgen/racefeedgenerator.h"
#include "shared/timetext.h"
#include "support/feedsession.h"

#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace {

// A generated race of 60 cars (25 timing lines, 20 sections) a little longer than a day, so that
// it passes a million line crossings with room to spare, split into lines.
struct CrossingRaceFeed
{
    RaceFeedSettings settings;
    std::string text;
    std::vector<std::string_view> lines; // each with its CR LF
};

const CrossingRaceFeed& MillionCrossingRace()
{
    static const CrossingRaceFeed feed = [] {
        CrossingRaceFeed f;
        f.settings.hours = 26;
        f.text = GenerateRaceFeedText(f.settings);
        size_t at = 0;
        while (at < f.text.size()) {
            size_t end = f.text.find('\n', at);
            end = end == std::string::npos ? f.text.size() : end + 1;
            f.lines.push_back(std::string_view(f.text).substr(at, end - at));
            at = end;
        }
        return f;
    }();
    return feed;
}

bool IsCrossing(std::string_view line)
{
    return line.size() > 2 && line[1] == 'L';
}

// A decoder that has taken the race's lines up to its `crossings`-th line crossing: every message
// type goes through the real decoders, without rows (database logging off), so what is measured
// is the race model's work. Kept for the whole run, as reaching a million crossings takes long.
struct DecodedRace
{
    std::unique_ptr<FeedSession> feed = std::make_unique<FeedSession>(false);
    FeedBuffer buffer;
    size_t next = 0;       // index of the next line of the race
    int64_t crossings = 0; // line crossings decoded so far

    explicit DecodedRace(int64_t upTo)
    {
        feed->Model.DatabaseLoggingEnabled = false;
        PointViews(feed->Model);
        const CrossingRaceFeed& race = MillionCrossingRace();
        // The local clock at the green flag: the heartbeats are not refused as dated ahead of it.
        feed->Now = UnixSecondsToDateTime(static_cast<int32_t>(race.settings.startUnixSeconds));
        while (crossings < upTo && next < race.lines.size())
            Decode(race.lines[next++]);
    }

    int32_t Decode(std::string_view line)
    {
        crossings += IsCrossing(line);
        buffer.Append(line);
        return feed->Rig.ProcessMessage(buffer);
    }
};

DecodedRace& RaceAt(int64_t crossings)
{
    static std::map<int64_t, std::unique_ptr<DecodedRace>> races;
    std::unique_ptr<DecodedRace>& race = races[crossings];
    if (!race)
        race = std::make_unique<DecodedRace>(crossings);
    return *race;
}

} // namespace

// Line crossings of the race decoded from crossing `state.range(0)` on, 1 000 crossings per
// iteration; only the $L messages are timed (the other messages in between are decoded untimed).
// The time per crossing should not grow with the crossings behind the session.
static void BM_LineCrossingAtCrossing(benchmark::State& state)
{
    DecodedRace& race = RaceAt(state.range(0));
    const CrossingRaceFeed& feed = MillionCrossingRace();
    int64_t timed = 0;
    for (auto _ : state) {
        std::chrono::nanoseconds spent{0};
        int batch = 0;
        while (batch < 1000 && race.next < feed.lines.size()) {
            const std::string_view line = feed.lines[race.next++];
            if (!IsCrossing(line)) {
                race.Decode(line);
                continue;
            }
            const auto start = std::chrono::steady_clock::now();
            const int32_t result = race.Decode(line);
            spent += std::chrono::steady_clock::now() - start;
            benchmark::DoNotOptimize(result);
            ++batch;
        }
        if (batch == 0) {
            state.SkipWithError("the race has no more line crossings");
            break;
        }
        timed += batch;
        state.SetIterationTime(std::chrono::duration<double>(spent).count());
    }
    state.SetItemsProcessed(timed);

    const LineCrossingHistory& history = race.feed->Model.CrossingHistory;
    const double entries = double(history.Count());
    state.counters["history_entries"] = entries;
    state.counters["bytes_per_entry"] = entries > 0 ? double(history.EntryBytes()) / entries : 0.0;
    state.counters["entry_size"] = double(sizeof(TCrossingEntry));
}
BENCHMARK(BM_LineCrossingAtCrossing)
    ->Arg(1000)
    ->Arg(1000000)
    ->Iterations(20)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
