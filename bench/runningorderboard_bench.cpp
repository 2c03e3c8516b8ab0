/*
 * Times RunningOrderBoard::Refresh on a synthetic race under caution. The fixture fills the model,
 * the board's frozen order and the grid's titles from fixed formulas, so every run starts from the
 * same field. One refresh runs before the timing; each iteration then changes the session clock
 * and one car before refreshing the same grid again. The fixture is local to the benchmark
 * function, so these changes do not carry over into another call of it.
 */
#include <benchmark/benchmark.h>

#include "grids/core/resultsgrid.h"
#include "model/racemodel.h"
#include "reports/live/core/runningorderboard.h"

#include <QStringList>

namespace {

// A race of 100 cars in three classes under a yellow with the safety car on track in the middle of
// the order, eight cars in the pit lane, and a frozen order of the whole field: the running
// order's refresh and fill over the 22 columns of its title row.
struct CautionField
{
    RaceModel model;
    RunningOrderBoard board;
    ResultsGrid grid;
    RunningOrderFillSettings settings;

    CautionField()
    {
        for (const char* name : {"GTP", "LMP2", "GTD"}) {
            TClassLeader leader;
            leader.ClassName = QString::fromLatin1(name);
            model.ClassTable.append(leader);
        }
        // Both orders start with a placeholder at index 0, so an entry's index equals its
        // position: car 0 is entry 1 and car 99 is entry 100.
        model.LeaderTrackOrder.append(TScoreboard{});
        board.FrozenOrder.append(TRunningOrderDetail{});
        for (int i = 0; i < 100; ++i) {
            TCompetitorInfo car;
            car.Number = i == 50 ? QStringLiteral("SC") : QString::number(i + 1);
            // Indices 5, 17, 29 and so on up to 89 are in the pit lane; the safety car at index 50
            // stays active.
            car.Status = i % 12 == 5 ? QStringLiteral("In Pit") : QStringLiteral("Active");
            car.ClassIndex = i % 3;
            car.ClassName = model.ClassTable[car.ClassIndex].ClassName;
            car.Position = i + 1;
            // Classes alternate through the order, so every third car shares a class: index 7 is
            // in class 1, third there, as 7 / 3 + 1 = 3.
            car.ClassPosition = i / 3 + 1;
            car.TrackPosition = i + 1;
            // Gaps run from 400 to 1103 and repeat every 20 cars. They fall on both sides of
            // GapThreshold (992 at remainder 16, 1029 at 17) but all stay below
            // CautionGapThreshold.
            car.GapOnTrack = 400 + 37 * (i % 20);
            car.CurrentLapIndex = 80 - i / 40;
            car.LastLapTime = 95000 + i * 10;
            car.Laps = 79;
            car.LastPitLap = 60;
            car.DriverName = QStringLiteral("Driver Number ") + QString::number(i);
            car.Telemetry.LastLine =
                car.Status == QLatin1String("Active") ? QStringLiteral("SF") : QStringLiteral("PIT");
            car.Telemetry.LineElapsed = 7000000 + i * 500;
            car.Telemetry.LineTrackStatus = QStringLiteral("Y");
            model.CompetitorList.append(car);
            TScoreboard entry;
            entry.CompetitorIndex = i;
            model.LeaderTrackOrder.append(entry);
            TRunningOrderDetail frozen;
            frozen.Number = car.Number;
            frozen.LastLine = QStringLiteral("SF");
            frozen.Status = QStringLiteral("T");
            board.FrozenOrder.append(frozen);
        }
        // Cars 0, 1 and 2 are the first of classes 0, 1 and 2. The leaders must be set before the
        // table is copied below, or the projected table would lack them.
        for (int c = 0; c < 3; ++c)
            model.ClassTable[c].LeaderIndex = c;
        model.ProjectedClassTable = model.ClassTable;
        model.ReferenceCompetitor = model.CompetitorList[10];
        model.TeamCarIndex = 10;
        model.CurrentSession.RunType = QStringLiteral("R");
        model.CurrentSession.TrackStatus = QStringLiteral("Y");
        model.CurrentSession.TimeDivisor = 1;
        model.CurrentSession.ElapsedSeconds = 7060;
        PointViews(model);
        board.Checks.classChecked = [](const QString&) { return true; };
        board.Checks.Gap2Us = true;
        board.GapThreshold = 1000;
        board.CautionGapThreshold = 5000;
        grid.SetTitles(
            {QStringLiteral("#"),      QStringLiteral("P-"),      QStringLiteral("Gap-"),     QStringLiteral("Nr-"),
             QStringLiteral("Lap-"),   QStringLiteral("Line-"),   QStringLiteral("Elapsed-"), QStringLiteral("Nr"),
             QStringLiteral("±"),      QStringLiteral("Gap"),     QStringLiteral("Lap"),      QStringLiteral("P"),
             QStringLiteral("Line"),   QStringLiteral("Elapsed"), QStringLiteral("PIC"),      QStringLiteral("CLS"),
             QStringLiteral("LSP"),    QStringLiteral("LD"),      QStringLiteral("Driver"),   QStringLiteral("LastLap"),
             QStringLiteral("Gap2Us"), QStringLiteral("BehindUs")});
    }
};

} // namespace

// One refresh and fill as the crossing dispatcher runs it.
static void BM_RunningOrderRefresh(benchmark::State& state)
{
    CautionField field;
    // This fills the empty grid outside the timing, so the loop measures refreshes of a grid that
    // has already been through one.
    field.board.Refresh(field.model, field.grid, field.settings);
    int64_t tick = 0;
    for (auto _ : state) {
        // A crossing moved the clock and one car's line time on.
        field.model.ViewSession.ElapsedSeconds += 0.001;
        // The remainder walks the cars in list order and returns to car 0 at tick 100, so
        // consecutive refreshes see a different car changed.
        field.model.CompetitorList[int(tick++ % 100)].Telemetry.LineElapsed += 1;
        field.board.Refresh(field.model, field.grid, field.settings);
        benchmark::DoNotOptimize(field.grid.Cell(7, 1));
    }
}
BENCHMARK(BM_RunningOrderRefresh)->Unit(benchmark::kMicrosecond);
