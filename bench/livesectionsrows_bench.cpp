/*
 * Times a repeated refresh of the live sections grid on a synthetic field. The model is built
 * once, on first use, and both benchmark runs share it, while each run makes its own options, grid
 * and row writer. The titles go into the grid before the row writer is constructed on it, and one
 * refresh runs before timing starts.
 */
#include <benchmark/benchmark.h>

#include "grids/core/livesectionsrows.h"
#include "shared/optionset.h"
#include "shared/rounding.h"
#include "support/modelbuilder.h"

namespace {

// 100 cars at lap 20 on a track of 30 sections, each car half-way round its lap in progress.
RaceModel& LiveField()
{
    // Built on the first call only and never deleted, so the reference stays valid for every later
    // run.
    static RaceModel* model = [] {
        auto* m = new RaceModel;
        ModelBuildParams params;
        params.cars = 100;
        params.laps = 20;
        params.sections = 30;
        params.lines = 32;
        params.classes = 4;
        params.seed = 50;
        BuildRaceModel(*m, params);
        const qsizetype sections = m->TrackModel.Sections.size();
        for (TCompetitorInfo& car : m->CompetitorList) {
            TLapTimes next;
            next.Lap = car.Laps + 1;
            next.Sections.resize(sections);
            int64_t elapsed = car.ElapsedTime;
            for (qsizetype i = 0; i < sections / 2; ++i) {
                // The offset cycles through -50, 0 and +50, so sections differ from the best lap
                // yet each group of three adds nothing: 15 sections end level with the best lap's
                // sum.
                const int32_t time = car.BestLap.Sections.value(i).SectionTime + int32_t(i % 3) * 50 - 50;
                elapsed += time;
                next.Sections[i].SectionTime = time;
                // The running sum is 64-bit but the field takes 32 bits, hence the clamp.
                next.Sections[i].ElapsedTime = ClampToInt32(elapsed);
            }
            car.LapTimes.append(next);
            car.ProjectedLapTime = ClampToInt32(car.FastTime + 250);
            car.LiveDelta = 250;
        }
        m->LiveSectionDigits = 3;
        m->CurrentSession.ElapsedSeconds = double(m->CompetitorList.first().ElapsedTime) / 1000.0 + 40.0;
        PointViews(*m);
        return m;
    }();
    return *model;
}

// 73 columns: the twelve fixed titles, a name and a delta column per section, "Rolling".
QStringList LiveTitles(const RaceModel& model)
{
    QStringList titles = {"P", "Nr", "Name", "Time", "Proj.", "P+", "± FLT", "Gap", "FL", "FastTime", "Lap", "± P1"};
    for (const TSectionData& section : model.TrackModel.Sections)
        titles << section.Name << QStringLiteral("D") + section.Name;
    // 12 fixed titles + 2 × 30 sections + 1 = 73.
    titles << QStringLiteral("Rolling");
    return titles;
}

// One live sections refresh of 100 cars × 30 sections (73 columns), the columns looked up once.
void BM_LiveSectionsRefresh(benchmark::State& state)
{
    RaceModel& model = LiveField();
    OptionSet options;
    options.setChecked(ProgramOption::ClearSectionsOnNewLap, state.range(0) != 0);
    ResultsGrid grid;
    grid.SetTitles(LiveTitles(model));
    LiveSectionsRows rows(model, grid, options);
    // The first fill of the empty grid stays outside the timing.
    rows.RefreshLiveSections();
    for (auto _ : state) {
        rows.RefreshLiveSections();
        benchmark::DoNotOptimize(grid.TakeChangedRows());
    }
    state.counters["rows"] = grid.RowCount() - 1;
    state.counters["columns"] = grid.ColumnCount();
}
// Argument 1 checks ClearSectionsOnNewLap, 0 unchecks it.
BENCHMARK(BM_LiveSectionsRefresh)->Arg(1)->Arg(0)->ArgName("clearOnNewLap")->Unit(benchmark::kMicrosecond);

} // namespace
