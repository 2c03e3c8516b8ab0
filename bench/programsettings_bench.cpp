/*
 * Times loading and saving the program settings against a large file in a temporary folder. One
 * fixture, built on first use, points the global paths at that folder, saves its settings and then
 * pads the file. All three benchmarks use it, so they work on the same paths and the same settings
 * object.
 */
#include <benchmark/benchmark.h>

#include "app/core/appsettings.h"
#include "app/core/programsettingsstore.h"
#include "app/core/windowregistry.h"
#include "model/competitorregistry.h"
#include "model/racemodel.h"
#include "settingsfill.h"
#include "shared/apppaths.h"
#include "shared/inifile.h"

#include <QFile>
#include <QTemporaryDir>

// The program settings file of a well-used installation: the main window's keys with 40 results
// and 30 live-sections columns, and the sections of many other windows, 3000 keys in all.
namespace {

constexpr int kSettingsKeys = 3000;

// Member order matters: the store is constructed from settings, model and windows, so they must be
// declared before it.
struct BenchSettings
{
    QTemporaryDir dir;
    AppSettings settings;
    RaceModel model;
    WindowRegistry windows;
    ProgramSettingsStore store{settings, model, windows};

    BenchSettings()
    {
        // The other paths are built from DataFolder, so it is set first, and all of them before
        // the first save. The slash is added because QTemporaryDir's path has none at its end.
        DataFolder = dir.path() + QStringLiteral("/");
        SettingsPath = DataFolder + QStringLiteral("corvalo");
        LogFolder = DataFolder + QStringLiteral("Logfiles/");
        DatabaseFolder = DataFolder + QStringLiteral("Databases/");
        for (int i = 0; i < 40; ++i)
            settings.ResultsColumns.append({QStringLiteral("Col") + QString::number(i), 40 + i});
        for (int i = 0; i < 30; ++i)
            settings.LiveSectionColumns.append({QStringLiteral("S") + QString::number(i), 30 + i});
        store.saveProgramSettings();

        // Runs after the save, so the program's own keys are written before the other windows'
        // sections.
        FillWithWindowSections(ProgramSettingsFile(), kSettingsKeys);
    }
};

BenchSettings& Bench()
{
    static BenchSettings bench;
    return bench;
}

} // namespace

static void BM_LoadProgramSettings3000Keys(benchmark::State& state)
{
    BenchSettings& bench = Bench();
    for (auto _ : state) {
        bench.store.Load();
        benchmark::DoNotOptimize(bench.settings.ResultsColumns.size());
    }
}
BENCHMARK(BM_LoadProgramSettings3000Keys)->Unit(benchmark::kMillisecond);

static void BM_SaveProgramSettings3000Keys(benchmark::State& state)
{
    BenchSettings& bench = Bench();
    for (auto _ : state)
        benchmark::DoNotOptimize(bench.store.saveProgramSettings());
}
BENCHMARK(BM_SaveProgramSettings3000Keys)->Unit(benchmark::kMillisecond);

// The same save with the car colours of a 60-car field (their own file, written car by car).
static void BM_SaveProgramSettings3000KeysWith60Cars(benchmark::State& state)
{
    // Fetched before the second store is used, because building the fixture sets the paths.
    BenchSettings& bench = Bench();
    RaceModel model;
    // Passing true adds a car that is not found, so the empty model ends up with cars 1 to 60.
    for (int car = 1; car <= 60; ++car)
        FindCompetitor(model, QString::number(car), true);
    WindowRegistry windows;
    ProgramSettingsStore store(bench.settings, model, windows);
    for (auto _ : state)
        benchmark::DoNotOptimize(store.saveProgramSettings());
}
BENCHMARK(BM_SaveProgramSettings3000KeysWith60Cars)->Unit(benchmark::kMillisecond);
