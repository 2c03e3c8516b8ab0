/*
 * Small lists with known results pin down both sorts, which work in place. SortLaps orders lap
 * records by time and rewrites missing times, while SortIntegers orders only the front part of a
 * list, up to a given index.
 */
#include "model/lapsort.h"

#include <gtest/gtest.h>

namespace {

// Laps are numbered from 1 in the order given, so a test can tell after sorting where a lap came
// from.
TLapTimesArray Laps(std::initializer_list<int64_t> times)
{
    TLapTimesArray laps;
    int32_t number = 0;
    for (int64_t t : times) {
        TLapTimes lap;
        lap.Lap = ++number;
        lap.LapTime = t;
        laps << lap;
    }
    return laps;
}

QList<int64_t> TimesOf(const TLapTimesArray& laps)
{
    QList<int64_t> times;
    for (const TLapTimes& lap : laps)
        times << lap.LapTime;
    return times;
}

TEST(LapSort, LapsWithoutATimeGoLastWithTheirStandInTime)
{
    TLapTimesArray laps = Laps({0, 95000, 93000});
    SortLaps(laps);
    // The 0 of lap 1 is overwritten in the record itself, so callers no longer find 0 there after
    // a sort.
    EXPECT_EQ(TimesOf(laps), (QList<int64_t>{93000, 95000, 3599999}));
    ASSERT_EQ(laps.size(), 3);
    EXPECT_EQ(laps[0].Lap, 3);
    EXPECT_EQ(laps[2].Lap, 1);
}

TEST(LapSort, OrdersAnyListFastestFirst)
{
    TLapTimesArray laps = Laps({91000, 90500, 0, 92000, 90500, 89000, 0, 95000, 90000});
    SortLaps(laps);
    EXPECT_EQ(TimesOf(laps), (QList<int64_t>{89000, 90000, 90500, 90500, 91000, 92000, 95000, 3599999, 3599999}));
}

TEST(LapSort, FewerThanTwoLapsAreLeftAlone)
{
    TLapTimesArray one = Laps({0});
    SortLaps(one);
    ASSERT_EQ(one.size(), 1);
    // A lone untimed lap keeps its 0, unlike in longer lists.
    EXPECT_EQ(one[0].LapTime, 0);
    TLapTimesArray none;
    SortLaps(none);
    EXPECT_TRUE(none.isEmpty());
}

TEST(LapSort, SortsIntegersUpToTheHighIndex)
{
    struct Case
    {
        QList<int32_t> values;
        qsizetype highIndex;
        QList<int32_t> sorted;
    };
    // The high index is inclusive: 1 sorts just 5 and 3, 0 and -1 change nothing, and 40 sorts the
    // whole list.
    for (const Case& c :
         {Case{{5, 3, 9, 1}, 3, {1, 3, 5, 9}}, Case{{5, 3, 9, 1}, 1, {3, 5, 9, 1}}, Case{{5, 3, 9, 1}, 0, {5, 3, 9, 1}},
          Case{{5, 3, 9, 1}, -1, {5, 3, 9, 1}}, Case{{5, 3, 9, 1}, 40, {1, 3, 5, 9}}, Case{{}, 3, {}},
          Case{{2, 2, -7, 2, 0, -7}, 5, {-7, -7, 0, 2, 2, 2}}}) {
        QList<int32_t> values = c.values;
        SortIntegers(values, c.highIndex);
        EXPECT_EQ(values, c.sorted) << c.highIndex;
    }
}

} // namespace
