#pragma once

// Stand-ins for the decoding worker in tests of code that reads or writes the live model while the
// worker ("Use ProcessInputThread") may run.

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

// Makes `mutex` (not locked by anyone) report a second lock by the thread that holds it: the lock
// throws std::system_error instead of hanging, so a test of such code fails rather than stops.
void MakeErrorChecking(std::mutex& mutex);

// The hold the display gives while the worker runs: the input lock for as long as it is kept.
std::shared_ptr<void> HoldWhileWorkerRuns(std::mutex& mutex);

// Another thread holds `mutex` from construction on and, `after` later, runs `change` and lets the
// mutex go, as the worker does with one message. The constructor returns once the mutex is held.
class WorkerHold
{
public:
    WorkerHold(std::mutex& mutex, std::chrono::milliseconds after, std::function<void()> change = {});
    ~WorkerHold();
    WorkerHold(const WorkerHold&) = delete;
    WorkerHold& operator=(const WorkerHold&) = delete;

    // Waits until the change is done and the mutex is free again.
    void Join();

private:
    std::thread thread_;
};
