#pragma once

#include <QString>

#include <chrono>

// A semaphore that processes of the user share by name, held by at most one process at a time.
// The holder keeps it for the rest of its life; the system gives it back when the holder ends in
// any way, a crash included, so an instance that crashed never blocks a later one.
class InstanceSemaphore
{
public:
    enum class Result {
        Acquired, // this process holds the semaphore now
        Busy,     // another process held it for the whole wait
        Failed,   // the semaphore cannot be used (the error is in ErrorString())
    };

    // Waits up to `wait` for the semaphore of that name. After Busy a thread of this process still
    // waits for the semaphore and takes it when it comes free: the caller is expected to end the
    // process then. The semaphore is held until the process ends.
    static Result AcquireForProcess(const QString& name, std::chrono::milliseconds wait);
    static QString ErrorString();

    // Removes the semaphore of that name from the system, as after a crashed holder it stays
    // behind (free, but present). Only for a name that no process holds or waits for.
    static void Remove(const QString& name);
};
