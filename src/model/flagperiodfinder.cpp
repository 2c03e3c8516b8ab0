/*
 * The constructor turns the period starts into a non-decreasing array, which the lookups search by
 * bisection. Nothing else of the history is kept, so a finder must be built again when the history
 * changes.
 */
#include "model/flagperiodfinder.h"

#include <algorithm>
#include <limits>

FlagPeriodFinder::FlagPeriodFinder(const ArrayOfFlagInfo& history)
{
    reach_.reserve(size_t(history.size()));
    int64_t latest = std::numeric_limits<int64_t>::min();
    for (const TFlagInfo& period : history) {
        latest = std::max<int64_t>(latest, period.Elapsed);
        reach_.push_back(latest);
    }
}

int FlagPeriodFinder::PeriodAt(int64_t elapsed) const
{
    // The first period that starts after the time is the first one whose running maximum does.
    const auto after = std::upper_bound(reach_.begin(), reach_.end(), elapsed);
    return static_cast<int>(after - reach_.begin()) - 1;
}

int FlagPeriodFinder::PeriodOrFirstAt(int64_t elapsed) const
{
    if (reach_.empty())
        return -1;
    return std::max(PeriodAt(elapsed), 0);
}

std::vector<FlagPeriodRange> FlagPeriodFinder::Ranges() const
{
    std::vector<FlagPeriodRange> ranges;
    const size_t count = reach_.size();
    for (size_t k = 0; k < count; ++k) {
        const int64_t from = k == 0 ? std::numeric_limits<int64_t>::min() : reach_[k];
        const int64_t to = k + 1 < count ? reach_[k + 1] : std::numeric_limits<int64_t>::max();
        // Starts 0, 100, 50, 200 give the maxima 0, 100, 100, 200: period 1 would span 100 to 100
        // and is dropped, and period 2 gets 100 to 200.
        if (to > from)
            ranges.push_back({from, to, static_cast<int>(k)});
    }
    return ranges;
}
