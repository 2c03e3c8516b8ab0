#include <benchmark/benchmark.h>

#include "grids/core/fastestsplits.h"
#include "shared/optionset.h"
#include "support/modelbuilder.h"

namespace {

// The fastest-splits fill at the end of a long race on a track of 30 sections: 60 cars of 700
// laps, the team car the fifth, the live grid in its standard layout with every section shown.
struct SplitsBenchRace
{
    RaceModel model;
    OptionSet options;
    LiveSectionsLayout live;
    FastestSplits splits;

    SplitsBenchRace()
    {
        ModelBuildParams params = DayLongRaceParams(3);
        params.sections = 30;
        params.lines = 32;
        BuildRaceModel(model, params);
        model.LiveSectionDigits = 3;
        model.TeamCars = QStringLiteral("5");
        model.ReferenceCompetitor.Number = QStringLiteral("5");
        model.CurrentSession.ElapsedSeconds = 24 * 3600;
        options.setChecked(ProgramOption::HideDeltas, false);
        options.setChecked(ProgramOption::ShowLoss, true);
        const LiveSectionsContext context{model, options, [](const QString& text) { return 7 * int(text.size()); }};
        live.UpdateTitles(LiveSectionsSender::Application, context);
        live.SetColumnWidths(LiveSectionsSender::None, context);
        splits.UpdateTitles(model, options, {live, 1.05});
    }
};

void BM_FastestSplitsFill30Sections(benchmark::State& state)
{
    static SplitsBenchRace race;
    for (auto _ : state) {
        race.splits.Fill(race.model, race.options, {race.live, 1.05});
        benchmark::DoNotOptimize(race.splits.Grid().Cell(14, 7));
    }
}
BENCHMARK(BM_FastestSplitsFill30Sections)->Unit(benchmark::kMicrosecond);

} // namespace
