#include "shared/platform/heappages.h"

#include <errno.h>
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

namespace {

constexpr uintptr_t HugePageBytes = uintptr_t(2) << 20;
// The heap grows by at least this much beyond a request, so that most of each step is untouched
// when it is advised.
constexpr int HeapStepBytes = 16 << 20;

std::atomic<uintptr_t> advisedEnd{0};

uintptr_t HeapEnd()
{
    return reinterpret_cast<uintptr_t>(sbrk(0)); // the break as the C library holds it: no system call
}

// Makes the pages of the heap's growth present from a thread of its own, ahead of the records that
// will be written there: the fault of each new page (zeroing it, and on a virtual machine the
// host's own fault) is then taken off the thread that grows the heap. Making a page present writes
// nothing to a page that is already there, so it may run behind or ahead of the heap's use.
class PagePopulator
{
public:
    static PagePopulator& Instance()
    {
        // Never destroyed: its thread may still wait on it while the process ends.
        static PagePopulator* const populator = new PagePopulator;
        return *populator;
    }

    // Asks for the pages from `start` up to `end` to be made present.
    void Ask(uintptr_t start, uintptr_t end)
    {
        {
            const std::lock_guard<std::mutex> hold(mutex_);
            if (refused_)
                return;
            from_ = to_ > from_ ? std::min(from_, start) : start;
            to_ = std::max(to_, end);
            if (!started_) {
                started_ = true;
                std::thread([this] { Run(); }).detach();
            }
        }
        wake_.notify_one();
    }

private:
    void Run()
    {
        std::unique_lock<std::mutex> hold(mutex_);
        for (;;) {
            wake_.wait(hold, [this] { return to_ > from_; });
            const uintptr_t start = from_;
            // Not beyond the heap's end as it is now: the heap may have been given back meanwhile.
            const uintptr_t end = std::min(to_, HeapEnd());
            from_ = to_;
            hold.unlock();
            const bool refused = end > start &&
                                 madvise(reinterpret_cast<void*>(start), end - start, MADV_POPULATE_WRITE) != 0 &&
                                 errno == EINVAL; // a system that cannot do it; other failures (memory given back) pass
            hold.lock();
            if (refused)
                refused_ = true;
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    uintptr_t from_ = 0;
    uintptr_t to_ = 0;
    bool started_ = false;
    bool refused_ = false;
};

uintptr_t StartAdvising()
{
    mallopt(M_TOP_PAD, HeapStepBytes);
    return HeapEnd();
}

} // namespace

void AdviseHugePagesForHeapGrowth()
{
    // The heap below the first call stays as it is (the program's start-up data).
    static const uintptr_t firstEnd = StartAdvising();
    uintptr_t advised = advisedEnd.load(std::memory_order_relaxed);
    const uintptr_t end = HeapEnd();
    if (advised != 0 && end < advised) {
        // The heap was given back at its end: what grows there again is new to the system.
        advisedEnd.compare_exchange_strong(advised, end);
        return;
    }
    if (end <= (advised == 0 ? firstEnd : advised) || !advisedEnd.compare_exchange_strong(advised, end))
        return;
    // From the huge page that holds the end of the last advised part: the system keeps the advice
    // per stretch of memory, and a huge page needs all of its 2 MB advised.
    const uintptr_t start =
        advised == 0 ? (firstEnd + HugePageBytes - 1) & ~(HugePageBytes - 1) : advised & ~(HugePageBytes - 1);
    if (end > start) {
        madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE); // a refusal changes nothing
        PagePopulator::Instance().Ask(start, end);
    }
}
