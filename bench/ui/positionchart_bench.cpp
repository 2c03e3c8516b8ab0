// The position chart's refresh with 60 cars shown over a lap log of 60 cars × 800 laps: every line
// read again from SessionLog (served by its (Number, Laps) index) and the chart drawn (target 20 ms).
#include "model/racemodel.h"
#include "reports/graphs/positionchartwindow.h"
#include "sessiondb/sessiondatabase.h"
#include "sessiondb/sqlite.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include "qcustomplot.h"

namespace {

constexpr int kPositionCars = 60;
constexpr int kPositionLaps = 800;

struct PositionLogRace
{
    QTemporaryDir dir;
    SessionDatabase db;
    RaceModel model;
    bool ready = false;

    PositionLogRace()
    {
        db.DatabaseFolder = dir.path() + QLatin1Char('/');
        db.DataFolder = db.DatabaseFolder;
        db.ProgramName = QStringLiteral("corvalo");
        ready = CreateSessionDatabase(db, QStringLiteral("positions.abs"), false).TablesPrepared;
        if (!ready)
            return;
        SqlDatabase& s = db.Session;
        SqlBatch batch(s);
        SqlStatement row =
            s.prepare("INSERT INTO SessionLog (SessionCode, Number, Laps, Rank, ClassRank) VALUES ('R', ?, ?, ?, ?)");
        for (int c = 0; c < kPositionCars; ++c)
            for (int lap = 1; lap <= kPositionLaps; ++lap) {
                row.bindText(1, QString::number(c + 1));
                row.bindInt64(2, lap);
                row.bindInt64(3, (c + lap) % kPositionCars + 1);
                row.bindInt64(4, (c + lap) % 20 + 1);
                row.execute();
                row.reset();
            }
    }
};

} // namespace

static void BM_PositionChartRefresh(benchmark::State& state)
{
    static PositionLogRace race;
    if (!race.ready) {
        state.SkipWithError("no session database");
        return;
    }
    PositionChartServices services;
    services.Model = &race.model;
    services.Database = &race.db;
    TfrmLapChartGraph chart(AnalysisFrameServices{}, std::move(services), nullptr);
    chart.resize(1280, 800);
    for (int c = 0; c < kPositionCars; ++c)
        chart.AddToLapChart(QString::number(c + 1));
    for (auto _ : state) {
        chart.RefreshChart();
        chart.Plot()->replot(QCustomPlot::rpImmediateRefresh);
    }
    state.SetItemsProcessed(state.iterations() * kPositionCars * kPositionLaps);
}
BENCHMARK(BM_PositionChartRefresh)->Unit(benchmark::kMillisecond);
