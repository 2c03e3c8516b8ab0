#include <gtest/gtest.h>

#include "model/crossinghistory.h"

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

namespace {

TCrossingEntry HistoryEntryAt(int64_t elapsed, int32_t lap)
{
    TCrossingEntry entry;
    entry.ElapsedTime = elapsed;
    entry.Lap = lap;
    return entry;
}

std::vector<int64_t> HistoryTimes(const TCrossingEntryList& list)
{
    std::vector<int64_t> times;
    for (qsizetype k = 0; k < list.size(); ++k)
        times.push_back(list.at(k).ElapsedTime);
    return times;
}

} // namespace

// Crossings filed late are moved into place across the blocks of a long line, exactly as a plain
// list sorted by elapsed time (stable: a crossing goes behind those not later than it).
TEST(CrossingHistoryTest, LongLineKeepsElapsedOrderAcrossBlocks)
{
    LineCrossingHistory history;
    std::vector<TCrossingEntry> expected;
    std::mt19937 random(7);
    const int count = int(3 * TCrossingEntryList::kBlockSize + 100);
    int moved = 0;
    for (int k = 0; k < count; ++k) {
        // Mostly in order; now and then a crossing that was made a few hundred crossings earlier.
        const int64_t elapsed = 1000 * int64_t(k) - (k % 97 == 0 ? int64_t(random() % 400000) : 0);
        const TCrossingEntry entry = HistoryEntryAt(elapsed, k);
        history.Insert(0, entry, [&](const TCrossingEntry&) { ++moved; });
        const auto at = std::upper_bound(expected.begin(), expected.end(), elapsed,
                                         [](int64_t t, const TCrossingEntry& e) { return t < e.ElapsedTime; });
        moved -= int(expected.end() - at);
        expected.insert(at, entry);
    }
    const TCrossingEntryList& list = history.Lines().at(0).Crossings;
    ASSERT_EQ(list.size(), count);
    EXPECT_EQ(moved, 0); // every crossing moved past was seen once
    for (qsizetype k = 0; k < list.size(); ++k)
        ASSERT_EQ(list.at(k), expected[size_t(k)]) << k;
    EXPECT_EQ(history.Count(), count);
    EXPECT_GE(list.capacity(), count);
    EXPECT_LT(list.capacity(), count + TCrossingEntryList::kBlockSize); // at most one block stands unused
}

// A copy of the history shares the entries until one side writes; a write leaves the other as it was.
TEST(CrossingHistoryTest, CopyKeepsItsEntriesWhenTheOriginalChanges)
{
    LineCrossingHistory history;
    for (int k = 0; k < TCrossingEntryList::kBlockSize + 10; ++k)
        history.Insert(0, HistoryEntryAt(10 * k, k), [](const TCrossingEntry&) {});
    const LineCrossingHistory copy = history;
    const std::vector<int64_t> before = HistoryTimes(copy.Lines().at(0).Crossings);
    EXPECT_TRUE(copy == history);

    history.Line(0).Crossings[3].ElapsedTime = 35;
    history.Insert(0, HistoryEntryAt(15, 99), [](const TCrossingEntry&) {});
    history.Insert(0, HistoryEntryAt(1000000, 100), [](const TCrossingEntry&) {});

    EXPECT_EQ(HistoryTimes(copy.Lines().at(0).Crossings), before);
    EXPECT_FALSE(copy == history);
    EXPECT_EQ(history.Lines().at(0).Crossings.size(), copy.Lines().at(0).Crossings.size() + 2);
    EXPECT_EQ(history.Lines().at(0).Crossings.at(2).ElapsedTime, 15);
}

// A record's text takes the same id as the same plain text, whichever comes first, and again after
// the history is cleared (where the ids start afresh).
TEST(CrossingHistoryTest, RecordTextsTakeTheIdsOfTheirPlainTexts)
{
    LineCrossingHistory history;
    const uint32_t seven = history.Intern(QStringLiteral("7"));
    EXPECT_EQ(history.Intern(InternedText(QStringLiteral("7"))), seven);
    const uint32_t flag = history.Intern(InternedText(QStringLiteral("Y")));
    EXPECT_EQ(history.Intern(QStringLiteral("Y")), flag);
    EXPECT_EQ(history.InternShort(InternedText(QStringLiteral("Y"))), flag);
    EXPECT_NE(flag, seven);
    EXPECT_EQ(history.Intern(InternedText()), 0u);
    EXPECT_EQ(history.Intern(InternedText(QString(QLatin1StringView("")))), 0u);
    EXPECT_EQ(history.Text(flag), "Y");

    history.Clear();
    const uint32_t first = history.Intern(InternedText(QStringLiteral("Y")));
    EXPECT_EQ(first, 1u);
    EXPECT_EQ(history.Text(first), "Y");
    EXPECT_EQ(history.Intern(QStringLiteral("7")), 2u);
    EXPECT_EQ(history.Intern(InternedText(QStringLiteral("7"))), 2u);
}
