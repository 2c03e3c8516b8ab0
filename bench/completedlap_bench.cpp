#include <benchmark/benchmark.h>

#include "feed/feedresult.h"
#include "support/completedlapline.h"
#include "support/feedsession.h"

#include <memory>
#include <stdexcept>
#include <string>

namespace {

constexpr int CompletedLapCars = 60;
constexpr int64_t LapTime = 90000;

// A race of 60 cars on a track of six sections and eight timing lines, car 5 the team car; the
// decoder writes no rows, so what is measured is the race model's work.
std::unique_ptr<FeedSession> CompletedLapRace()
{
    auto feed = std::make_unique<FeedSession>(false);
    RaceModel& model = feed->Model;
    model.CurrentSession.SessionCode = QStringLiteral("R24");
    model.CurrentSession.RunType = QStringLiteral("R");
    model.CurrentSession.TrackLength = 2.4;
    model.TrackModel.SectionCount = 6;
    for (int s = 0; s < 6; ++s) {
        TSectionData section;
        section.Name = QStringLiteral("S%1").arg(s + 1);
        model.TrackModel.Sections.append(section);
    }
    for (int k = 0; k < 8; ++k) {
        TTimeLine line;
        line.Name = k == 0 ? QStringLiteral("SF") : QStringLiteral("T%1").arg(k);
        model.TrackModel.TimeLines.append(line);
    }
    model.TeamCars = QStringLiteral("5");
    PointViews(model);
    return feed;
}

// Car `car` completing lap `lap`: the cars run in number order a quarter second apart.
std::string Line(int car, int lap)
{
    const int64_t elapsed = lap * LapTime + car * 250;
    return CompletedLapLine(std::to_string(car), lap)
        .Set(4, FeedHex(car + 1))
        .SetHex(8, elapsed)
        .SetHex(9, LapTime + (lap * 7 + car) % 900)
        .SetHex(11, LapTime)
        .SetHex(15, 250)
        .SetHex(13, car * 250)
        .Text();
}

void FeedLap(FeedSession& feed, int lap)
{
    for (int car = 0; car < CompletedLapCars; ++car)
        if (feed.Feed(Line(car, lap)) < FeedResult::LapCompletedBase)
            throw std::runtime_error("a completed lap was not applied");
}

} // namespace

// One completed lap of every car of a 60-car race that has run `state.range(0)` laps; the time
// per message should not grow with the laps behind the cars.
static void BM_CompletedLapAtLap(benchmark::State& state)
{
    const int start = static_cast<int>(state.range(0));
    std::unique_ptr<FeedSession> feed = CompletedLapRace();
    for (int lap = 1; lap <= start; ++lap)
        FeedLap(*feed, lap);
    int lap = start;
    for (auto _ : state)
        FeedLap(*feed, ++lap);
    state.SetItemsProcessed(state.iterations() * CompletedLapCars);
}
BENCHMARK(BM_CompletedLapAtLap)->Arg(10)->Arg(900)->Iterations(20)->Unit(benchmark::kMillisecond);
