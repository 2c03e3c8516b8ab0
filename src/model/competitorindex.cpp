/*
 * Looks cars up by number through a hash table that maps a number to the list positions of the
 * cars carrying it. Find checks that the table still belongs to the list, probes it, compares the
 * answer with the cars themselves and rebuilds when either check fails. Rebuild, Appended and
 * Clear change the table and each takes a new stamp, which tells holders of an older answer to ask
 * again.
 */
#include "model/competitorindex.h"

#include "shared/asciitext.h"

#include <algorithm>
#include <atomic>

namespace {

// Find returns a reference, so the empty answer needs an object that outlives the call.
const QList<int32_t> NoIndexes;

uint64_t NextStamp()
{
    // One counter serves all indexes, so no two share a stamp. The first stamp is 1, which leaves
    // 0 to an index never built.
    static std::atomic<uint64_t> last{0};
    return last.fetch_add(1, std::memory_order_relaxed) + 1;
}

size_t HashOf(const QString& number)
{
    const char16_t* c = reinterpret_cast<const char16_t*>(number.constData());
    const auto n = static_cast<size_t>(number.size());
    uint64_t h = n * 0x9E3779B97F4A7C15ull;
    for (size_t k = 0; k < n; ++k)
        h = (h ^ c[k]) * 0x100000001B3ull;
    h ^= h >> 29;
    // Callers mask off the low bits, so the better mixed upper half of the product is shifted down
    // to them.
    return static_cast<size_t>(h * 0xD6E8FEB86659FD93ull >> 32);
}

} // namespace

const QList<int32_t>& CompetitorNumberIndex::Find(const ArrayOfCompetitors& list, const QString& number)
{
    if (!FollowsList(list))
        Rebuild(list);
    if (const Entry* found = Lookup(number)) {
        if (HoldsNumber(list, found->indexes, number))
            return found->indexes;
        Rebuild(list); // a car changed its number in place
        found = Lookup(number);
        return found ? found->indexes : NoIndexes;
    }
    // A miss is confirmed against the list: it may have been refilled in place.
    for (const TCompetitorInfo& competitor : list) {
        if (competitor.Number == number) {
            Rebuild(list);
            const Entry* found = Lookup(number);
            return found ? found->indexes : NoIndexes;
        }
    }
    return NoIndexes;
}

void CompetitorNumberIndex::Rebuild(const ArrayOfCompetitors& list)
{
    entries_.clear();
    slots_.assign(64, 0);
    for (qsizetype i = 0; i < list.size(); ++i)
        Add(list.at(i).Number).indexes.append(static_cast<int32_t>(i));
    NoteList(list);
}

void CompetitorNumberIndex::Appended(const ArrayOfCompetitors& list)
{
    // The storage is not compared, since appending may have moved it; only the length must be one
    // more than noted. After Clear the noted length is -1, so this rebuilds.
    if (list.isEmpty() || size_ != list.size() - 1) {
        Rebuild(list);
        return;
    }
    const qsizetype last = list.size() - 1;
    Add(list.at(last).Number).indexes.append(static_cast<int32_t>(last));
    NoteList(list);
}

void CompetitorNumberIndex::Clear()
{
    entries_.clear();
    slots_.clear();
    data_ = nullptr;
    size_ = -1;
    stamp_ = NextStamp();
}

CompetitorNumberIndex::Entry* CompetitorNumberIndex::Lookup(const QString& number)
{
    if (slots_.empty())
        return nullptr;
    const size_t mask = slots_.size() - 1;
    // Linear probing that wraps round through the mask. Only a match or a free slot ends the loop,
    // so the table must never be full; Add sees to that.
    for (size_t slot = HashOf(number) & mask;; slot = (slot + 1) & mask) {
        const int32_t entry = slots_[slot];
        if (entry == 0)
            return nullptr;
        Entry& candidate = entries_[size_t(entry - 1)];
        if (IsSameText(candidate.number, number))
            return &candidate;
    }
}

CompetitorNumberIndex::Entry& CompetitorNumberIndex::Add(const QString& number)
{
    if (Entry* found = Lookup(number))
        return *found;
    // At most half the slots in use, so that a probe ends soon at a free slot.
    if (slots_.size() < 2 * (entries_.size() + 1)) {
        std::vector<int32_t> grown(std::max<size_t>(64, slots_.size() * 2), 0);
        const size_t mask = grown.size() - 1;
        for (size_t e = 0; e < entries_.size(); ++e) {
            size_t slot = HashOf(entries_[e].number) & mask;
            while (grown[slot] != 0)
                slot = (slot + 1) & mask;
            grown[slot] = static_cast<int32_t>(e + 1);
        }
        slots_.swap(grown);
    }
    const size_t mask = slots_.size() - 1;
    size_t slot = HashOf(number) & mask;
    while (slots_[slot] != 0)
        slot = (slot + 1) & mask;
    entries_.push_back(Entry{number, {}});
    slots_[slot] = static_cast<int32_t>(entries_.size());
    return entries_.back();
}

bool CompetitorNumberIndex::FollowsList(const ArrayOfCompetitors& list) const
{
    return size_ == list.size() && data_ == list.constData();
}

bool CompetitorNumberIndex::HoldsNumber(const ArrayOfCompetitors& list, const QList<int32_t>& indexes,
                                        const QString& number) const
{
    for (const int32_t i : indexes) {
        if (i < 0 || i >= list.size() || !IsSameText(list.at(i).Number, number))
            return false;
    }
    return !indexes.isEmpty();
}

void CompetitorNumberIndex::NoteList(const ArrayOfCompetitors& list)
{
    data_ = list.constData();
    size_ = list.size();
    stamp_ = NextStamp();
}
