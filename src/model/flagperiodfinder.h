#pragma once

// Which flag period of the session's flag history was in force at an elapsed time.
//
// The period in force at a time t is the last period that started at or before t: with k the
// first period in list order that starts after t, it is period k - 1. The history is normally in
// order of start; a period listed after a later one still follows that rule, so the finder
// searches the running maximum of the starts, which gives the same answer as walking the list
// from its start, in logarithmic time.

#include "model/sessionrecords.h"

#include <cstdint>
#include <vector>

// The elapsed times [from, to) in which one period is in force.
struct FlagPeriodRange
{
    int64_t from = 0;
    int64_t to = 0;
    int period = 0; // index in the flag history
};

class FlagPeriodFinder
{
public:
    explicit FlagPeriodFinder(const ArrayOfFlagInfo& history);

    bool empty() const { return reach_.empty(); }

    // The period in force at `elapsed`, or -1 when no period had started by then.
    int PeriodAt(int64_t elapsed) const;
    // The same, but a time before every period counts as the first period; -1 only without periods.
    int PeriodOrFirstAt(int64_t elapsed) const;

    // The ranges of PeriodOrFirstAt in order of time, each period once at most (a period that is
    // never in force has none): the first starts at INT64_MIN, the last ends at INT64_MAX.
    std::vector<FlagPeriodRange> Ranges() const;

private:
    std::vector<int64_t> reach_; // entry k: the latest start of periods 0 .. k
};
