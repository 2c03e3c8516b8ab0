#include <gtest/gtest.h>

#include "model/laptimeindex.h"

#include <cstdint>
#include <vector>

namespace {

struct Held
{
    int32_t lap;
    int32_t time;
};

// The laps at or before `lap`, latest first, below `bound` (0: any), at most `wanted`: read one by
// one, as the index must find them.
std::vector<int32_t> ReadBackwards(const std::vector<Held>& held, int32_t lap, int32_t bound, size_t wanted)
{
    std::vector<int32_t> found;
    for (auto it = held.rbegin(); it != held.rend() && found.size() < wanted; ++it) {
        if (it->lap <= lap && (bound == 0 || it->time < bound))
            found.push_back(it->lap);
    }
    return found;
}

std::vector<int32_t> Visited(const LapTimeIndex& index, int32_t lap, int32_t bound, size_t wanted)
{
    std::vector<int32_t> found;
    index.VisitLatest(
        lap, [bound](int32_t time) { return bound == 0 || time < bound; },
        [&](int32_t at, int32_t) {
            found.push_back(at);
            return found.size() < wanted;
        });
    return found;
}

} // namespace

// Laps of mixed times (long runs of slow ones, every lap number not held), looked up from many
// points with several bounds, before and after laps are dropped: the index finds the laps that
// reading backwards finds.
TEST(LapTimeIndex, FindsTheLatestLapsBelowABoundAsReadingBackwardsDoes)
{
    LapTimeIndex index;
    std::vector<Held> held;
    uint32_t seed = 11;
    const auto next = [&seed](uint32_t below) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % below;
    };
    const auto check = [&](const char* when) {
        for (int32_t lap : {0, 1, 2, 17, 40, 333, 700, 1999, 5000}) {
            for (int32_t bound : {0, 40001, 41000, 50000, 90001}) {
                for (size_t wanted : {size_t(1), size_t(3), size_t(5), size_t(40)})
                    ASSERT_EQ(Visited(index, lap, bound, wanted), ReadBackwards(held, lap, bound, wanted))
                        << when << ", from lap " << lap << " below " << bound << ", " << wanted << " wanted";
            }
        }
    };
    int32_t lap = 0;
    for (int i = 0; i < 1500; ++i) {
        lap += 1 + int32_t(next(3));
        // Fast laps are rare after the first hundred: most of the look-back is past slow ones.
        const int32_t time = i < 100 || next(50) == 0 ? 40000 + int32_t(next(2000)) : 60000 + int32_t(next(40000));
        index.Append(lap, time);
        held.push_back({lap, time});
    }
    ASSERT_EQ(index.size(), qsizetype(held.size()));
    check("filled");
    index.DropAfter(1000);
    while (!held.empty() && held.back().lap > 1000)
        held.pop_back();
    ASSERT_EQ(index.size(), qsizetype(held.size()));
    check("after a drop");
    for (int i = 0; i < 100; ++i) {
        lap = 1001 + i;
        index.Append(lap, 40500);
        held.push_back({lap, 40500});
    }
    check("filled again");
    index.DropAfter(0);
    EXPECT_EQ(index.size(), 0);
    EXPECT_TRUE(Visited(index, 5000, 0, 5).empty());
}
