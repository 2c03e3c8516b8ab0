#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

// The time source that paces a tick timer's worker thread. The program uses the steady clock;
// tests pass a clock that they step by hand.
class TickClock
{
public:
    using TimePoint = std::chrono::steady_clock::time_point;

    virtual ~TickClock() = default;

    virtual TimePoint Now() const = 0;

    // Blocks on `wake` (whose mutex `lock` holds on entry and on return) until `deadline` has
    // come or `interrupted()` is true; `interrupted` is evaluated with the lock held. True when
    // the deadline came and the wait was not interrupted.
    virtual bool WaitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& wake, TimePoint deadline,
                           const std::function<bool()>& interrupted) = 0;

    // The process-wide clock on std::chrono::steady_clock.
    static std::shared_ptr<TickClock> Steady();
};
