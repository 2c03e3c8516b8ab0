#include <benchmark/benchmark.h>

#include "crossinggen/crossingstream.h"
#include "daylongcrossings.h"
#include "model/crossingprocessing.h"
#include "model/rollinglap.h"
#include "sessiondb/linecrossinglog.h"
#include "sessiondb/sessiondatabase.h"
#include "support/modelcounts.h"
#include "support/sessiondbsupport.h"

#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

// The lap engine at lap 700 of a 24-hour race: 60 cars, 20 sections, 25 timing lines. The session
// is fed up to there once (about a million crossings); the benchmarks then go on from where the
// one before them stopped.

#if !defined(__SANITIZE_ADDRESS__)
// Counts the heap allocations made while `g_countAllocations` is set, to show that the lap engine
// allocates nothing for an ordinary crossing. Every allocation of the program passes here and
// goes on to the C library's own functions.
extern "C" void* __libc_malloc(size_t);
extern "C" void* __libc_realloc(void*, size_t);
extern "C" void* __libc_calloc(size_t, size_t);
namespace {
bool g_countAllocations = false;
int64_t g_allocations = 0;
} // namespace
extern "C" void* malloc(size_t size)
{
    g_allocations += g_countAllocations;
    return __libc_malloc(size);
}
extern "C" void* realloc(void* block, size_t size)
{
    g_allocations += g_countAllocations;
    return __libc_realloc(block, size);
}
extern "C" void* calloc(size_t count, size_t size)
{
    g_allocations += g_countAllocations;
    return __libc_calloc(count, size);
}
#else
namespace {
bool g_countAllocations = false;
int64_t g_allocations = 0;
} // namespace
#endif

namespace {

constexpr int kEngineCars = 60;
constexpr int kStartLap = 700;

struct EngineLongRace
{
    EngineLongRace()
    {
        stream = std::make_unique<CrossingStream>(DayLongCrossingParams(kStartLap + 80));
        stream->Prepare(model);
        CrossingEvent e;
        // Up to the moment the leader starts lap 700.
        while (stream->Next(e)) {
            FeedCrossing(model, *stream, e);
            if (e.endsLap == kStartLap - 1)
                break;
        }
    }

    bool Next(CrossingEvent& e) { return stream->Next(e); }

    RaceModel model;
    std::unique_ptr<CrossingStream> stream;
};

EngineLongRace& EngineRace()
{
    static EngineLongRace race;
    return race;
}

double Percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(p * double(values.size())))];
}

double Mean(const std::vector<double>& values)
{
    double sum = 0;
    for (double v : values)
        sum += v;
    return values.empty() ? 0 : sum / double(values.size());
}

// Per crossing: UpdateCompetitorSections and UpdateRollingLap only, no database. Counters: the
// mean, 99th percentile and largest time of one crossing (all, and those at the start/finish
// line, where the stint is refreshed and a new lap gets its sections), and the heap allocations
// of crossings elsewhere on the lap.
void BM_LapEngineCrossing(benchmark::State& state)
{
    EngineLongRace& race = EngineRace();
    std::vector<double> micros;
    std::vector<double> finishLine;
    micros.reserve(size_t(state.max_iterations));
    finishLine.reserve(size_t(state.max_iterations));
    int64_t otherCrossings = 0;
    int64_t otherAllocations = 0;
    CrossingEvent e;
    for (auto _ : state) {
        if (!race.Next(e)) {
            state.SkipWithError("the race ended");
            break;
        }
        TCompetitorInfo& car = race.stream->Store(race.model, e);
        const int64_t allocationsBefore = g_allocations;
        const auto start = std::chrono::steady_clock::now();
        g_countAllocations = true;
        UpdateCompetitorSections(race.model, car, false);
        UpdateRollingLap(race.model, car);
        g_countAllocations = false;
        const std::chrono::duration<double> spent = std::chrono::steady_clock::now() - start;
        race.stream->Complete(race.model, e);
        state.SetIterationTime(spent.count());
        micros.push_back(spent.count() * 1e6);
        if (e.line == 0) {
            finishLine.push_back(spent.count() * 1e6);
        } else {
            ++otherCrossings;
            otherAllocations += g_allocations - allocationsBefore;
        }
    }
    state.counters["mean_us"] = Mean(micros);
    state.counters["p99_us"] = Percentile(micros, 0.99);
    state.counters["max_us"] = Percentile(micros, 1.0);
    state.counters["sf_mean_us"] = Mean(finishLine);
    state.counters["sf_p99_us"] = Percentile(finishLine, 0.99);
    state.counters["allocs_per_other_crossing"] = otherCrossings ? double(otherAllocations) / otherCrossings : 0;
}
BENCHMARK(BM_LapEngineCrossing)->UseManualTime()->Iterations(30000)->Unit(benchmark::kMicrosecond);

// Section-log and crossing-log rows as far as lap 700, written straight into the tables.
void FillLogs(SessionDatabase& db)
{
    const int64_t crossings = int64_t(kEngineCars) * kStartLap * 25;
    const int64_t sections = int64_t(kEngineCars) * kStartLap * 20;
    db.Session.exec("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                    QByteArray::number(sections - 1) +
                    ") INSERT INTO SectionLog (SessionCode, Number, Driver, TransponderID, Section, ElapsedTime, TOD, "
                    "SectionTime, Lap, TrackStatus, Status, GapOnTrack, PriorCar, LapStatus) SELECT 'RACE', i % 60 + "
                    "1, 'Driver ' || (i % 60 + 1), 0, 'S' || (i / 60 % 20 + 1), i * 75, 50400000 + i * 75, 4000 + i * "
                    "7919 % 1000, i / 1200 + 1, 'G', 'T', 1000, '3', 'T' FROM n");
    db.Session.exec(
        "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < " +
        QByteArray::number(crossings - 1) +
        ") INSERT INTO LineCrossingLog (SessionCode, Number, TransponderID, Driver, TimeLine, Source, "
        "ElapsedTime, TOD, TrackStatus, CrossingStatus, Lap, LeaderLap, GapOnTrack, PriorCar, TimeToLine, "
        "QTimeToLine, TimeStamp) SELECT 'RACE', i % 60 + 1, 0, 'Driver ' || (i % 60 + 1), 'L' || (i / 60 "
        "% 25), 'L', i * 60, 50400000 + i * 60, 'G', 'T', i / 1500 + 1, i / 1500 + 1, 1000, '3', i % 90000, "
        "i % 90000, 46172.5 FROM n");
}

struct EngineLoggedRace
{
    EngineLoggedRace()
    {
        OpenTestSessionDatabase(db, dir.path(), QStringLiteral("race.abs"));
        FillLogs(db);
        EngineRace().model.Database = &db;
    }
    QTemporaryDir dir;
    SessionDatabase db;
};

EngineLoggedRace& Logged()
{
    static EngineLoggedRace logged;
    return logged;
}

// Per batch of crossings as one input drain: the decoder's crossing row (Store), the lap engine
// with its SectionLog and Stints rows, the completed laps, one commit.
void BM_LapEngineWithRows(benchmark::State& state)
{
    EngineLoggedRace& logged = Logged();
    EngineLongRace& race = EngineRace();
    const int64_t batch = state.range(0);
    CrossingEvent e;
    for (auto _ : state) {
        SqlBatch drain(logged.db.Session);
        for (int64_t k = 0; k < batch; ++k) {
            if (!race.Next(e)) {
                state.SkipWithError("the race ended");
                break;
            }
            FeedCrossing(race.model, *race.stream, e);
        }
        drain.commit();
    }
    state.SetItemsProcessed(state.iterations() * batch);
}
BENCHMARK(BM_LapEngineWithRows)->Arg(500)->Iterations(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LapEngineWithRows)->Arg(5000)->Iterations(4)->Unit(benchmark::kMillisecond);

// Every crossing held in the model (about a million) into an empty LineCrossingLog ("first_s"),
// then again, every row found and updated ("again_s").
void BM_SaveLineCrossings(benchmark::State& state)
{
    EngineLongRace& race = EngineRace();
    QTemporaryDir dir;
    SessionDatabase db;
    OpenTestSessionDatabase(db, dir.path(), QStringLiteral("save.abs"));
    SessionDatabase* before = race.model.Database;
    race.model.Database = &db;
    const int64_t crossings = CountNamedCrossings(race.model);
    std::vector<double> seconds;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        SaveLineCrossings(race.model);
        const std::chrono::duration<double> spent = std::chrono::steady_clock::now() - start;
        seconds.push_back(spent.count());
        state.SetIterationTime(spent.count());
    }
    race.model.Database = before;
    state.counters["crossings"] = double(crossings);
    state.counters["first_s"] = seconds.empty() ? 0 : seconds.front();
    state.counters["again_s"] = seconds.size() < 2 ? 0 : seconds[1];
}
BENCHMARK(BM_SaveLineCrossings)->UseManualTime()->Iterations(2)->Unit(benchmark::kSecond);

} // namespace
