#include <gtest/gtest.h>

#include "model/orderinginsertion.h"

#include <QList>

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

TEST(OrderingEntry, LengthensWithClearedEntriesAndLeavesEntryZeroAlone)
{
    TArrayOfScoreboard order{TScoreboard{}, TScoreboard{4, 9}};
    SetOrderingEntry(order, 3, 7);
    EXPECT_EQ(order, (TArrayOfScoreboard{TScoreboard{}, TScoreboard{4, 9}, TScoreboard{-1, 0}, TScoreboard{7, 0}}));
    SetOrderingEntry(order, 1, 2, 5); // the value form
    SetOrderingEntry(order, 3, 8);    // keeps the value
    EXPECT_EQ(order[1], (TScoreboard{2, 5}));
    EXPECT_EQ(order[3], (TScoreboard{8, 0}));
    SetOrderingEntry(order, 0, 6, 6);
    SetOrderingEntry(order, -3, 6);
    EXPECT_EQ(order[0], TScoreboard{});
    EXPECT_EQ(order.size(), 4);
}
