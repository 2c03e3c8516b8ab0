#include <benchmark/benchmark.h>

#include "generatedrace.h"
#include "processmemory.h"
#include "replaystat/feedreplayer.h"
#include "sessiondb/sessionfile.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <string>

// The memory of closing after a 24-hour race (60 cars): the race is decoded into the model and a
// session database as the program does, and the highest resident size of the process so far is
// the running peak; the peak is then reset and the session file written as at close. The close
// must not hold a second copy of the model: its peak within 1.2 times the running peak.

namespace {

void BM_CloseTimePeakOfADayLongRace(benchmark::State& state)
{
    const std::string& feed = GeneratedRace(24.0);
    QTemporaryDir dir;
    for (auto _ : state) {
        ReplayOptions options;
        options.databaseFile = dir.filePath(QStringLiteral("race.abs")).toStdString();
        QFile::remove(QString::fromStdString(options.databaseFile));
        FeedReplayer replayer(options);
        replayer.Feed(feed);
        replayer.Finish();
        const double running = StatusMegabytes("VmHWM");
        const double before = StatusMegabytes("VmRSS");
        if (!ResetPeak()) {
            state.SkipWithError("the peak cannot be reset (/proc/self/clear_refs)");
            return;
        }
        const QString file = dir.filePath(QStringLiteral("race.bin"));
        QString reason;
        QElapsedTimer saving;
        saving.start();
        if (!SaveSessionFile(replayer.Model(), file, &reason)) {
            state.SkipWithError(qPrintable(reason));
            return;
        }
        // The save alone, as the close runs it on its thread.
        state.counters["save_seconds"] = double(saving.nsecsElapsed()) / 1e9;
        const double closing = StatusMegabytes("VmHWM");
        state.counters["running_peak_MB"] = running;
        state.counters["rss_before_save_MB"] = before;
        state.counters["close_peak_MB"] = closing;
        state.counters["close_over_running"] = closing / running;
        state.counters["save_growth_MB"] = closing - before;
        state.counters["file_MB"] = double(QFileInfo(file).size()) / (1024.0 * 1024.0);
    }
}
BENCHMARK(BM_CloseTimePeakOfADayLongRace)->Unit(benchmark::kSecond)->Iterations(1);

} // namespace
