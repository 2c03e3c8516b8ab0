/*
 * Puts a mutex into the states a test needs: error-checking, held by the calling thread through a
 * handle, or held by a second thread that sleeps, runs a change and unlocks.
 */
#include "support/workerhold.h"

#include <atomic>
#include <pthread.h>

void MakeErrorChecking(std::mutex& mutex)
{
    pthread_mutexattr_t attributes;
    pthread_mutexattr_init(&attributes);
    pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_ERRORCHECK);
    pthread_mutex_init(mutex.native_handle(), &attributes);
    pthread_mutexattr_destroy(&attributes);
}

std::shared_ptr<void> HoldWhileWorkerRuns(std::mutex& mutex)
{
    // The shared_ptr<void> still destroys a unique_lock, so dropping the last copy unlocks; that
    // must happen on the thread that locked.
    return std::make_shared<std::unique_lock<std::mutex>>(mutex);
}

WorkerHold::WorkerHold(std::mutex& mutex, std::chrono::milliseconds after, std::function<void()> change)
{
    std::atomic<bool> held{false};
    thread_ = std::thread([&mutex, &held, after, change = std::move(change)] {
        const std::lock_guard<std::mutex> lock(mutex);
        held = true;
        std::this_thread::sleep_for(after);
        if (change)
            change();
    });
    // `held` lives in this stack frame and the thread writes to it, so returning earlier would
    // leave that write dangling.
    while (!held)
        std::this_thread::yield();
}

WorkerHold::~WorkerHold()
{
    Join();
}

void WorkerHold::Join()
{
    if (thread_.joinable())
        thread_.join();
}
