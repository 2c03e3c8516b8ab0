#include "sessiondb/sqlitememory.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include <sys/mman.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define CORVALO_POISON(block, bytes) ASAN_POISON_MEMORY_REGION(block, bytes)
#define CORVALO_UNPOISON(block, bytes) ASAN_UNPOISON_MEMORY_REGION(block, bytes)
#else
#define CORVALO_POISON(block, bytes) ((void)(block), (void)(bytes))
#define CORVALO_UNPOISON(block, bytes) ((void)(block), (void)(bytes))
#endif

namespace {

// Each block carries its size in front of it (8 bytes, which keeps SQLite's 8-byte alignment).
// Blocks of a size class always hold exactly the class size, so a freed block finds its list
// again from the size alone.
constexpr size_t HeaderSize = 8;
constexpr size_t StepClasses = 64; // 16, 32, ... 1024 bytes
constexpr size_t StepSize = 16;
constexpr size_t LargestStep = StepClasses * StepSize;
// Three more classes: up to 2 KiB, up to 4 KiB (the page-sized buffer of a b-tree rebalance)
// and 8 to 20 KiB (the rebalance's scratch space, 9 to 19 KiB with 4 KiB pages).
constexpr size_t ClassCount = StepClasses + 3;
constexpr size_t LargestClass = 20 * 1024;
// Blocks of 4 to 8 KiB are page-cache lines (a 4 KiB page with its headers, one size per page
// size): they come from one reserved region that the kernel may back with huge pages. Adding a row
// descends a dozen b-trees whose pages lie all over a cache of tens of megabytes; with 4 KiB
// mappings nearly every page touched was a TLB miss. The region takes memory only as lines are
// first used; freed lines are kept for the next (a cache gives its lines back only when it
// shrinks or closes). Beyond the region lines come from malloc.
constexpr size_t LineStep = 64;
constexpr size_t LineClasses = 64;                  // 4096 + 64, ... 8192 bytes
constexpr size_t LineRegionBytes = size_t(1) << 30; // address space only
constexpr size_t HugePage = size_t(2) << 20;

// A list keeps at most this many bytes (and at least 4 blocks) per class and thread.
constexpr size_t KeptBytesPerClass = 64 * 1024;

int ClassOf(size_t bytes)
{
    if (bytes <= LargestStep)
        return bytes == 0 ? 0 : int((bytes - 1) / StepSize);
    if (bytes <= 2048)
        return int(StepClasses);
    if (bytes <= 4096)
        return int(StepClasses + 1);
    if (bytes > 8192 && bytes <= LargestClass)
        return int(StepClasses + 2);
    return -1;
}

size_t ClassSize(int c)
{
    if (c < int(StepClasses))
        return size_t(c + 1) * StepSize;
    if (c == int(StepClasses))
        return 2048;
    return c == int(StepClasses + 1) ? 4096 : LargestClass;
}

size_t KeepLimit(int c)
{
    return std::max<size_t>(4, KeptBytesPerClass / ClassSize(c));
}

// The free blocks of one thread. Trivially destructible, so it stays usable while a thread (or
// the process) ends; ListsGuard hands its blocks back to malloc and switches it off then.
struct FreeLists
{
    void* head[ClassCount];
    uint32_t count[ClassCount];
    bool retired;
};
thread_local FreeLists lists;

struct ListsGuard
{
    ~ListsGuard()
    {
        lists.retired = true;
        for (size_t c = 0; c < ClassCount; ++c) {
            while (void* block = lists.head[c]) {
                CORVALO_UNPOISON(block, ClassSize(int(c)));
                std::memcpy(&lists.head[c], block, sizeof(void*));
                std::free(static_cast<char*>(block) - HeaderSize);
            }
            lists.count[c] = 0;
        }
    }
};

FreeLists& ThreadLists()
{
    // Constructing the guard registers its destructor for this thread's end.
    thread_local ListsGuard guard;
    (void)guard;
    return lists;
}

uint64_t& SizeOf(void* block)
{
    return *reinterpret_cast<uint64_t*>(static_cast<char*>(block) - HeaderSize);
}

void* NewBlock(size_t size)
{
    char* raw = static_cast<char*>(std::malloc(HeaderSize + size));
    if (!raw)
        return nullptr;
    *reinterpret_cast<uint64_t*>(raw) = size;
    return raw + HeaderSize;
}

struct LineRegion
{
    std::mutex mutex;
    char* next = nullptr;
    char* end = nullptr;
    bool reserved = false;
    void* free[LineClasses] = {};
};

LineRegion& Lines()
{
    static LineRegion* region = new LineRegion; // lives as long as blocks may be freed
    return *region;
}

int LineClassOf(size_t bytes)
{
    if (bytes <= 4096 || bytes > 8192)
        return -1;
    return int((bytes - 4097) / LineStep);
}

size_t LineClassSize(int c)
{
    return 4096 + size_t(c + 1) * LineStep;
}

void* NewLine(int c)
{
    const size_t size = LineClassSize(c);
    LineRegion& r = Lines();
    {
        std::lock_guard<std::mutex> lock(r.mutex);
        if (void* block = r.free[c]) {
            CORVALO_UNPOISON(block, size);
            std::memcpy(&r.free[c], block, sizeof(void*));
            return block;
        }
        if (!r.reserved) {
            r.reserved = true;
            // Huge pages map 2 MiB-aligned ranges: the region starts on such a boundary.
            void* area = mmap(nullptr, LineRegionBytes + HugePage, PROT_READ | PROT_WRITE,
                              MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
            if (area != MAP_FAILED) {
                const uintptr_t start = (uintptr_t(area) + HugePage - 1) & ~uintptr_t(HugePage - 1);
                r.next = reinterpret_cast<char*>(start);
                r.end = r.next + LineRegionBytes;
                madvise(r.next, LineRegionBytes, MADV_HUGEPAGE); // a hint; without it, plain pages
            }
        }
        if (r.next && size_t(r.end - r.next) >= HeaderSize + size) {
            char* raw = r.next;
            r.next += HeaderSize + size;
            *reinterpret_cast<uint64_t*>(raw) = size;
            return raw + HeaderSize;
        }
    }
    return NewBlock(size);
}

void FreeLine(void* block, int c)
{
    LineRegion& r = Lines();
    std::lock_guard<std::mutex> lock(r.mutex);
    std::memcpy(block, &r.free[c], sizeof(void*));
    CORVALO_POISON(block, LineClassSize(c)); // off limits until handed out again, as the kept small blocks
    r.free[c] = block;
}

void* Allocate(int bytes)
{
    if (bytes < 0)
        return nullptr;
    const int c = ClassOf(size_t(bytes));
    if (c < 0) {
        const int line = LineClassOf(size_t(bytes));
        return line >= 0 ? NewLine(line) : NewBlock(SqliteMemoryBlockSize(size_t(bytes)));
    }
    FreeLists& l = ThreadLists();
    if (void* block = l.head[c]) {
        CORVALO_UNPOISON(block, ClassSize(c));
        std::memcpy(&l.head[c], block, sizeof(void*));
        --l.count[c];
        return block;
    }
    return NewBlock(ClassSize(c));
}

void Release(void* block)
{
    if (!block)
        return;
    const size_t size = SizeOf(block);
    const int line = LineClassOf(size);
    if (line >= 0) {
        FreeLine(block, line);
        return;
    }
    const int c = ClassOf(size);
    if (c >= 0) {
        FreeLists& l = ThreadLists();
        if (!l.retired && l.count[c] < KeepLimit(c)) {
            std::memcpy(block, &l.head[c], sizeof(void*));
            // A kept block is off limits until it is handed out again: under the address
            // sanitizer a read of freed SQLite memory (a column text kept past its statement's
            // next step) is still caught.
            CORVALO_POISON(block, ClassSize(c));
            l.head[c] = block;
            ++l.count[c];
            return;
        }
    }
    std::free(static_cast<char*>(block) - HeaderSize);
}

int BlockSize(void* block)
{
    return block ? int(SizeOf(block)) : 0;
}

void* Reallocate(void* block, int bytes)
{
    if (!block)
        return Allocate(bytes);
    if (bytes < 0)
        return nullptr;
    const size_t size = SizeOf(block);
    const size_t wanted = SqliteMemoryBlockSize(size_t(bytes));
    if (wanted == size)
        return block;
    if (ClassOf(size) >= 0 || ClassOf(wanted) >= 0 || LineClassOf(size) >= 0 || LineClassOf(wanted) >= 0) {
        void* moved = Allocate(bytes);
        if (!moved)
            return nullptr;
        std::memcpy(moved, block, std::min(size, wanted));
        Release(block);
        return moved;
    }
    char* raw = static_cast<char*>(std::realloc(static_cast<char*>(block) - HeaderSize, HeaderSize + wanted));
    if (!raw)
        return nullptr;
    *reinterpret_cast<uint64_t*>(raw) = wanted;
    return raw + HeaderSize;
}

int Roundup(int bytes)
{
    if (bytes <= 0)
        return int(StepSize);
    return int(SqliteMemoryBlockSize(size_t(bytes)));
}

int Init(void*)
{
    return SQLITE_OK;
}

void Shutdown(void*) {}

} // namespace

size_t SqliteMemoryBlockSize(size_t bytes)
{
    const int c = ClassOf(bytes);
    if (c >= 0)
        return ClassSize(c);
    const int line = LineClassOf(bytes);
    if (line >= 0)
        return LineClassSize(line);
    return (bytes + 7) & ~size_t(7);
}

bool InstallSqliteMemory()
{
    static const bool installed = [] {
        static const sqlite3_mem_methods methods = {Allocate, Release, Reallocate, BlockSize,
                                                    Roundup,  Init,    Shutdown,   nullptr};
        return sqlite3_config(SQLITE_CONFIG_MALLOC, &methods) == SQLITE_OK;
    }();
    return installed;
}
