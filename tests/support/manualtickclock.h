#pragma once

#include <QCoreApplication>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <vector>

#include "shared/platform/tickclock.h"

// A tick-timer clock that only moves when a test steps it, so timer tests follow the timer's
// logic and never depend on how fast the machine is.
class ManualTickClock final : public TickClock
{
public:
    TimePoint Now() const override;
    bool WaitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& wake, TimePoint deadline,
                   const std::function<bool()>& interrupted) override;

    // Moves the clock on and wakes every worker waiting on it.
    void Advance(std::chrono::milliseconds step);

    // Blocks until a worker waits for exactly this deadline (as an offset from the clock's
    // start). False when none did within a generous bound (a broken timer, not a slow machine).
    bool AwaitDeadline(std::chrono::milliseconds sinceStart);
    // Blocks until no worker waits on the clock (a due tick has left the wait).
    bool AwaitNoWaiters();

    TimePoint Start() const { return start_; }

private:
    struct Waiter
    {
        std::mutex* mutex;
        std::condition_variable* wake;
        TimePoint deadline;
    };
    bool Await(const std::function<bool()>& condition);

    const TimePoint start_ = TimePoint{} + std::chrono::hours(1);
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    TimePoint now_ = start_;
    std::vector<Waiter*> waiters_;
};

// Runs the main thread's events until `condition` holds; false when it did not within a generous
// bound. The bound only keeps a broken timer from hanging the test run.
bool ProcessEventsUntil(const std::function<bool()>& condition);
// Runs the events that are pending now, a few rounds, so a tick that was wrongly posted shows.
void ProcessPendingEvents();
