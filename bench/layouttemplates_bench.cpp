#include <benchmark/benchmark.h>

#include "app/core/appsettings.h"
#include "app/core/layouttemplates.h"
#include "app/core/windowregistry.h"
#include "model/racemodel.h"
#include "settingsfill.h"
#include "shared/apppaths.h"
#include "shared/inifile.h"
#include "shared/optionset.h"

#include <QTemporaryDir>

// A layout template of 2000 keys (40 results and 30 live-sections columns, the template's own keys
// and the sections of many windows) and a Points.txt of 40 positions, loaded by its template item
// with no window to show, hide or make: the reading a template load costs before any window work.
namespace {

constexpr int kKeys = 2000;

struct BenchTemplate
{
    QTemporaryDir dir;
    AppSettings settings;
    RaceModel model;
    OptionSet options;
    WindowRegistry windows;
    LayoutTemplates templates{settings, model, options, windows};

    BenchTemplate()
    {
        DataFolder = dir.path() + QStringLiteral("/");
        SettingsPath = DataFolder + QStringLiteral("corvalo");
        for (int i = 0; i < 40; ++i)
            settings.ResultsColumns.append({QStringLiteral("Col") + QString::number(i), 40 + i});
        for (int i = 0; i < 30; ++i)
            settings.LiveSectionColumns.append({QStringLiteral("S") + QString::number(i), 30 + i});
        options.setChecked(ProgramOption::RaceRoad, true);
        templates.SaveTemplate(TemplateSender::Other);

        FillWithWindowSections(SettingsFile(QStringLiteral("_RaceRoad.ini")), kKeys);

        IniFile points(PointsFile());
        for (int p = 1; p <= 40; ++p)
            points.WriteInteger(QStringLiteral("Points"), QLatin1Char('P') + QString::number(p), 50 - p);
        points.UpdateFile();
    }
};

} // namespace

static void BM_LoadTemplate2000KeysWithoutWindows(benchmark::State& state)
{
    static BenchTemplate bench;
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            bench.templates.LoadTemplate(TemplateSender::TemplateItem, QStringLiteral("mnuRaceRoad")));
        benchmark::DoNotOptimize(bench.settings.ResultsColumns.size());
    }
}
BENCHMARK(BM_LoadTemplate2000KeysWithoutWindows)->Unit(benchmark::kMillisecond);
