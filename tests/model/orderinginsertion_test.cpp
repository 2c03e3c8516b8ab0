#include <gtest/gtest.h>

#include "model/orderinginsertion.h"
#include "support/seededrandom.h"

#include <QList>

#include <utility>
#include <vector>

namespace {

QList<int32_t> Indexes(const TArrayOfScoreboard& order)
{
    QList<int32_t> indexes;
    for (qsizetype k = 1; k < order.size(); ++k)
        indexes << order[k].CompetitorIndex;
    return indexes;
}

} // namespace

TEST(OrderingInsertion, EqualKeysKeepListOrderAndEntryZeroStays)
{
    const QList<int> keys{3, 1, 3, 2, 1};
    TArrayOfScoreboard order{TScoreboard{77, 88}, TScoreboard{5, 5}, TScoreboard{6, 6}};
    OrderingInsertion insertion(order, keys.size());
    for (int32_t i = 0; i < keys.size(); ++i)
        insertion.Insert(i, [&](int32_t a, int32_t b) { return keys[a] < keys[b]; });
    insertion.CutToPlaced();

    EXPECT_EQ(Indexes(order), (QList<int32_t>{1, 4, 3, 0, 2}));
    ASSERT_EQ(order.size(), 6);
    EXPECT_EQ(order[0], (TScoreboard{77, 88}));
    EXPECT_EQ(order[1].Value, 0);
}

TEST(OrderingInsertion, EmptyOrderingGetsAZeroEntryZero)
{
    TArrayOfScoreboard order;
    OrderingInsertion insertion(order, 2);
    insertion.Append(1, 9);
    insertion.CutToPlaced();
    ASSERT_EQ(order.size(), 2);
    EXPECT_EQ(order[0], TScoreboard{});
    EXPECT_EQ(order[1], (TScoreboard{1, 9}));
}

TEST(OrderingInsertion, PassEndsAtFirstPairLeftAloneUnlessRuleSaysPassOn)
{
    // Slots 1..3 hold 0, 1, 2; the rule would put 1 ahead of 0. A new car 3 that stays behind 2
    // ends a plain pass at once, but a pass that goes on compares every pair up to the first slot.
    const auto build = [](TArrayOfScoreboard& order, auto rule) {
        OrderingInsertion insertion(order, 4);
        insertion.Append(0);
        insertion.Append(1);
        insertion.Append(2);
        insertion.Insert(3, rule);
    };
    TArrayOfScoreboard plain;
    build(plain, [](int32_t a, int32_t b) { return a == 1 && b == 0; });
    EXPECT_EQ(Indexes(plain), (QList<int32_t>{0, 1, 2, 3}));

    TArrayOfScoreboard passing;
    build(passing, [](int32_t a, int32_t b) { return a == 1 && b == 0 ? OrderStep::GoesAhead : OrderStep::PassesOn; });
    EXPECT_EQ(Indexes(passing), (QList<int32_t>{1, 0, 2, 3}));
}

// For a rule that is a strict weak ordering, placing by bisection gives the order of the
// insertion one slot at a time, ties included, at every length of the ordering.
TEST(OrderingInsertion, SortedInsertionGivesTheOneByOneOrder)
{
    uint32_t state = 12345;
    const auto next = [&](uint32_t bound) {
        state = state * 1664525u + 1013904223u;
        return (state >> 8) % bound;
    };
    for (int round = 0; round < 200; ++round) {
        const int count = 1 + int(next(70));
        const uint32_t spread = 1 + next(12); // few distinct keys: many ties
        QList<std::pair<int, int>> keys;
        for (int i = 0; i < count; ++i)
            keys.append({int(next(spread)), int(next(3))});
        // By the first key descending, then by the second ascending.
        const auto ahead = [&](int32_t a, int32_t b) {
            return keys[a].first != keys[b].first ? keys[a].first > keys[b].first : keys[a].second < keys[b].second;
        };
        TArrayOfScoreboard oneByOne;
        TArrayOfScoreboard sorted;
        OrderingInsertion slow(oneByOne, count + 2);
        OrderingInsertion fast(sorted, count + 2);
        for (int32_t i = 0; i < count; ++i) {
            const int slowSlot = slow.Insert(i, ahead);
            EXPECT_EQ(fast.InsertSorted(i, ahead), slowSlot) << round << " " << i;
            ASSERT_EQ(sorted, oneByOne) << round << " " << i;
        }
    }
}

// Sorting from the order held before gives the order of the insertion one slot at a time, ties
// included, whatever the held order holds: the order itself slightly changed, garbage, cars that
// left, cars given twice or indexes outside the list.
TEST(OrderingInsertion, SortFromHeldOrderGivesTheOneByOneOrder)
{
    uint32_t state = 4242;
    const auto next = [&](uint32_t bound) {
        state = state * 1664525u + 1013904223u;
        return int((state >> 8) % bound);
    };
    const int listSize = 70;
    QList<std::pair<int, int>> keys(listSize);
    TArrayOfScoreboard held;
    for (int round = 0; round < 300; ++round) {
        // A few cars change their keys, as between two messages; now and then all of them.
        const bool all = round % 25 == 0;
        for (int i = 0; i < listSize; ++i)
            if (all || next(20) == 0)
                keys[i] = {next(1 + round % 9), next(3)};
        const auto ahead = [&](int32_t a, int32_t b) {
            return keys[a].first != keys[b].first ? keys[a].first > keys[b].first : keys[a].second < keys[b].second;
        };
        QList<int32_t> cars;
        for (int32_t i = 0; i < listSize; ++i)
            if (next(10) != 0)
                cars.append(i);
        if (round % 7 == 3) {
            held.append(TScoreboard{-1, 3});
            held.append(TScoreboard{listSize + 5, 0});
            if (held.size() > 2)
                held.append(held.at(1));
        }
        if (round % 50 == 0)
            held = TArrayOfScoreboard{TScoreboard{77, 88}};

        TArrayOfScoreboard expected{held.isEmpty() ? TScoreboard{} : held.at(0)};
        OrderingInsertion insertion(expected, cars.size());
        for (const int32_t i : cars)
            insertion.Insert(i, ahead);
        insertion.CutToPlaced();
        SortFromHeldOrder(held, cars.constData(), cars.size(), listSize, ahead);
        ASSERT_EQ(held, expected) << round;
    }
}

// A kept order in which a few cars are marked at each rebuild (their keys nudged so that most
// keep their slot, some pass a neighbour or tie with it, some leave or come back) gives the full
// sort's order at every rebuild, with each entry's value that of its car. Where it tells that no
// car moved, the cars stand in the slots of the last rebuild.
TEST(KeptOrder, MovingTheMarkedCarsGivesTheFullSort)
{
    SeededRandom random(777);
    const auto next = [&](int bound) { return int(random.between(0, bound - 1)); };
    const int listSize = 40;
    QList<std::pair<int, int>> keys(listSize);
    QList<int32_t> values(listSize);
    QList<bool> takesPart(listSize, true);
    for (int i = 0; i < listSize; ++i)
        keys[i] = {next(400), next(3)};
    KeptOrder<std::pair<int, int>> kept;
    TArrayOfScoreboard order;
    int unmoved = 0;
    for (int round = 0; round < 2000; ++round) {
        QList<int32_t> lastCars;
        for (qsizetype k = 1; k < order.size(); ++k)
            lastCars.append(order[k].CompetitorIndex);
        kept.BeginMarked(listSize);
        const int changes = round == 0 ? 0 : 1 + next(round % 10 == 0 ? 9 : 3);
        QList<int32_t> marked;
        for (int c = 0; c < changes; ++c) {
            const int32_t car = next(listSize);
            if (marked.contains(car))
                continue;
            marked.append(car);
            if (next(15) == 0)
                takesPart[car] = !takesPart[car];
            else if (next(4) == 0)
                keys[car] = keys[next(listSize)]; // a tie with another car
            else
                keys[car].first += next(21) - 10;
            values[car] = next(9);
            kept.Mark(car);
        }
        QList<int32_t> cars;
        for (int32_t i = 0; i < listSize; ++i)
            if (takesPart[i])
                cars.append(i);
        const bool sameAsLast =
            kept.Finish(order, cars.constData(), cars.size(), listSize, keys.constData(), values.constData());
        if (sameAsLast) {
            ++unmoved;
            QList<int32_t> orderCars;
            for (qsizetype k = 1; k < order.size(); ++k)
                orderCars.append(order[k].CompetitorIndex);
            ASSERT_EQ(orderCars, lastCars) << round;
        }

        TArrayOfScoreboard expected;
        SortFromHeldOrderByKey(expected, cars.constData(), cars.size(), listSize, keys.constData());
        for (qsizetype k = 1; k < expected.size(); ++k)
            expected[k].Value = values[expected[k].CompetitorIndex];
        ASSERT_EQ(order, expected) << round;
    }
    EXPECT_GT(unmoved, 0); // the rebuilds in which the cars kept their slots were told apart
}

// The equal entries at the front and at the back of two orderings, for a difference at every
// slot of every length up to a few blocks of eight, and for none.
TEST(OrderingEntries, EqualRunsAtTheFrontAndBackStopAtTheFirstDifference)
{
    for (qsizetype count = 0; count <= 27; ++count) {
        TArrayOfScoreboard a;
        for (qsizetype k = 0; k < count; ++k)
            a.append(TScoreboard{int32_t(k), int32_t(k % 4)});
        EXPECT_EQ(EqualEntriesAtFront(a.constData(), a.constData(), count), count);
        EXPECT_EQ(EqualEntriesAtBack(a.constData(), a.constData(), count), count);
        for (qsizetype at = 0; at < count; ++at) {
            for (const bool inValue : {false, true}) {
                TArrayOfScoreboard b = a;
                (inValue ? b[at].Value : b[at].CompetitorIndex) += 1;
                EXPECT_EQ(EqualEntriesAtFront(a.constData(), b.constData(), count), at) << count << " " << at;
                EXPECT_EQ(EqualEntriesAtBack(a.constData(), b.constData(), count), count - at - 1)
                    << count << " " << at;
            }
        }
    }
}

// Each car is written with its own value (0 without values), for every length up to a few blocks
// of eight, cars in any order; nothing past the last entry is written.
TEST(OrderingEntries, WrittenCarByCarWithTheirValues)
{
    const int32_t values[] = {50, 51, 52, 53, 54, 55, 56, 57, 58, 59, 60, 61, 62, 63, 64, 65, 66, 67, 68, 69};
    for (std::size_t count = 0; count <= 19; ++count) {
        std::vector<int32_t> cars;
        for (std::size_t k = 0; k < count; ++k)
            cars.push_back(int32_t((7 * k + 3) % 20));
        for (const bool withValues : {false, true}) {
            std::vector<TScoreboard> entries(count + 1, TScoreboard{-1, -1});
            WriteOrderEntries(entries.data(), cars.data(), count, withValues ? values : nullptr);
            for (std::size_t k = 0; k < count; ++k)
                EXPECT_EQ(entries[k], (TScoreboard{cars[k], withValues ? values[cars[k]] : 0})) << count << " " << k;
            EXPECT_EQ(entries[count], (TScoreboard{-1, -1})) << count;
        }
    }
}

TEST(OrderingEntry, LengthensWithClearedEntriesAndLeavesEntryZeroAlone)
{
    TArrayOfScoreboard order{TScoreboard{}, TScoreboard{4, 9}};
    SetOrderingEntry(order, 3, 7);
    EXPECT_EQ(order, (TArrayOfScoreboard{TScoreboard{}, TScoreboard{4, 9}, TScoreboard{-1, 0}, TScoreboard{7, 0}}));
    SetOrderingEntry(order, 1, 2, 5); // the value form
    SetOrderingEntry(order, 3, 8);    // keeps the value
    ASSERT_EQ(order.size(), 4);
    EXPECT_EQ(order[1], (TScoreboard{2, 5}));
    EXPECT_EQ(order[3], (TScoreboard{8, 0}));
    SetOrderingEntry(order, 0, 6, 6);
    SetOrderingEntry(order, -3, 6);
    EXPECT_EQ(order[0], TScoreboard{});
    EXPECT_EQ(order.size(), 4);
}
