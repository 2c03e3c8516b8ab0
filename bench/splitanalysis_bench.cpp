#include <benchmark/benchmark.h>

#include "feed/feedinput.h"
#include "generatedrace.h"
#include "model/racemodel.h"
#include "replaystat/feedreplayer.h"
#include "reports/analyses/core/splitanalysis.h"
#include "sessiondb/reporttable.h"
#include "sessiondb/sessiondatabase.h"
#include "sessiondb/sqlite.h"
#include "sessiondb/sqltable.h"
#include "sqliteexec.h"

#include <memory>
#include <string>

namespace {

// The 24-hour race (60 cars, about 700 laps a car, 20 sections) decoded into a model and a session
// database once. The generator's crossings carry no flag, so its section rows are made green
// here: Average Times and the database mode read green times only.
FeedReplayer& SplitRace()
{
    static FeedReplayer* replayer = [] {
        auto* r = new FeedReplayer(ReplayOptions());
        r->Feed(GeneratedRace(24));
        r->Finish();
        SessionDatabase& db = r->Database();
        SqliteExec(db.Session.handle(), "UPDATE " + QuoteSqlName(db.SectionLogTable->tableName()).toStdString() +
                                            " SET TrackStatus = 'G' WHERE IFNULL(TrackStatus, '') = ''");
        PointViews(r->Model());
        return r;
    }();
    return *replayer;
}

FeedInput& SplitInput()
{
    static FeedInput input;
    return input;
}

std::unique_ptr<SplitAnalysisTable> SplitTable(FeedReplayer& race)
{
    auto split = std::make_unique<SplitAnalysisTable>(race.Model(), race.Database(), SplitInput());
    split->Options.ShowAll = true;
    split->Options.ExcludeOtherClasses = false;
    return split;
}

} // namespace

// The refill of the tick's update in best-splits mode: every car's best sections into the table,
// the section ranks and gaps.
static void BM_SplitAnalysisBestSplitsRefill(benchmark::State& state)
{
    FeedReplayer& race = SplitRace();
    auto split = SplitTable(race);
    split->Refresh(SplitRefresh::Rebuild);
    for (auto _ : state)
        split->Refresh(SplitRefresh::Refill);
    state.counters["rows"] = double(split->Table()->rowCount());
    split->Table()->drop();
}
BENCHMARK(BM_SplitAnalysisBestSplitsRefill)->Unit(benchmark::kMillisecond);

// Average Times of the 3 fastest green times per car and section (the first refresh, which makes
// the index on SectionLog, is outside the timing).
static void BM_SplitAnalysisAverageTimesRefill(benchmark::State& state)
{
    FeedReplayer& race = SplitRace();
    auto split = SplitTable(race);
    split->Options.AverageTimes = true;
    split->Options.AverageCount = 3;
    split->Refresh(SplitRefresh::Rebuild);
    for (auto _ : state)
        split->Refresh(SplitRefresh::Refill);
    state.counters["rows"] = double(split->Table()->rowCount());
    split->Table()->drop();
}
BENCHMARK(BM_SplitAnalysisAverageTimesRefill)->Unit(benchmark::kMillisecond);

// The database mode over three sessions of the race: the race's rows and two copies under other
// session codes (about 2.5 M SectionLog rows).
static void BM_SplitAnalysisDatabaseThreeSessions(benchmark::State& state)
{
    FeedReplayer& race = SplitRace();
    SessionDatabase& db = race.Database();
    static const bool copied = [&db] {
        const std::string log = QuoteSqlName(db.SectionLogTable->tableName()).toStdString();
        const std::string columns = "Number, Driver, TransponderID, Section, ElapsedTime, TOD, SectionTime, Lap, "
                                    "TrackStatus, Status, GapOnTrack, PriorCar, LapStatus";
        for (const char* code : {"R2", "R3"})
            SqliteExec(db.Session.handle(), "INSERT INTO " + log + " (SessionCode, " + columns + ") SELECT '" + code +
                                                "', " + columns + " FROM " + log +
                                                " WHERE IFNULL(SessionCode, '') NOT IN ('R2', 'R3')");
        return true;
    }();
    (void)copied;
    auto split = SplitTable(race);
    split->Options.UseDatabase = true;
    split->Refresh(SplitRefresh::Rebuild);
    for (auto _ : state)
        split->Refresh(SplitRefresh::Refill);
    state.counters["rows"] = double(split->Table()->rowCount());
    state.counters["sectionlog_rows"] = double(db.SectionLogTable->recordCount());
    split->Table()->drop();
}
BENCHMARK(BM_SplitAnalysisDatabaseThreeSessions)->Unit(benchmark::kMillisecond);
