#pragma once

// What the input benchmarks share: the stand-in timing server of the tests on loopback with an
// input thread that dials it and appends what arrives to a feed input (as the program's input thread
// does), a pacer that sends a feed through the server at a fixed rate or all at once, and a probe
// that stands for the user opening a menu: every 10 ms another thread posts a call to the main
// thread and notes how long it waited there.

#include "feed/feedinput.h"
#include "feed/inputthread.h"
#include "feed/rawfeedlog.h"
#include "feed/serverconnectionsettings.h"
#include "support/standintimingserver.h"

#include <QByteArray>
#include <QEventLoop>
#include <QObject>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace menuprobe {

using Clock = std::chrono::steady_clock;

inline double Seconds(Clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

// The stand-in server and an input thread, started, that appends every batch it receives to `input`.
class ServedInput
{
public:
    explicit ServedInput(FeedInput& input)
        : thread_(log_, [this, &input](QByteArrayView text) {
              input.Append(std::string_view(text.data(), size_t(text.size())));
              received_.fetch_add(size_t(text.size()));
          })
    {
        ServerConnectionSettings settings;
        settings.PrimaryAddr = QStringLiteral("127.0.0.1");
        settings.PrimaryPort = QString::number(server_.Port());
        settings.IdleTimeout = 600;
        thread_.SetSettings(settings);
        thread_.Start();
    }
    ~ServedInput() { thread_.Stop(); }
    ServedInput(const ServedInput&) = delete;
    ServedInput& operator=(const ServedInput&) = delete;

    StandInTimingServer& Server() { return server_; }
    size_t Received() const { return received_.load(); }

private:
    StandInTimingServer server_;
    RawFeedLog log_;
    std::atomic<size_t> received_{0};
    InputThread thread_;
};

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
    Pacer(const Pacer&) = delete;
    Pacer& operator=(const Pacer&) = delete;
    Clock::time_point Started() const { return started_.load(); }
    // When the last line was handed to the server (the start of the time a reader lags behind).
    Clock::time_point Finished() const { return finished_.load(); }

private:
    void Run(StandInTimingServer& server, const std::string& feed, double linesPerSecond)
    {
        while (server.Connected() == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        started_.store(Clock::now());
        if (linesPerSecond <= 0) {
            server.Send(QByteArray(feed.data(), qsizetype(feed.size())));
            finished_.store(Clock::now());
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
            if (at >= feed.size())
                break; // the last line is handed over: the lag counts from here, not a portion later
            due += portion;
            std::this_thread::sleep_until(due);
        }
        finished_.store(Clock::now());
    }

    std::atomic<Clock::time_point> started_{Clock::time_point()};
    std::atomic<Clock::time_point> finished_{Clock::time_point()};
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
    MenuProbe(const MenuProbe&) = delete;
    MenuProbe& operator=(const MenuProbe&) = delete;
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
    // The longest wait of the probes posted before `until` (seconds from the probe's start).
    double LongestPostedBefore(double until)
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        double longest = 0;
        for (size_t i = 0; i < waits_.size(); ++i)
            if (at_[i] < until)
                longest = std::max(longest, waits_[i]);
        return longest;
    }
    // Seconds from the probe's start to now.
    double Elapsed() const { return Seconds(Clock::now() - begun_); }
    std::vector<double> Waits()
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        std::vector<double> sorted = waits_;
        std::sort(sorted.begin(), sorted.end());
        return sorted;
    }
    // The probe's figures as counters: longest and 99th-percentile wait, when the longest began,
    // how many waits passed 100 ms, how many probes came back. Stops the probe first.
    void Report(benchmark::State& state)
    {
        Stop();
        const std::vector<double> waits = Waits();
        state.counters["menu_max_ms"] = waits.empty() ? 0 : waits.back() * 1000.0;
        state.counters["menu_p99_ms"] = waits.empty() ? 0 : waits[size_t(double(waits.size() - 1) * 0.99)] * 1000.0;
        state.counters["probes"] = double(waits.size());
        const auto [longestAt, over100] = Longest();
        state.counters["menu_max_at_s"] = longestAt;
        state.counters["menu_over_100ms"] = over100;
    }

private:
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::vector<double> waits_;
    std::vector<double> at_;
    const Clock::time_point begun_ = Clock::now();
    std::thread thread_;
};

// Sends `feed` through the served input at `linesPerSecond` (0: all at once) and runs the event
// loop until all of it arrived and `decoded` says it is decoded. Counters: lines a second (from the
// first line sent to the last one decoded), the seconds that took, and the lag behind the last
// line sent.
inline void RunServedFeed(benchmark::State& state, ServedInput& served, const std::string& feed, double linesPerSecond,
                          const std::function<bool()>& decoded)
{
    const double lines = double(std::count(feed.begin(), feed.end(), '\n'));
    Clock::time_point done;
    Pacer pacer(served.Server(), feed, linesPerSecond);
    QEventLoop events;
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, [&] {
        // A reader that decodes the last portion at once may be done before the pacer notes the
        // time it handed it over: the lag counts from then, so the end waits for that note.
        if (served.Received() >= feed.size() && pacer.Finished() != Clock::time_point() && decoded()) {
            done = Clock::now();
            events.quit();
        }
    });
    check.start(5);
    events.exec();
    const double elapsed = Seconds(done - pacer.Started());
    state.counters["lines_per_s"] = lines / elapsed;
    state.counters["seconds"] = elapsed;
    state.counters["lag_s"] = Seconds(done - pacer.Finished());
}

} // namespace menuprobe
