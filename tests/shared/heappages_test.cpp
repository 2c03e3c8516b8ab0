#include <gtest/gtest.h>

#include "shared/platform/heappages.h"

#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

namespace {

// Blocks of the size of a lap's records, each filled with a pattern of its own.
std::vector<std::unique_ptr<uint32_t[]>> FilledBlocks(size_t count, size_t words, uint32_t seed)
{
    std::vector<std::unique_ptr<uint32_t[]>> blocks;
    for (size_t b = 0; b < count; ++b) {
        blocks.push_back(std::make_unique<uint32_t[]>(words));
        for (size_t w = 0; w < words; ++w)
            blocks.back()[w] = seed ^ uint32_t(b * 2654435761u + w);
        AdviseHugePagesForHeapGrowth();
    }
    return blocks;
}

bool HoldsPattern(const std::vector<std::unique_ptr<uint32_t[]>>& blocks, size_t words, uint32_t seed)
{
    for (size_t b = 0; b < blocks.size(); ++b)
        for (size_t w = 0; w < words; ++w)
            if (blocks[b][w] != (seed ^ uint32_t(b * 2654435761u + w)))
                return false;
    return true;
}

} // namespace

// The heap grows by some 50 MB in lap-sized blocks while its growth is advised, from two threads
// at once: every byte written before and after the advice reads back.
TEST(HeapPages, AdvisedHeapGrowthKeepsEveryByte)
{
    constexpr size_t Words = 1536; // 6 KB
    AdviseHugePagesForHeapGrowth();
    std::vector<std::unique_ptr<uint32_t[]>> other;
    std::thread worker([&] { other = FilledBlocks(2000, Words, 0x5a5a5a5au); });
    const auto blocks = FilledBlocks(6000, Words, 0x12345678u);
    worker.join();
    AdviseHugePagesForHeapGrowth();
    EXPECT_TRUE(HoldsPattern(blocks, Words, 0x12345678u));
    EXPECT_TRUE(HoldsPattern(other, Words, 0x5a5a5a5au));
}
