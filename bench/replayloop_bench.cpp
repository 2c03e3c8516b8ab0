#include <benchmark/benchmark.h>

#include "feed/feedinput.h"
#include "feed/inputloop.h"
#include "feed/replay/replayloop.h"
#include "feed/tallyrig.h"
#include "generatedrace.h"
#include "model/racemodel.h"
#include "sessiondb/sessiondatabase.h"
#include "shared/optionset.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <memory>
#include <stdexcept>
#include <string>

namespace {

// The 24-hour race as a replay file in a temporary folder, written once.
const QString& DayLongRaceFile()
{
    static QTemporaryDir folder;
    static QString file;
    if (file.isEmpty()) {
        const std::string& feed = GeneratedRace(24);
        const QString path = folder.filePath(QStringLiteral("race24.log"));
        QFile out(path);
        if (!out.open(QIODevice::WriteOnly) || out.write(feed.data(), qint64(feed.size())) != qint64(feed.size()))
            throw std::runtime_error("cannot write the replay file");
        file = path;
    }
    return file;
}

// The program's replay road without windows: a race model over a session database in a temporary
// folder, the feed input, the input loop and the replay loop. New sessions of the feed clear the
// model without asking, as "Ignore New Session Prompt" does.
struct ReplaySetup
{
    ReplaySetup()
    {
        database.DatabaseFolder = folder.path() + QLatin1Char('/');
        database.DataFolder = database.DatabaseFolder;
        CreateSessionDatabase(database, QStringLiteral("replay.abs"), true);
        model.Database = &database;
        model.TeamCarIndex = -1;
        options.setChecked(ProgramOption::IgnoreNewSessionPrompt, true);
        loop.hooks.defaultDatabaseFileName = [] { return QString(); };
        loop.hooks.openDatabaseFileName = [this] { return database.Session.fileName(); };
        loop.hooks.openSessionDatabase = [](const QString&, bool) {};
    }
    ~ReplaySetup()
    {
        model.Database = nullptr;
        database.Session.close();
        database.Weather.close();
    }

    QTemporaryDir folder;
    SessionDatabase database;
    RaceModel model;
    TTallyrig rig{model};
    FeedInput input;
    OptionSet options;
    InputLoop loop{input, rig, model, options};
    ReplayLoop replay{loop};
};

} // namespace

// The whole 24-hour race (1.9 M lines) played from its file by the replay loop at speed 99 with
// "Disable DB" checked: read line by line, handed on in batches, relayed to nobody, decoded by the
// input loop's drain. Against BM_ReplayDayLongRace/logging:0 (the same decoding without the loop).
static void BM_ReplayLoopDayLongRace(benchmark::State& state)
{
    const QString& file = DayLongRaceFile();
    for (auto _ : state) {
        state.PauseTiming();
        auto setup = std::make_unique<ReplaySetup>();
        bool ended = false;
        QObject::connect(&setup->replay, &ReplayLoop::runEnded, [&] { ended = true; });
        setup->replay.SetPlaybackSpeed(99);
        setup->replay.SetDatabaseDisabled(true);
        state.ResumeTiming();
        setup->replay.LoadFile(file);
        setup->replay.Play();
        while (!ended)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        state.PauseTiming();
        state.counters["cars"] = double(setup->model.CompetitorList.size());
        setup.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ReplayLoopDayLongRace)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// Jump To through the whole 24-hour race (a target that is never met): `logging:0` with
// "Disable DB" checked, `logging:1` with the session database on.
static void BM_ReplayJumpDayLongRace(benchmark::State& state)
{
    const QString& file = DayLongRaceFile();
    const bool logging = state.range(0) != 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto setup = std::make_unique<ReplaySetup>();
        setup->loop.Prompts.message = [](const QString&, PromptMessageKind) {};
        state.ResumeTiming();
        setup->replay.LoadFile(file);
        setup->replay.SetDatabaseDisabled(!logging);
        setup->replay.JumpTo(QStringLiteral("99:00:00"));
        state.PauseTiming();
        setup.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ReplayJumpDayLongRace)
    ->ArgName("logging")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();
