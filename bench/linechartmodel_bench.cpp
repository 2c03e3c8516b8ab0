#include <benchmark/benchmark.h>

#include "model/racemodel.h"
#include "processmemory.h"
#include "racefeedgen/racefeedgenerator.h"
#include "replaystat/feedreplayer.h"
#include "reports/live/core/linechartmodel.h"
#include "sessiondb/sessiondatabase.h"
#include "sessiondb/sqlite.h"

#include <algorithm>

// The line chart over a generated 24-hour race of 60 cars on a track of 10 timing lines (about
// 700 laps, some 420 000 LineCrossingLog rows), decoded once with its session database: the whole
// table read and placed from an empty chart, and one new row read, placed and the columns in view
// made into texts.
namespace {

FeedReplayer& LineChartRace()
{
    static FeedReplayer* race = [] {
        RaceFeedSettings settings;
        settings.hours = 24;
        settings.lines = 10;
        auto* replayer = new FeedReplayer(ReplayOptions());
        replayer->Feed(GenerateRaceFeedText(settings));
        replayer->Finish();
        return replayer;
    }();
    return *race;
}

// The texts of the columns a window shows: `visible` columns at the right end.
int64_t LineChartViewTexts(const LineChartModel& chart, int visible)
{
    int64_t characters = 0;
    const int columns = chart.ColumnCount();
    for (int column = std::max(1, columns - visible); column < columns; ++column)
        for (int row = 0; row < chart.RowCount(); ++row)
            characters += chart.CellText(column, row).size();
    return characters;
}

} // namespace

static void BM_LineChartFullRead(benchmark::State& state)
{
    FeedReplayer& race = LineChartRace();
    int rows = 0;
    double megabytes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ResetPeak();
        const double before = StatusMegabytes("VmRSS");
        auto chart = std::make_unique<LineChartModel>(race.Model(), &race.Database());
        chart->SetShown(true);
        state.ResumeTiming();
        chart->ClearLineChart();
        state.PauseTiming();
        rows = race.Model().CurrentSession.LastLineCrossingIndex;
        megabytes = StatusMegabytes("VmHWM") - before;
        benchmark::DoNotOptimize(chart->Laps().size());
        chart.reset();
        state.ResumeTiming();
    }
    state.counters["rows"] = double(rows);
    state.counters["peak_MB"] = megabytes;
}
BENCHMARK(BM_LineChartFullRead)->Iterations(2)->Unit(benchmark::kMillisecond);

static void BM_LineChartOneNewRow(benchmark::State& state)
{
    FeedReplayer& race = LineChartRace();
    SqlDatabase& db = race.Database().Session;
    LineChartModel chart(race.Model(), &race.Database());
    chart.SetShown(true);
    chart.ClearLineChart();
    // Each new row repeats the last crossing of the leader one timing line on, later by a second.
    SqlStatement last = db.prepare("SELECT Number, TimeLine, ElapsedTime, Lap, LeaderLap, TOD FROM LineCrossingLog "
                                   "ORDER BY IDX DESC LIMIT 1");
    last.step();
    const QString number = last.text(0);
    const QString line = last.text(1);
    int64_t elapsed = last.int64(2);
    const int64_t lap = last.int64(3);
    const int64_t leaderLap = last.int64(4);
    int64_t tod = last.int64(5);
    last.reset();
    SqlStatement insert = db.prepare("INSERT INTO LineCrossingLog (Number, TimeLine, ElapsedTime, Lap, LeaderLap, "
                                     "TOD, TrackStatus, CrossingStatus, TimeStamp) VALUES (?1, ?2, ?3, ?4, ?5, ?6, "
                                     "'G', 'T', 0)");
    int64_t characters = 0;
    for (auto _ : state) {
        state.PauseTiming();
        elapsed += 1000;
        tod += 1000;
        insert.bindText(1, number);
        insert.bindText(2, line);
        insert.bindInt64(3, elapsed);
        insert.bindInt64(4, lap);
        insert.bindInt64(5, leaderLap);
        insert.bindInt64(6, tod);
        insert.execute();
        state.ResumeTiming();
        chart.ReadLineCrossings();
        characters += LineChartViewTexts(chart, 20);
    }
    benchmark::DoNotOptimize(characters);
}
BENCHMARK(BM_LineChartOneNewRow)->Unit(benchmark::kMicrosecond);
