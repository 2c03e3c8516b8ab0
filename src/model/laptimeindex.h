#pragma once

// Laps of a car remembered with one time each (a section time), in lap order, searchable for the
// latest laps whose time is below a bound. An average that wants the last few laps that are not
// outliers finds each in O(log n) steps instead of reading every lap back to lap 1, however many
// slower laps lie in between: the laps are kept in blocks of 16 under a tree of the smallest time
// of each block (about 9 bytes a lap).

#include <QtGlobal>

#include <cstdint>
#include <vector>

class LapTimeIndex
{
public:
    // Appends a lap after the last one held.
    void Append(int32_t lap, int32_t time);
    // Drops the laps after `lap`.
    void DropAfter(int32_t lap);
    qsizetype size() const { return qsizetype(entries_.size()); }

    // Visits the held laps at or before `lap`, latest first, whose time passes `passes` (a test
    // that every time below a passing one passes too), until `visit(lap, time)` returns false.
    template <class Passes, class Visit> void VisitLatest(int32_t lap, const Passes& passes, const Visit& visit) const
    {
        for (qsizetype k = FindLast(LastAtOrBefore(lap), passes); k >= 0; k = FindLast(k - 1, passes)) {
            if (!visit(entries_[size_t(k)].Lap, entries_[size_t(k)].Time))
                return;
        }
    }

private:
    static constexpr qsizetype kBlock = 16;

    struct Entry
    {
        int32_t Lap;
        int32_t Time;
    };

    // The index of the last held lap at or before `lap`, or -1.
    qsizetype LastAtOrBefore(int32_t lap) const;
    // The smallest time of block `b` into its leaf, and up the tree.
    void UpdateBlock(qsizetype b);

    // The largest index at or before `last` whose time passes, or -1.
    template <class Passes> qsizetype FindLast(qsizetype last, const Passes& passes) const
    {
        if (last < 0)
            return -1;
        const qsizetype block = last / kBlock;
        for (qsizetype k = last; k >= block * kBlock; --k) {
            if (passes(entries_[size_t(k)].Time))
                return k;
        }
        const qsizetype found = FindLastBlock(1, 0, leaves_, block - 1, passes);
        if (found < 0)
            return -1;
        for (qsizetype k = found * kBlock + kBlock - 1; k >= found * kBlock; --k) {
            if (passes(entries_[size_t(k)].Time))
                return k;
        }
        return -1;
    }

    // The largest block at or before `last` under node `node` (covering blocks [lo, hi)) that holds
    // a time that passes, or -1.
    template <class Passes>
    qsizetype FindLastBlock(size_t node, qsizetype lo, qsizetype hi, qsizetype last, const Passes& passes) const
    {
        if (lo > last || hi <= lo || !passes(tree_[node]))
            return -1;
        if (hi - lo == 1)
            return lo;
        const qsizetype mid = lo + (hi - lo) / 2;
        const qsizetype right = FindLastBlock(2 * node + 1, mid, hi, last, passes);
        return right >= 0 ? right : FindLastBlock(2 * node, lo, mid, last, passes);
    }

    std::vector<Entry> entries_;
    qsizetype leaves_ = 0;      // blocks the tree can hold, a power of two
    std::vector<int32_t> tree_; // node 1 the root, node n's children 2n and 2n+1, block b at leaves_ + b
};
