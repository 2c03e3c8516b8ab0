#include "model/lapsort.h"

#include <algorithm>
#include <exception>
#include <utility>

namespace {

// Quicksort with the middle element's key as the pivot, ascending. The smaller part is sorted by
// recursion and the larger one by the loop, so the depth stays logarithmic.
template <class T, class Key> void QuickSort(QList<T>& list, qsizetype lo, qsizetype hi, Key key)
{
    while (lo < hi) {
        qsizetype i = lo;
        qsizetype j = hi;
        const auto pivot = key(list.at(lo + (hi - lo) / 2));
        while (i <= j) {
            while (key(list.at(i)) < pivot)
                ++i;
            while (pivot < key(list.at(j)))
                --j;
            if (i <= j) {
                if (i != j)
                    std::swap(list[i], list[j]);
                ++i;
                --j;
            }
        }
        if (j - lo < hi - i) {
            QuickSort(list, lo, j, key);
            lo = i;
        } else {
            QuickSort(list, i, hi, key);
            hi = j;
        }
    }
}

} // namespace

void SortLaps(TLapTimesArray& laps)
{
    if (laps.size() < 2)
        return;
    try {
        for (TLapTimes& lap : laps)
            if (lap.LapTime == 0)
                lap.LapTime = UntimedLapTime;
        QuickSort(laps, 0, laps.size() - 1, [](const TLapTimes& lap) { return lap.LapTime; });
    } catch (const std::exception&) {
        // A failed ordering leaves the list as far as it got.
    }
}

void SortIntegers(QList<int32_t>& values, qsizetype highIndex)
{
    highIndex = std::min(highIndex, values.size() - 1);
    if (highIndex < 1)
        return;
    QuickSort(values, 0, highIndex, [](int32_t value) { return value; });
}
