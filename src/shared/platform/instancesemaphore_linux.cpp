#include "shared/platform/instancesemaphore.h"

#include <QSystemSemaphore>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include <unistd.h>

namespace {

// What the waiting thread and the caller share; the thread keeps it alive when the caller gives up.
struct Wait
{
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    bool acquired = false;
    QString error;
    std::unique_ptr<QSystemSemaphore> semaphore;
};

// The semaphore this process holds, kept until the process ends.
std::unique_ptr<QSystemSemaphore>& HeldSemaphore()
{
    static std::unique_ptr<QSystemSemaphore> held;
    return held;
}

QString SystemKey(const QString& name)
{
    return name + QStringLiteral(":%1").arg(::getuid());
}

QString& LastError()
{
    static QString error;
    return error;
}

} // namespace

InstanceSemaphore::Result InstanceSemaphore::AcquireForProcess(const QString& name, std::chrono::milliseconds wait)
{
    // A semaphore whose count is 1 while nobody holds it. QSystemSemaphore takes and gives back
    // with the system's undo record, so the count returns when a holder ends without releasing.
    // The user id keeps the semaphores of different users apart.
    auto shared = std::make_shared<Wait>();
    shared->semaphore = std::make_unique<QSystemSemaphore>(SystemKey(name), 1, QSystemSemaphore::Open);
    if (shared->semaphore->error() != QSystemSemaphore::NoError) {
        LastError() = shared->semaphore->errorString();
        return Result::Failed;
    }

    std::thread waiter([shared] {
        const bool acquired = shared->semaphore->acquire();
        std::lock_guard lock(shared->mutex);
        shared->acquired = acquired;
        if (!acquired)
            shared->error = shared->semaphore->errorString();
        shared->finished = true;
        shared->done.notify_all();
    });

    std::unique_lock lock(shared->mutex);
    if (!shared->done.wait_for(lock, wait, [&] { return shared->finished; })) {
        lock.unlock();
        waiter.detach();
        return Result::Busy;
    }
    lock.unlock();
    waiter.join();
    if (!shared->acquired) {
        LastError() = shared->error;
        return Result::Failed;
    }
    HeldSemaphore() = std::move(shared->semaphore);
    return Result::Acquired;
}

QString InstanceSemaphore::ErrorString()
{
    return LastError();
}

void InstanceSemaphore::Remove(const QString& name)
{
    // Opened in create mode, the semaphore is removed when the object goes.
    QSystemSemaphore semaphore(SystemKey(name), 1, QSystemSemaphore::Create);
}
