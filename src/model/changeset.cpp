#include "model/changeset.h"

#include <algorithm>
#include <utility>

void ModelChangeSet::markReset()
{
    for (const int32_t index : changed_)
        cars_[static_cast<size_t>(index)] = 0;
    changed_.clear();
    allCars_ = 0;
    session_ |= SessionChangeReset;
}

std::vector<std::pair<int32_t, int32_t>> ModelChangeSet::changedCarRanges() const
{
    std::vector<int32_t> sorted = changed_;
    std::sort(sorted.begin(), sorted.end());
    std::vector<std::pair<int32_t, int32_t>> ranges;
    for (const int32_t index : sorted) {
        if (!ranges.empty() && ranges.back().second + 1 == index)
            ranges.back().second = index;
        else
            ranges.emplace_back(index, index);
    }
    return ranges;
}

void ModelChangeSet::clear()
{
    for (const int32_t index : changed_)
        cars_[static_cast<size_t>(index)] = 0;
    changed_.clear();
    allCars_ = 0;
    session_ = 0;
    BestSectionsChanged = false;
    LapDataChanged = false;
    BestLapChanged = false;
}

ModelChangeSet ModelChangeSet::take()
{
    ModelChangeSet taken;
    std::swap(taken, *this);
    // The empty set that stays keeps no memory of the taken one's size; it grows again as cars
    // are marked, which costs one allocation per drain at most.
    return taken;
}

ModelChangeSet ModelChangeSet::takeMarks()
{
    ModelChangeSet taken = take();
    BestSectionsChanged = taken.BestSectionsChanged;
    LapDataChanged = taken.LapDataChanged;
    BestLapChanged = taken.BestLapChanged;
    return taken;
}
