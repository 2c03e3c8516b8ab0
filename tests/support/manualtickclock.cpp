/*
 * Stands in for real time in timer tests: workers park in WaitUntil on their own condition
 * variable, and time passes only when Advance adds a step and wakes them. Each parked worker is
 * listed in waiters_, guarded by mutex_, so a test can await its arrival or departure before
 * stepping on. Two free functions run Qt events on the calling thread.
 */
#include "support/manualtickclock.h"

#include <QDeadlineTimer>
#include <QThread>

#include <algorithm>

namespace {
constexpr std::chrono::seconds kHangBound(20);
}

TickClock::TimePoint ManualTickClock::Now() const
{
    std::lock_guard lock(mutex_);
    return now_;
}

bool ManualTickClock::WaitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& wake, TimePoint deadline,
                                const std::function<bool()>& interrupted)
{
    Waiter self{lock.mutex(), &wake, deadline};
    {
        std::lock_guard guard(mutex_);
        waiters_.push_back(&self);
    }
    changed_.notify_all();
    bool due = false;
    for (;;) {
        // Interruption is tested before the deadline, so a wait that is both interrupted and due
        // returns false.
        if (interrupted())
            break;
        if (Now() >= deadline) {
            due = true;
            break;
        }
        wake.wait(lock);
    }
    {
        std::lock_guard guard(mutex_);
        waiters_.erase(std::find(waiters_.begin(), waiters_.end(), &self));
    }
    changed_.notify_all();
    return due;
}

void ManualTickClock::Advance(std::chrono::milliseconds step)
{
    // Copies let mutex_ go before a waiter's mutex is taken; WaitUntil locks in the opposite
    // order, so nesting them here could deadlock.
    std::vector<Waiter> waiting;
    {
        std::lock_guard guard(mutex_);
        now_ += step;
        for (const Waiter* w : waiters_)
            waiting.push_back(*w);
    }
    // A waiter checks the time with its own mutex held, so taking that mutex before notifying
    // cannot slip in between its check and its wait. The waiters belong to timers that the test
    // (this thread) owns, so they outlive this call.
    for (const Waiter& w : waiting) {
        std::lock_guard guard(*w.mutex);
        w.wake->notify_all();
    }
}

bool ManualTickClock::Await(const std::function<bool()>& condition)
{
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, kHangBound, condition);
}

bool ManualTickClock::AwaitDeadline(std::chrono::milliseconds sinceStart)
{
    const TimePoint deadline = start_ + sinceStart;
    // Runs with mutex_ held, so it must not call Now(), which would lock mutex_ again.
    return Await([&] {
        return std::any_of(waiters_.begin(), waiters_.end(), [&](const Waiter* w) { return w->deadline == deadline; });
    });
}

bool ManualTickClock::AwaitNoWaiters()
{
    return Await([&] { return waiters_.empty(); });
}

bool ProcessEventsUntil(const std::function<bool()>& condition)
{
    QDeadlineTimer bound(kHangBound);
    while (!condition()) {
        if (bound.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::yieldCurrentThread();
    }
    return true;
}

void ProcessPendingEvents()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}
