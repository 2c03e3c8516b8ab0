#include <benchmark/benchmark.h>

#include "app/core/appsettings.h"
#include "app/core/optioncommands.h"
#include "model/flagperiodfinder.h"
#include "model/lapflags.h"
#include "model/passes.h"
#include "sessiondb/linecrossinglog.h"
#include "sessiondb/passingrows.h"
#include "sessiondb/sessiondatabase.h"
#include "shared/optionset.h"
#include "shared/userprompts.h"
#include "support/modelbuilder.h"
#include "support/sessiondbsupport.h"

#include <QTemporaryDir>

#include <chrono>
#include <memory>
#include <vector>

// Flag periods and passes at the end of a 24-hour race: 60 cars × 700 laps with 20 sections and
// 25 timing lines, every crossing (about a million) in the LineCrossingLog table of a session
// database in a temporary folder.

namespace {

ModelBuildParams FlaggedRaceParams()
{
    ModelBuildParams params = DayLongRaceParams(11);
    params.sections = 20;
    params.lines = 25;
    params.yellowPeriods = 30;
    return params;
}

// A built race with every crossing in the LineCrossingLog of a session database, indexed for the
// passes.
struct LoggedRace
{
    explicit LoggedRace(const ModelBuildParams& params)
    {
        BuildRaceModel(model, params);
        OpenTestSessionDatabase(db, dir.path(), QStringLiteral("flags.abs"));
        SqlBatch batch(db.Session);
        SqlStatement insert = db.Session.prepare("INSERT INTO LineCrossingLog (SessionCode, Number, TimeLine, "
                                                 "ElapsedTime, TrackStatus, CrossingStatus, Lap) VALUES "
                                                 "('RACE', ?, ?, ?, ?, 'T', ?)");
        for (const TCompetitorInfo& car : model.CompetitorList)
            for (qsizetype l = 0; l < car.LapTimes.size(); ++l)
                for (const TCrossingInfo& c : car.LapTimes[l].Crossings) {
                    if (c.TimeLine.isEmpty())
                        continue;
                    insert.bindText(1, car.Number);
                    insert.bindText(2, c.TimeLine);
                    insert.bindInt64(3, c.ElapsedTime);
                    insert.bindText(4, c.TrackStatus);
                    insert.bindInt64(5, l);
                    insert.execute();
                    ++rows;
                }
        batch.commit();
        EnsurePassingRowsIndex(&db);
        model.Database = &db;
    }

    QTemporaryDir dir;
    SessionDatabase db;
    RaceModel model;
    int64_t rows = 0;
};

using FlaggedRace = LoggedRace;

FlaggedRace& Race()
{
    static FlaggedRace race(FlaggedRaceParams());
    return race;
}

// The whole request without the table on a model as the builder made it (flags stamped by lap,
// lap records shared with the cars' best laps, no difference texts): laps, sections and crossings
// of every car, the crossing logs, leader laps and texts. A fresh model for every run.
void BM_ApplyFlagHistoryInMemory(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto model = std::make_unique<RaceModel>();
        BuildRaceModel(*model, FlaggedRaceParams());
        state.ResumeTiming();
        ApplyFlagHistoryToLaps(*model);
        state.PauseTiming();
        model.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ApplyFlagHistoryInMemory)->Iterations(3)->Unit(benchmark::kMillisecond);

// The same request again on a model it has already stamped: nothing changes.
void BM_ApplyFlagHistoryAgain(benchmark::State& state)
{
    FlaggedRace& race = Race();
    race.model.Database = nullptr;
    ApplyFlagHistoryToLaps(race.model);
    for (auto _ : state)
        ApplyFlagHistoryToLaps(race.model);
    race.model.Database = &race.db;
    state.counters["periods"] = double(race.model.FlagHistory.size());
}
BENCHMARK(BM_ApplyFlagHistoryAgain)->Iterations(10)->Unit(benchmark::kMillisecond);

// The table part: every row of the log first set to "G" (not timed), then the rows of the yellow
// periods stamped again.
void BM_StampCrossingLogFlags(benchmark::State& state)
{
    FlaggedRace& race = Race();
    std::vector<CrossingLogFlagRange> ranges;
    const ArrayOfFlagInfo& history = race.model.FlagHistory;
    for (const FlagPeriodRange& range : FlagPeriodFinder(history).Ranges())
        ranges.push_back({range.from, range.to, history[range.period].TrackStatus.left(1)});
    for (auto _ : state) {
        race.db.Session.exec("UPDATE LineCrossingLog SET TrackStatus='G'");
        const auto start = std::chrono::steady_clock::now();
        StampCrossingLogFlags(&race.db, race.model.CurrentSession.SessionCode, ranges);
        const std::chrono::duration<double> spent = std::chrono::steady_clock::now() - start;
        state.SetIterationTime(spent.count());
    }
    state.counters["rows"] = double(race.rows);
}
BENCHMARK(BM_StampCrossingLogFlags)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

// One stretch of one car per call, between consecutive track crossings of laps 300 to 700 of
// every car in turn.
void BM_UpdatePasses(benchmark::State& state)
{
    FlaggedRace& race = Race();
    struct Stretch
    {
        int car;
        int64_t from, to;
        QString fromLine, toLine;
    };
    std::vector<Stretch> stretches;
    const ArrayOfCompetitors& cars = race.model.CompetitorList;
    for (int c = 0; c < cars.size(); ++c) {
        for (qsizetype l = 300; l < cars[c].LapTimes.size(); l += 37) {
            const TCrossingInfo* last = nullptr;
            for (const TCrossingInfo& crossing : cars[c].LapTimes[l].Crossings) {
                if (crossing.ElapsedTime < 1)
                    continue;
                if (last)
                    stretches.push_back(
                        {c, last->ElapsedTime, crossing.ElapsedTime, last->TimeLine, crossing.TimeLine});
                last = &crossing;
            }
        }
    }
    size_t next = 0;
    for (auto _ : state) {
        const Stretch& s = stretches[next++ % stretches.size()];
        UpdatePasses(race.model, race.model.CompetitorList[s.car], s.from, s.fromLine, s.to, s.toLine);
    }
    state.counters["rows"] = double(race.rows);
}
BENCHMARK(BM_UpdatePasses)->Iterations(20000)->Unit(benchmark::kMicrosecond);

// "Recalculate Passes" as the menu runs it (progress caption, closing message) on 60 cars × 500
// laps with four timing lines on the track (and the two pit lines), the crossing log indexed.
void BM_RecalculatePassesCommand(benchmark::State& state)
{
    ModelBuildParams params = DayLongRaceParams(5);
    params.laps = 500;
    params.lines = 6;
    params.sections = 5;
    static LoggedRace race(params);
    OptionSet options;
    AppSettings settings;
    UserPrompts prompts;
    prompts.message = [](const QString&, PromptMessageKind) {};
    OptionCommands commands({race.model, options, settings, prompts});
    int64_t captions = 0;
    commands.hooks.progress = [&captions](const QString&) { ++captions; };
    int64_t iterations = 0;
    double seconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        iterations = commands.RecalculatePasses().value_or(-1);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    state.counters["rows"] = double(race.rows);
    state.counters["stretches"] = double(iterations);
    state.counters["captions/s"] = double(captions) / seconds;
}
BENCHMARK(BM_RecalculatePassesCommand)->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace
