/*
 * Supplies a process-wide TickClock that runs on the monotonic steady clock.
 */
#include "shared/platform/tickclock.h"

namespace {

class SteadyTickClock final : public TickClock
{
public:
    TimePoint Now() const override { return std::chrono::steady_clock::now(); }

    bool WaitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& wake, TimePoint deadline,
                   const std::function<bool()>& interrupted) override
    {
        // wait_until() returns the predicate's value, so the negation gives true for a deadline
        // reached and false for an interruption.
        return !wake.wait_until(lock, deadline, interrupted);
    }
};

} // namespace

std::shared_ptr<TickClock> TickClock::Steady()
{
    static const std::shared_ptr<TickClock> clock = std::make_shared<SteadyTickClock>();
    return clock;
}
