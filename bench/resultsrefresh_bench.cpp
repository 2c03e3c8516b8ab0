#include <benchmark/benchmark.h>

#include "app/core/appsettings.h"
#include "grids/core/columncatalogue.h"
#include "grids/core/resultsrefresh.h"
#include "shared/optionset.h"
#include "support/modelbuilder.h"

namespace {

// 100 cars at lap 200, viewed live.
RaceModel& Field()
{
    static RaceModel* model = [] {
        auto* m = new RaceModel;
        ModelBuildParams params;
        params.cars = 100;
        params.laps = 200;
        params.classes = 4;
        params.seed = 46;
        BuildRaceModel(*m, params);
        PointViews(*m);
        return m;
    }();
    return *model;
}

// 40 titles: the first forty columns the column editor offers.
QStringList FortyTitles()
{
    QStringList titles = ColumnCatalogue::OfferedTitles().mid(0, 40);
    return titles;
}

// A stub renderer: one number of the competitor as text.
void StubRenderer(const ResultCell& cell)
{
    cell.Write(QString::number(cell.C.Laps + cell.Column));
}

const ResultRendererTable& StubTable()
{
    static const ResultRendererTable table = [] {
        ResultRendererTable t;
        for (int id = 1; id < int(ResultColumn::Count); ++id)
            t.Set(ResultColumn(id), StubRenderer);
        return t;
    }();
    return table;
}

void RunRefresh(benchmark::State& state, const ResultRendererTable& renderers)
{
    RaceModel& model = Field();
    OptionSet options;
    AppSettings settings;
    ResultsGrid grid;
    grid.SetTitles(FortyTitles());
    ResultsRefresh refresh(model, grid, options, renderers);
    refresh.hooks.renderOptions = [&] { return ReadResultRenderOptions(options, settings); };
    refresh.UpdateScoreboard();
    for (auto _ : state) {
        refresh.UpdateScoreboard();
        benchmark::DoNotOptimize(grid.TakeChangedRows());
    }
    state.counters["rows"] = grid.RowCount() - 1;
    state.counters["columns"] = grid.ColumnCount();
}

// A results refresh of 100 cars × 40 columns, every column a stub renderer.
void BM_ResultsRefreshStubRenderers(benchmark::State& state)
{
    RunRefresh(state, StubTable());
}
BENCHMARK(BM_ResultsRefreshStubRenderers)->Unit(benchmark::kMicrosecond);

// The same with the program's renderers (the columns whose renderers exist).
void BM_ResultsRefreshProgramRenderers(benchmark::State& state)
{
    RunRefresh(state, ResultRenderers());
}
BENCHMARK(BM_ResultsRefreshProgramRenderers)->Unit(benchmark::kMicrosecond);

} // namespace
