#include <benchmark/benchmark.h>

#include "app/core/announcementboard.h"
#include "app/core/displayloop.h"
#include "app/core/refreshdispatchers.h"
#include "app/core/windowregistry.h"
#include "support/modelbuilder.h"

#include <algorithm>
#include <chrono>
#include <malloc.h>
#include <vector>

namespace {

// 100 cars at lap 1000 on a track of 30 sections, the team car set and a session filter, as the
// display tick sees a long race.
RaceModel& DisplayLongRace()
{
    static RaceModel* model = [] {
        auto* m = new RaceModel;
        ModelBuildParams params;
        params.cars = 100;
        params.laps = 1000;
        params.sections = 30;
        params.lines = 32;
        params.classes = 4;
        params.seed = 40;
        BuildRaceModel(*m, params);
        m->TeamCars = QStringLiteral("7,12");
        m->SessionFilter = QStringLiteral("R*");
        m->TowFilter = true;
        for (TCompetitorInfo& car : m->CompetitorList) {
            car.Telemetry.LastLine = QStringLiteral("L3");
            car.TrackStatus = QStringLiteral("G");
        }
        m->TrackOrder = m->MainOrder;
        return m;
    }();
    return *model;
}

size_t HeapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

// Runs `tick` per iteration, timing each; reports the median, the 99th percentile and the heap
// growth per tick over the run.
template <class Tick> void TimeTicks(benchmark::State& state, Tick tick)
{
    std::vector<double> micros;
    // Sized for the run, so the record of the times adds nothing to the heap while it is measured.
    micros.reserve(size_t(state.max_iterations));
    tick(); // the first tick sizes what later ticks reuse
    const size_t heapBefore = HeapInUse();
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        tick();
        micros.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
    }
    const double growth = (double(HeapInUse()) - double(heapBefore)) / double(std::max<size_t>(1, micros.size()));
    std::sort(micros.begin(), micros.end());
    state.counters["median_us"] = micros[micros.size() / 2];
    state.counters["p99_us"] = micros[std::min(micros.size() - 1, micros.size() * 99 / 100)];
    state.counters["heap_growth_bytes_per_tick"] = growth;
}

} // namespace

// One display tick: the Replay menu caption, the views pointed at the live data, the caption
// composed, the status refresh (announcement tint) and the time cards with a car pending. The grids'
// own steps are filled by their windows and are not part of this figure.
static void BM_DisplayTick100Cars1000Laps(benchmark::State& state)
{
    RaceModel& model = DisplayLongRace();
    WindowRegistry windows;
    DisplayLoop loop(model, windows);
    AnnouncementBoard board(model);
    board.AddAnnouncement(QStringLiteral("Green flag"));
    QString caption;
    QString replayCaption = QStringLiteral("Replay");
    loop.hooks.captionState = [&] {
        MainCaptionState s;
        s.ApplicationTitle = QStringLiteral("Corvalo");
        s.ProgramVersion = QStringLiteral("0.1.0.0");
        s.Venue = model.TrackModel.Venue;
        s.RunName = model.CurrentSession.RunName;
        s.SessionCode = model.CurrentSession.SessionCode;
        s.Metric = model.CurrentSession.Metric;
        s.SessionFilter = model.SessionFilter;
        s.TowFilter = model.TowFilter;
        s.TowThreshold = model.TowThreshold;
        s.TimeDivisor = model.CurrentSession.TimeDivisor;
        s.Input = MainCaptionState::Connection{true, QStringLiteral("127.0.0.1")};
        return s;
    };
    loop.hooks.setCaption = [&](const QString& text) { caption = text; };
    loop.hooks.replayFile = [] { return DisplayLoop::Hooks::ReplayFile{true, 512000, 10240000, true}; };
    loop.hooks.replayMenuCaption = [&] { return replayCaption; };
    loop.hooks.setReplayMenuCaption = [&](const QString& text) { replayCaption = text; };
    loop.hooks.statusRefreshed = [&] { board.FadeIfDue(); };
    TimeTicks(state, [&] {
        loop.DisplayTick();
        benchmark::DoNotOptimize(caption.constData());
    });
}
BENCHMARK(BM_DisplayTick100Cars1000Laps)->Unit(benchmark::kMicrosecond);

// One status tick: the team car's copy taken again.
static void BM_StatusTick100Cars1000Laps(benchmark::State& state)
{
    RaceModel& model = DisplayLongRace();
    WindowRegistry windows;
    DisplayLoop loop(model, windows);
    TimeTicks(state, [&] { loop.StatusTick(); });
}
BENCHMARK(BM_StatusTick100Cars1000Laps)->Unit(benchmark::kMicrosecond);

// The crossing dispatcher with no windows open: the safety-car search over the track order.
static void BM_CrossingDispatch100Cars(benchmark::State& state)
{
    RaceModel& model = DisplayLongRace();
    WindowRegistry windows;
    RefreshDispatchers dispatchers(model, windows);
    TimeTicks(state, [&] { dispatchers.RefreshLivePopups(); });
}
BENCHMARK(BM_CrossingDispatch100Cars)->Unit(benchmark::kMicrosecond);
