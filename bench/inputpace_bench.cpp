// The input path as the window runs it, fed by the stand-in timing server on loopback: the server
// sends the generated 24-hour race (60 cars) at a fixed pace or all at once, the input thread
// receives it into the feed input (and the raw feed log), and the input tick drains it on the main
// thread's event loop in slices of InputLoop::DefaultDrainSlice, into the program's own session
// database files (the default file, then the session's). Beside it a probe stands for the user
// opening a menu: every 10 ms another thread posts a call to the main thread and notes how long it
// waited there. Figures: lines decoded per second (from the first line sent to the last one
// decoded), and the probe's longest and 99th-percentile wait, the time a menu would take to open.

#include <benchmark/benchmark.h>

#include "feed/feedinput.h"
#include "feed/inputloop.h"
#include "generatedrace.h"
#include "menuprobe.h"
#include "support/programdecoding.h"

#include <QDir>
#include <QTemporaryDir>

#include <algorithm>

namespace {

using menuprobe::MenuProbe;
using menuprobe::RunServedFeed;
using menuprobe::ServedInput;

void BM_InputPaceWithMenuLatency(benchmark::State& state)
{
    const std::string& feed = GeneratedRace(24);
    const double linesPerSecond = double(state.range(0)) * 1000.0;
    for (auto _ : state) {
        QTemporaryDir root;
        // The raw feed log goes to the current folder: into the temporary one, not the caller's.
        const QString callerFolder = QDir::currentPath();
        QDir::setCurrent(root.path());
        ProgramDecoding program(root.path());
        if (!program.Start()) {
            state.SkipWithError("the default session database could not be made");
            QDir::setCurrent(callerFolder);
            return;
        }
        FeedInput& input = program.kit.Input;
        InputLoop& loop = program.kit.Loop;
        {
            ServedInput served(input);
            loop.StartTick();
            QObject mainThreadObject;
            MenuProbe probe(mainThreadObject);
            RunServedFeed(state, served, feed, linesPerSecond, [&] { return input.Size() <= 4 && !input.IsBusy(); });
            probe.Report(state);
            loop.StopTick();
        }
        QDir::setCurrent(callerFolder);
    }
}
// Thousands of lines a second; 0: the whole race at once.
BENCHMARK(BM_InputPaceWithMenuLatency)->Arg(50)->Arg(100)->Arg(0)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace
