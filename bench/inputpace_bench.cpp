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
#include "feed/inputthread.h"
#include "feed/rawfeedlog.h"
#include "generatedrace.h"
#include "support/programdecoding.h"
#include "support/standintimingserver.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

// Sends the feed to the server's client from a thread of its own: `linesPerSecond` lines a second
// in 10 ms portions, or all at once when it is 0.
class Pacer
{
public:
    Pacer(StandInTimingServer& server, const std::string& feed, double linesPerSecond)
        : thread_([this, &server, &feed, linesPerSecond] { Run(server, feed, linesPerSecond); })
    {
    }
    ~Pacer() { thread_.join(); }
    Clock::time_point Started() const { return started_.load(); }

private:
    void Run(StandInTimingServer& server, const std::string& feed, double linesPerSecond)
    {
        while (server.Connected() == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        started_.store(Clock::now());
        if (linesPerSecond <= 0) {
            server.Send(QByteArray(feed.data(), qsizetype(feed.size())));
            return;
        }
        const auto portion = std::chrono::milliseconds(10);
        const size_t linesPerPortion = std::max<size_t>(1, size_t(linesPerSecond / 100.0));
        size_t at = 0;
        auto due = Clock::now();
        while (at < feed.size()) {
            size_t end = at;
            for (size_t n = 0; n < linesPerPortion && end < feed.size(); ++n) {
                const size_t lf = feed.find('\n', end);
                end = lf == std::string::npos ? feed.size() : lf + 1;
            }
            server.Send(QByteArray(feed.data() + at, qsizetype(end - at)));
            at = end;
            due += portion;
            std::this_thread::sleep_until(due);
        }
    }

    std::atomic<Clock::time_point> started_{Clock::time_point()};
    std::thread thread_;
};

// Every 10 ms posts a call to the main thread and notes how long it waited for its turn.
class MenuProbe
{
public:
    explicit MenuProbe(QObject& mainThreadObject)
        : thread_([this, &mainThreadObject] {
              while (!stop_.load()) {
                  const Clock::time_point posted = Clock::now();
                  QMetaObject::invokeMethod(
                      &mainThreadObject,
                      [this, posted] {
                          const std::lock_guard<std::mutex> lock(mutex_);
                          waits_.push_back(Seconds(Clock::now() - posted));
                          at_.push_back(Seconds(posted - begun_));
                      },
                      Qt::QueuedConnection);
                  std::this_thread::sleep_for(std::chrono::milliseconds(10));
              }
          })
    {
    }
    ~MenuProbe() { Stop(); }
    void Stop()
    {
        stop_.store(true);
        if (thread_.joinable())
            thread_.join();
    }
    // When the longest wait began, in seconds from the probe's start, and how many waits passed 100 ms.
    std::pair<double, int> Longest()
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        const auto longest = std::max_element(waits_.begin(), waits_.end());
        const int over = int(std::count_if(waits_.begin(), waits_.end(), [](double w) { return w > 0.1; }));
        return {longest == waits_.end() ? 0.0 : at_[size_t(longest - waits_.begin())], over};
    }
    std::vector<double> Waits()
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        std::vector<double> sorted = waits_;
        std::sort(sorted.begin(), sorted.end());
        return sorted;
    }

private:
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::vector<double> waits_;
    std::vector<double> at_;
    const Clock::time_point begun_ = Clock::now();
    std::thread thread_;
};

void BM_InputPaceWithMenuLatency(benchmark::State& state)
{
    const std::string& feed = GeneratedRace(24);
    const double lines = double(std::count(feed.begin(), feed.end(), '\n'));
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

        StandInTimingServer server;
        RawFeedLog log;
        std::atomic<size_t> received{0};
        InputThread thread(log, [&](QByteArrayView text) {
            input.Append(std::string_view(text.data(), size_t(text.size())));
            received.fetch_add(size_t(text.size()));
        });
        ServerConnectionSettings settings;
        settings.PrimaryAddr = QStringLiteral("127.0.0.1");
        settings.PrimaryPort = QString::number(server.Port());
        settings.IdleTimeout = 600;
        thread.SetSettings(settings);
        thread.Start();
        loop.StartTick();

        QObject mainThreadObject;
        MenuProbe probe(mainThreadObject);
        Clock::time_point done;
        {
            Pacer pacer(server, feed, linesPerSecond);
            QEventLoop events;
            QTimer check;
            QObject::connect(&check, &QTimer::timeout, [&] {
                if (received.load() >= feed.size() && input.Size() <= 4 && !input.IsBusy()) {
                    done = Clock::now();
                    events.quit();
                }
            });
            check.start(5);
            events.exec();
            const double elapsed = Seconds(done - pacer.Started());
            state.counters["lines_per_s"] = lines / elapsed;
            state.counters["seconds"] = elapsed;
        }
        probe.Stop();
        QDir::setCurrent(callerFolder);
        loop.StopTick();
        thread.Stop();
        const std::vector<double> waits = probe.Waits();
        state.counters["menu_max_ms"] = waits.empty() ? 0 : waits.back() * 1000.0;
        state.counters["menu_p99_ms"] = waits.empty() ? 0 : waits[size_t(double(waits.size() - 1) * 0.99)] * 1000.0;
        state.counters["probes"] = double(waits.size());
        const auto [longestAt, over100] = probe.Longest();
        state.counters["menu_max_at_s"] = longestAt;
        state.counters["menu_over_100ms"] = over100;
    }
}
// Thousands of lines a second; 0: the whole race at once.
BENCHMARK(BM_InputPaceWithMenuLatency)->Arg(50)->Arg(100)->Arg(0)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace
