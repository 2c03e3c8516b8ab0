#include "shared/platform/svatimer.h"

#include <QThread>
#include <QtGlobal>

#include <exception>

// What the worker thread and the main thread share. The worker holds it by shared pointer, so
// a tick that is running when its timer is deleted (by its own handler) still finds it.
struct TSVATimer::Pacing
{
    std::shared_ptr<TickClock> clock;
    std::mutex mutex;
    std::condition_variable wake;
    // Guarded by mutex.
    bool enabled = false;
    uint32_t interval = 1000;
    uint64_t generation = 0; // changes whenever the period has to start again
    bool ending = false;
    bool tickHandedOver = false;
};

namespace {

QThread::Priority ToQtPriority(TThreadPriority priority)
{
    switch (priority) {
    case TThreadPriority::tpIdle:
        return QThread::IdlePriority;
    case TThreadPriority::tpLowest:
        return QThread::LowestPriority;
    case TThreadPriority::tpLower:
        return QThread::LowPriority;
    case TThreadPriority::tpNormal:
        return QThread::NormalPriority;
    case TThreadPriority::tpHigher:
        return QThread::HighPriority;
    case TThreadPriority::tpHighest:
        return QThread::HighestPriority;
    case TThreadPriority::tpTimeCritical:
        return QThread::TimeCriticalPriority;
    }
    return QThread::NormalPriority;
}

// The first deadline after `now` on the grid deadline + k * period; periods that were missed
// while a tick ran long are skipped rather than delivered in a burst.
TickClock::TimePoint NextDeadline(TickClock::TimePoint deadline, std::chrono::milliseconds period,
                                  TickClock::TimePoint now)
{
    deadline += period;
    if (deadline <= now)
        deadline += period * ((now - deadline) / period + 1);
    return deadline;
}

} // namespace

TSVATimer::TSVATimer(QObject* owner, std::shared_ptr<TickClock> clock) : QObject(owner)
{
    pacing_ = std::make_shared<Pacing>();
    pacing_->clock = clock ? std::move(clock) : TickClock::Steady();

    // The worker arms a period whenever the timer is enabled with an interval above 0, waits for
    // its end and hands the tick to this object's thread; any change of the settings starts the
    // period again. It never waits for the main thread without also watching `ending`.
    std::shared_ptr<Pacing> pacing = pacing_;
    worker_ = QThread::create([pacing, this] {
        Pacing& p = *pacing;
        std::unique_lock lock(p.mutex);
        while (!p.ending) {
            if (!p.enabled || p.interval == 0) {
                p.wake.wait(lock, [&] { return p.ending || (p.enabled && p.interval > 0); });
                continue;
            }
            const uint64_t generation = p.generation;
            const std::chrono::milliseconds period(p.interval);
            TickClock::TimePoint deadline = p.clock->Now() + period;
            const auto interrupted = [&] { return p.ending || p.generation != generation; };
            while (p.clock->WaitUntil(lock, p.wake, deadline, interrupted)) {
                // Posting under the mutex: the destructor sets `ending` under it, so nothing is
                // posted to this object once its destruction has begun.
                p.tickHandedOver = true;
                QMetaObject::invokeMethod(
                    this, [this] { RunTick(); }, Qt::QueuedConnection);
                p.wake.wait(lock, [&] { return !p.tickHandedOver || interrupted(); });
                if (interrupted())
                    break;
                deadline = NextDeadline(deadline, period, p.clock->Now());
            }
        }
    });
    worker_->setObjectName(QStringLiteral("TSVATimerThread"));
    worker_->start(ToQtPriority(priority_));
}

TSVATimer::~TSVATimer()
{
    destroying_ = true;
    enabled_ = false;
    {
        std::lock_guard lock(pacing_->mutex);
        pacing_->enabled = false;
        pacing_->ending = true;
    }
    pacing_->wake.notify_all();
    worker_->wait();
    delete worker_;
    // A tick still queued for this object is removed with it by QObject's destructor.
}

void TSVATimer::RestartPacing(const std::function<void(Pacing&)>& change)
{
    {
        std::lock_guard lock(pacing_->mutex);
        change(*pacing_);
        ++pacing_->generation;
    }
    pacing_->wake.notify_all();
}

void TSVATimer::SetEnabled(bool value)
{
    if (value == enabled_)
        return;
    enabled_ = value;
    RestartPacing([value](Pacing& p) { p.enabled = value; });
}

void TSVATimer::SetInterval(uint32_t value)
{
    if (value == interval_)
        return;
    interval_ = value;
    RestartPacing([value](Pacing& p) { p.interval = value; });
}

void TSVATimer::SetThreadPriority(TThreadPriority value)
{
    priority_ = value;
    worker_->setPriority(ToQtPriority(value));
}

void TSVATimer::RunTick()
{
    // The handler may delete this timer; only locals are used after it returns.
    const std::shared_ptr<Pacing> pacing = pacing_;
    if (enabled_ && OnTimer && !destroying_) {
        const std::function<void(QObject*)> handler = OnTimer;
        const QString name = objectName().isEmpty() ? QStringLiteral("TSVATimer") : objectName();
        try {
            handler(this);
        } catch (const std::exception& e) {
            qWarning("*** Error in %s.OnTimer: %s", qPrintable(name), e.what());
        } catch (...) {
            qWarning("*** Error in %s.OnTimer", qPrintable(name));
        }
    }
    {
        std::lock_guard lock(pacing->mutex);
        pacing->tickHandedOver = false;
    }
    pacing->wake.notify_all();
}
