#include <benchmark/benchmark.h>

#include "../decodedrace.h"
#include "feed/feedinput.h"
#include "model/changeset.h"
#include "model/racemodel.h"
#include "replaystat/feedreplayer.h"
#include "reports/timecards/core/timecardtable.h"
#include "reports/timecards/timecardmodel.h"
#include "sessiondb/reporttable.h"

#include <algorithm>
#include <ctime>
#include <vector>

namespace {

// The 24-hour race decoded into a model and a session database once.
FeedReplayer& LiveCardRace()
{
    static FeedReplayer* replayer = DecodeGeneratedRace(24, false);
    return *replayer;
}

// The CPU time of the calling thread, in seconds.
double ThreadSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

} // namespace

// A live pass of an all-cars time card late in the 24-hour race of the generator (60 cars, about
// 45,000 lap rows): every car completed one more lap (a copy of its last lap, one lap time later),
// the card's live refresh after a display tick whose change set named no car (only the laps after
// each car's last look are read and written), then its grid model brought up to date as the card
// window does it, with the painting's row descriptions: by reading the whole table again (argument
// 0, Load) or only the rows the refresh wrote and the table's row order (1, LoadChanges).
static void BM_TimeCardAllCarsLivePass(benchmark::State& state)
{
    FeedReplayer& race = LiveCardRace();
    RaceModel& model = race.Model();
    FeedInput input;
    TimeCardTable card(model, race.Database(), input, 1);
    TimeCardModel grid;
    TimeCardPaint paint;
    paint.Model = &model;
    paint.Settings.ShadeRows = true;
    paint.Settings.RowsToShade = 1;
    card.RefreshTimeCard(QString());
    grid.SetPaint(paint);
    grid.Load(card.Table());
    card.TakeWrites();

    std::vector<qsizetype> lapsBefore;
    for (const TCompetitorInfo& car : model.CompetitorList)
        lapsBefore.push_back(car.LapTimes.size());
    const ModelChangeSet nothing;
    double cardSeconds = 0;
    double gridSeconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        for (TCompetitorInfo& car : model.CompetitorList) {
            qsizetype last = car.LapTimes.size() - 1;
            while (last > 0 && car.LapTimes[last].Lap <= 0)
                --last;
            if (last <= 0)
                continue;
            TLapTimes lap = car.LapTimes[last];
            lap.Lap += 1;
            lap.ElapsedTime += std::max<int64_t>(1, lap.LapTime);
            lap.TimeOfDay += std::max<int64_t>(1, lap.LapTime);
            car.LapTimes.append(lap);
        }
        state.ResumeTiming();
        const double start = ThreadSeconds();
        card.TickChanges(nothing);
        card.RefreshTimeCard(QString());
        const double refreshed = ThreadSeconds();
        grid.SetPaint(paint);
        const TimeCardTable::Writes writes = card.TakeWrites();
        if (state.range(0) && !writes.all)
            grid.LoadChanges(card.Table(), writes.rows);
        else
            grid.Load(card.Table());
        cardSeconds += refreshed - start;
        gridSeconds += ThreadSeconds() - refreshed;
    }
    // CPU milliseconds per pass: the card's refresh, and the grid's update after it.
    state.counters["card_cpu_ms"] = benchmark::Counter(cardSeconds * 1000.0, benchmark::Counter::kAvgIterations);
    state.counters["grid_cpu_ms"] = benchmark::Counter(gridSeconds * 1000.0, benchmark::Counter::kAvgIterations);
    state.counters["rows"] = double(grid.rowCount());
    for (size_t i = 0; i < lapsBefore.size(); ++i)
        model.CompetitorList[qsizetype(i)].LapTimes.resize(lapsBefore[i]);
    card.DropTable();
}
BENCHMARK(BM_TimeCardAllCarsLivePass)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
