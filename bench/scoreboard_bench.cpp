#include <benchmark/benchmark.h>

#include "model/changeset.h"
#include "model/racemodel.h"
#include "racefeedgen/racefeedgenerator.h"
#include "replaystat/feedreplayer.h"
#include "reports/live/core/scoreboardtable.h"
#include "sessiondb/sessiondatabase.h"

#include <QStringList>

namespace {

// A one-hour race of 100 cars decoded into a model and a session database once, its views
// pointed at the live data.
FeedReplayer& ScoreboardRace()
{
    static FeedReplayer* replayer = [] {
        RaceFeedSettings settings;
        settings.cars = 100;
        settings.hours = 1;
        auto* r = new FeedReplayer(ReplayOptions());
        r->Feed(GenerateRaceFeedText(settings));
        r->Finish();
        PointViews(r->Model());
        return r;
    }();
    return *replayer;
}

// Twenty columns of a timing window: times, texts, speeds, and two codes of the results grid.
const QStringList& ScoreboardColumns()
{
    static const QStringList columns = {
        QStringLiteral("P"),           QStringLiteral("Nr"),        QStringLiteral("Name"),    QStringLiteral("Laps"),
        QStringLiteral("LapTime"),     QStringLiteral("FastTime"),  QStringLiteral("Gap"),     QStringLiteral("Diff"),
        QStringLiteral("ElapsedTime"), QStringLiteral("CLASS"),     QStringLiteral("Status"),  QStringLiteral("Pits"),
        QStringLiteral("LSP"),         QStringLiteral("BestSpeed"), QStringLiteral("Average"), QStringLiteral("STINT"),
        QStringLiteral("GapOnTrack"),  QStringLiteral("LD"),        QStringLiteral("QRank"),   QStringLiteral("TOD"),
    };
    return columns;
}

} // namespace

// One display tick of a timing window over 100 cars: every row computed and written where it
// changed (the first argument 1: every car's values changed since the last tick, 0: none did), the
// rows read under the filter "P >= 1" in "P" order, and the texts of 20 columns of every row.
static void BM_ScoreboardTick(benchmark::State& state)
{
    FeedReplayer& race = ScoreboardRace();
    RaceModel& model = race.Model();
    ScoreboardTable table(model, race.Database(), 1);
    table.Options.AutoDisplayMode = true;
    table.Rebuild();
    ModelChangeSet changes;
    changes.markSession(SessionChangeInfo);
    const bool changing = state.range(0) != 0;
    const ScoreboardTextOptions options;
    size_t texts = 0;
    for (auto _ : state) {
        if (changing)
            for (TCompetitorInfo& car : model.ViewCompetitors())
                ++car.Laps;
        table.Refresh(changes);
        ReportTable& rows = *table.Table();
        rows.setFilter({{QStringLiteral("P"), ReportCondition::Op::GreaterOrEqual, 1}});
        for (const auto& [id, values] : rows.readRows()) {
            const int competitor = table.RowCompetitor(values);
            for (const QString& code : ScoreboardColumns())
                texts += size_t(table.CellText(code, values, competitor, options).size());
        }
        rows.clearFilter();
    }
    benchmark::DoNotOptimize(texts);
    state.counters["rows"] = double(table.Table()->rowCount());
}
BENCHMARK(BM_ScoreboardTick)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
