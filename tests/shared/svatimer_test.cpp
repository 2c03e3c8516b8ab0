/*
 * Tests a timer whose worker thread waits on a clock and hands each tick to the thread that
 * processes events. Most tests use a manual clock: they wait until the worker is armed for an
 * expected time, move the clock there, then process events so that the handler runs. That order
 * matters, because an armed deadline shows that the worker has taken up the latest settings. The
 * rest covers failing and slow handlers, and timers that are disabled or destroyed around a tick.
 */
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <variant>
#include <vector>

#include "shared/platform/svatimer.h"
#include "support/manualtickclock.h"

using namespace std::chrono_literals;

namespace {

// One step of a timer's life. Times are milliseconds on the manual clock, counted from its start.
struct Enable
{
    bool value;
};
struct SetInterval
{
    uint32_t value;
};
struct Advance
{
    // A distance from the current time, whereas ExpectArmedFor names an absolute one.
    std::chrono::milliseconds by;
};
struct ExpectArmedFor // the worker waits for a tick at this time
{
    std::chrono::milliseconds at;
};
struct ExpectTicks // OnTimer has run this many times in all
{
    int count;
};
using Step = std::variant<Enable, SetInterval, Advance, ExpectArmedFor, ExpectTicks>;

struct LifecycleCase
{
    const char* name;
    std::vector<Step> steps;
};

// The handler holds a pointer to this object, so a fixture must not be moved once it is built.
class TimerFixture
{
public:
    TimerFixture() : timer(std::make_unique<TSVATimer>(nullptr, clock))
    {
        timer->OnTimer = [this](QObject* sender) {
            EXPECT_EQ(sender, timer.get());
            ++ticks;
        };
    }

    // Has to stay above the timer: members are initialised in order of declaration, and the
    // constructor passes this clock to the timer.
    std::shared_ptr<ManualTickClock> clock = std::make_shared<ManualTickClock>();
    std::unique_ptr<TSVATimer> timer;
    int ticks = 0;
};

// Runs one step on the test's thread. Each step type has its own branch, so a new type in Step
// also needs one here, or it would be passed over silently.
void RunStep(TimerFixture& f, const Step& step)
{
    if (const auto* s = std::get_if<Enable>(&step)) {
        f.timer->SetEnabled(s->value);
    } else if (const auto* s = std::get_if<SetInterval>(&step)) {
        f.timer->SetInterval(s->value);
    } else if (const auto* s = std::get_if<Advance>(&step)) {
        f.clock->Advance(s->by);
    } else if (const auto* s = std::get_if<ExpectArmedFor>(&step)) {
        EXPECT_TRUE(f.clock->AwaitDeadline(s->at)) << "no tick armed for " << s->at.count() << " ms";
    } else if (const auto* s = std::get_if<ExpectTicks>(&step)) {
        // Waits for at least the expected number, then runs what is still queued, so that a
        // surplus tick fails the exact comparison. For a count of 0 the wait ends at once.
        EXPECT_TRUE(ProcessEventsUntil([&] { return f.ticks >= s->count; }));
        ProcessPendingEvents();
        EXPECT_EQ(f.ticks, s->count);
    }
}

// In IntervalChangeRestartsThePeriod the change at 600 ms to 800 ms arms 1400 ms: 400 ms later, at
// 1000, there is no tick yet, and another 400 ms brings it. Setting the same interval again
// restarts nothing, so 600 + 400 ms still gives the tick at 1000.
const std::vector<LifecycleCase>& LifecycleCases()
{
    static const std::vector<LifecycleCase> cases = {
        {"NeverTicksUntilEnabled",
         {Advance{5000ms}, ExpectTicks{0}, Enable{true}, ExpectArmedFor{6000ms}, Advance{999ms}, ExpectTicks{0},
          Advance{1ms}, ExpectTicks{1}, ExpectArmedFor{7000ms}, Advance{1000ms}, ExpectTicks{2}}},
        {"IntervalZeroGivesNoTicksThen250StartsThem",
         {SetInterval{0}, Enable{true}, Advance{5000ms}, ExpectTicks{0}, SetInterval{250}, ExpectArmedFor{5250ms},
          Advance{250ms}, ExpectTicks{1}, ExpectArmedFor{5500ms}, Advance{250ms}, ExpectTicks{2}}},
        {"IntervalChangeRestartsThePeriod",
         {Enable{true}, ExpectArmedFor{1000ms}, Advance{600ms}, SetInterval{800}, ExpectArmedFor{1400ms},
          Advance{400ms}, ExpectTicks{0}, Advance{400ms}, ExpectTicks{1}}},
        {"SameIntervalKeepsThePeriod",
         {Enable{true}, ExpectArmedFor{1000ms}, Advance{600ms}, SetInterval{1000}, Advance{400ms}, ExpectTicks{1}}},
        {"DisablingStopsTicksAndEnablingStartsAFullPeriod",
         {Enable{true}, ExpectArmedFor{1000ms}, Advance{1000ms}, ExpectTicks{1}, Enable{false}, Advance{5000ms},
          ExpectTicks{1}, Enable{true}, ExpectArmedFor{7000ms}, Advance{1000ms}, ExpectTicks{2}}},
        {"IntervalChangeWhileDisabledStartsNothing",
         {SetInterval{250}, Advance{1000ms}, ExpectTicks{0}, Enable{true}, ExpectArmedFor{1250ms}, Advance{250ms},
          ExpectTicks{1}}},
        {"IntervalBackFromZeroTicksAgain",
         {Enable{true}, ExpectArmedFor{1000ms}, SetInterval{0}, Advance{3000ms}, ExpectTicks{0}, SetInterval{500},
          ExpectArmedFor{3500ms}, Advance{500ms}, ExpectTicks{1}}},
    };
    return cases;
}

// Enables the timer and lets its first period end: the worker leaves its wait and hands the tick
// to this thread, which has not run it yet.
bool MakeFirstTickDue(TimerFixture& f)
{
    // The interval is left at its default of 1000 ms, which is where the deadline below comes
    // from.
    f.timer->SetEnabled(true);
    if (!f.clock->AwaitDeadline(1000ms))
        return false;
    f.clock->Advance(1000ms);
    return f.clock->AwaitNoWaiters();
}

class TickTimerLifecycle : public ::testing::TestWithParam<LifecycleCase>
{
};

} // namespace

TEST_P(TickTimerLifecycle, FollowsItsSettings)
{
    TimerFixture f;
    for (const Step& step : GetParam().steps)
        RunStep(f, step);
}

// The case name becomes part of the test name, so it must be unique and consist of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(Steps, TickTimerLifecycle, ::testing::ValuesIn(LifecycleCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TickTimer, StartsDisabledWithASecondInterval)
{
    TSVATimer timer;
    EXPECT_FALSE(timer.Enabled());
    EXPECT_EQ(timer.Interval(), 1000u);
    EXPECT_EQ(timer.ThreadPriority(), TThreadPriority::tpNormal);
}

// The first tick throws after it has been counted. The exception must not reach the event loop or
// end the worker, which has to be armed for 2000 ms as usual.
TEST(TickTimer, HandlerExceptionDoesNotStopTheTicks)
{
    TimerFixture f;
    f.timer->setObjectName(QStringLiteral("tmrFailing"));
    f.timer->OnTimer = [&](QObject*) {
        ++f.ticks;
        if (f.ticks == 1)
            throw std::runtime_error("handler failed");
    };
    f.timer->SetEnabled(true);
    for (const Step& step : std::vector<Step>{ExpectArmedFor{1000ms}, Advance{1000ms}, ExpectTicks{1},
                                              ExpectArmedFor{2000ms}, Advance{1000ms}, ExpectTicks{2}})
        RunStep(f, step);
}

// The first tick at 1000 ms moves the clock to 4500 ms from inside its handler. The periods ending
// at 2000, 3000 and 4000 are skipped, and the next tick comes at 5000, on the original rhythm.
TEST(TickTimer, SlowHandlerNeitherOverlapsNorCatchesUpInABurst)
{
    TimerFixture f;
    int running = 0;
    int overlaps = 0;
    f.timer->OnTimer = [&](QObject*) {
        if (running++)
            ++overlaps;
        ++f.ticks;
        if (f.ticks == 1) {
            // Three more periods pass while the handler runs its own events.
            f.clock->Advance(3500ms);
            // Gives a tick handed over in the meantime the chance to enter the handler a second
            // time, which the running counter would report as an overlap.
            ProcessPendingEvents();
        }
        --running;
    };
    f.timer->SetEnabled(true);
    for (const Step& step : std::vector<Step>{ExpectArmedFor{1000ms}, Advance{1000ms}, ExpectTicks{1},
                                              ExpectArmedFor{5000ms}, Advance{500ms}, ExpectTicks{2}})
        RunStep(f, step);
    EXPECT_EQ(overlaps, 0);
}

// The tick is already queued when the timer goes. Processing events afterwards shows that the
// queued call is dropped and does not reach a destroyed object.
TEST(TickTimer, DestroyedWhileATickIsDueRunsNoHandler)
{
    TimerFixture f;
    ASSERT_TRUE(MakeFirstTickDue(f));
    f.timer.reset();
    ProcessPendingEvents();
    EXPECT_EQ(f.ticks, 0);
}

// The timer is destroyed from inside its own callback, so the timer's code must not use the object
// once the handler has returned.
TEST(TickTimer, HandlerMayDestroyItsTimer)
{
    TimerFixture f;
    f.timer->OnTimer = [&](QObject*) {
        ++f.ticks;
        f.timer.reset();
    };
    f.timer->SetEnabled(true);
    ASSERT_TRUE(f.clock->AwaitDeadline(1000ms));
    f.clock->Advance(1000ms);
    EXPECT_TRUE(ProcessEventsUntil([&] { return f.ticks == 1; }));
    // Five more periods pass to show that no tick follows the destruction.
    f.clock->Advance(5000ms);
    ProcessPendingEvents();
    EXPECT_EQ(f.ticks, 1);
    EXPECT_EQ(f.timer, nullptr);
}

// Disabling also has to cancel a tick that has left the worker but has not run yet.
TEST(TickTimer, DisabledBeforeAHandedOverTickRunsDropsIt)
{
    TimerFixture f;
    ASSERT_TRUE(MakeFirstTickDue(f));
    f.timer->SetEnabled(false);
    ProcessPendingEvents();
    EXPECT_EQ(f.ticks, 0);
}

// Without a clock argument the timer runs in real time, so only a lower bound on the ticks is
// checked. The counter is declared before the timer and so outlives it.
TEST(TickTimer, TicksOnTheSteadyClock)
{
    int ticks = 0;
    TSVATimer timer;
    timer.OnTimer = [&](QObject*) { ++ticks; };
    timer.SetInterval(1);
    timer.SetEnabled(true);
    EXPECT_TRUE(ProcessEventsUntil([&] { return ticks >= 3; }));
}
