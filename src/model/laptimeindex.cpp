#include "model/laptimeindex.h"

#include <algorithm>
#include <limits>

namespace {

// The smallest time of a block that holds no lap.
constexpr int32_t kEmptyBlock = std::numeric_limits<int32_t>::max();

} // namespace

void LapTimeIndex::Append(int32_t lap, int32_t time)
{
    entries_.push_back({lap, time});
    const qsizetype block = (size() - 1) / kBlock;
    if (block >= leaves_) {
        // Twice the leaves: the blocks move to the new leaf row and the tree is built over them.
        const qsizetype leaves = std::max<qsizetype>(4, 2 * leaves_);
        std::vector<int32_t> tree(size_t(2 * leaves), kEmptyBlock);
        for (qsizetype b = 0; b < leaves_; ++b)
            tree[size_t(leaves + b)] = tree_[size_t(leaves_ + b)];
        for (qsizetype node = leaves - 1; node >= 1; --node)
            tree[size_t(node)] = std::min(tree[size_t(2 * node)], tree[size_t(2 * node + 1)]);
        tree_ = std::move(tree);
        leaves_ = leaves;
    }
    // Only this block gained a time: its leaf and the nodes above it take the smaller of theirs
    // and the new one, up to the first node that already held a time not above it.
    for (size_t node = size_t(leaves_ + block); node >= 1 && time < tree_[node]; node /= 2)
        tree_[node] = time;
}

void LapTimeIndex::DropAfter(int32_t lap)
{
    const qsizetype kept = LastAtOrBefore(lap) + 1;
    if (kept == size())
        return;
    const qsizetype lastBlock = (size() - 1) / kBlock;
    entries_.resize(size_t(kept));
    for (qsizetype b = kept / kBlock; b <= lastBlock; ++b)
        UpdateBlock(b);
}

qsizetype LapTimeIndex::LastAtOrBefore(int32_t lap) const
{
    // A look mostly starts at or after the last lap held: the search, over cold entries, is left out.
    if (entries_.empty() || entries_.back().Lap <= lap)
        return size() - 1;
    const auto after =
        std::upper_bound(entries_.cbegin(), entries_.cend(), lap, [](int32_t l, const Entry& e) { return l < e.Lap; });
    return qsizetype(after - entries_.cbegin()) - 1;
}

void LapTimeIndex::UpdateBlock(qsizetype b)
{
    int32_t smallest = kEmptyBlock;
    const qsizetype end = std::min(size(), (b + 1) * kBlock);
    for (qsizetype k = b * kBlock; k < end; ++k)
        smallest = std::min(smallest, entries_[size_t(k)].Time);
    size_t node = size_t(leaves_ + b);
    tree_[node] = smallest;
    for (node /= 2; node >= 1; node /= 2)
        tree_[node] = std::min(tree_[2 * node], tree_[2 * node + 1]);
}
