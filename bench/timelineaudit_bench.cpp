#include <benchmark/benchmark.h>

#include "decodedrace.h"
#include "model/racemodel.h"
#include "reports/live/core/timelinemonitor.h"
#include "sessiondb/sessiondatabase.h"
#include "sessiondb/sqlite.h"

#include <algorithm>
#include <memory>
#include <vector>

// Four time-line audit monitors following four timing lines of the 24-hour generated race as its
// crossings arrive: the race is decoded first (with its session database, so the section times are
// looked up in a full SectionLog); the crossings of the four lines are then handed to a second
// model in steps of a display tick's worth, and each step every monitor reads what arrived. The
// time per crossing per monitor is the refresh time over the crossings read by all monitors.
namespace {

FeedReplayer& AuditRace()
{
    static FeedReplayer* race = DecodeGeneratedRace(24, false);
    return *race;
}

} // namespace

static void BM_TimeLineAuditFourMonitors(benchmark::State& state)
{
    FeedReplayer& race = AuditRace();
    RaceModel& full = race.Model();
    SqlDatabase& db = race.Database().Session;
    const LineCrossingHistory& history = full.CrossingHistory;
    const int lines = int(std::min<qsizetype>(4, history.Lines().size()));
    const int64_t step = state.range(0);
    int64_t crossingsRead = 0;
    for (auto _ : state) {
        state.PauseTiming();
        RaceModel arriving;
        arriving.TrackModel = full.TrackModel;
        arriving.CurrentSession = full.CurrentSession;
        std::vector<std::unique_ptr<TimeLineMonitor>> monitors;
        for (int line = 0; line < lines; ++line) {
            monitors.push_back(std::make_unique<TimeLineMonitor>(db, 1000 + line));
            monitors.back()->Choose(arriving, full.TrackModel.TimeLines[line].Name);
            arriving.CrossingHistory.Line(line).LineName = history.Lines()[line].LineName;
        }
        std::vector<qsizetype> handed(size_t(lines), 0);
        bool more = true;
        crossingsRead = 0;
        while (more) {
            more = false;
            for (int line = 0; line < lines; ++line) {
                const TCrossingEntryList& source = history.Lines()[line].Crossings;
                const qsizetype end = std::min(source.size(), handed[size_t(line)] + step);
                for (qsizetype i = handed[size_t(line)]; i < end; ++i) {
                    TCrossingEntry entry = source.at(i);
                    entry.Number = arriving.CrossingHistory.Intern(history.Text(entry.Number));
                    entry.PriorCar = arriving.CrossingHistory.Intern(history.Text(entry.PriorCar));
                    entry.TrackStatus = arriving.CrossingHistory.InternShort(history.Text(entry.TrackStatus));
                    entry.CrossingStatus = arriving.CrossingHistory.InternShort(history.Text(entry.CrossingStatus));
                    entry.Source = arriving.CrossingHistory.InternShort(history.Text(entry.Source));
                    arriving.CrossingHistory.Insert(line, entry, [](const TCrossingEntry&) {});
                }
                crossingsRead += end - handed[size_t(line)];
                handed[size_t(line)] = end;
                more = more || end < source.size();
            }
            state.ResumeTiming();
            for (auto& monitor : monitors)
                monitor->Refresh(arriving, db);
            state.PauseTiming();
        }
        monitors.clear();
        state.ResumeTiming();
    }
    state.counters["crossings"] = double(crossingsRead);
    // Each monitor reads its own line: the crossings read are those of the four lines together.
    state.counters["per_crossing"] = benchmark::Counter(double(crossingsRead) * double(state.iterations()),
                                                        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_TimeLineAuditFourMonitors)->Arg(16)->Iterations(1)->Unit(benchmark::kMillisecond);
