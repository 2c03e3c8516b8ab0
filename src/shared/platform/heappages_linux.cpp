#include "shared/platform/heappages.h"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>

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
    if (end > start)
        madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE); // a refusal changes nothing
}
