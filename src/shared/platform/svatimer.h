#pragma once

#include <QObject>

#include <cstdint>
#include <functional>
#include <memory>

#include "shared/platform/tickclock.h"

class QThread;

// Priority of a tick timer's worker thread.
enum class TThreadPriority { tpIdle, tpLowest, tpLower, tpNormal, tpHigher, tpHighest, tpTimeCritical };

// A periodic timer that windows own like a QTimer, paced by a worker thread of its own instead of
// the event loop's timers, so a busy event loop does not stretch its period. Every tick still runs
// OnTimer on the thread that created the timer (the main thread).
//
// - Ticks come only while Enabled is true and Interval is above 0; the first tick comes one full
//   Interval after the timer was enabled or its interval changed.
// - The worker hands each tick over and waits until the main thread has run it, so ticks never
//   overlap and a slow handler delays the next tick instead of queueing several.
// - An exception thrown by OnTimer is logged ("*** Error in <name>.OnTimer: ...") and the next
//   tick comes as usual.
// - Destruction stops the worker without waiting for the main thread; a tick that was already
//   handed over is dropped, and no handler runs once the destructor has begun.
//
// The owner and name are the QObject parent and objectName, which the form settings use to save
// and restore Interval.
class TSVATimer : public QObject
{
    Q_OBJECT

public:
    explicit TSVATimer(QObject* owner = nullptr, std::shared_ptr<TickClock> clock = TickClock::Steady());
    ~TSVATimer() override;

    bool Enabled() const { return enabled_; }
    void SetEnabled(bool value);

    // Milliseconds; 0 stops the ticks while leaving the timer enabled.
    uint32_t Interval() const { return interval_; }
    void SetInterval(uint32_t value);

    TThreadPriority ThreadPriority() const { return priority_; }
    void SetThreadPriority(TThreadPriority value);

    int Tag() const { return tag_; }
    void SetTag(int value) { tag_ = value; }

    // Runs on the main thread at every tick; the sender is the timer.
    std::function<void(QObject* sender)> OnTimer;

private:
    struct Pacing;

    void RunTick();
    // Changes what the worker paces by and makes it start a new period.
    void RestartPacing(const std::function<void(Pacing&)>& change);

    std::shared_ptr<Pacing> pacing_;
    QThread* worker_ = nullptr;
    bool enabled_ = false;
    uint32_t interval_ = 1000;
    TThreadPriority priority_ = TThreadPriority::tpNormal;
    int tag_ = 0;
    bool destroying_ = false;
};
