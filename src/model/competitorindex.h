#pragma once

// The competitor indexes of every car number, so that looking a car up by its number does not
// scan the competitor list.
//
// The index follows the list it was built from. Before every look-up it checks that the list
// still has the storage and length it was built for and rebuilds itself when not; a look-up also
// checks that the indexes it finds still hold the number, and confirms a miss against the list
// itself before reporting it. So a list that was replaced, lengthened, emptied or refilled is
// picked up by itself. Code that changes the Number of a car already in the list calls Rebuild().

#include "model/competitor.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <vector>

class CompetitorNumberIndex
{
public:
    // The indexes of the entries of `list` whose Number equals `number` exactly, in list order;
    // empty when there is none. The list returned stays as it is until the next call.
    const QList<int32_t>& Find(const ArrayOfCompetitors& list, const QString& number);

    // Builds the index anew from the list.
    void Rebuild(const ArrayOfCompetitors& list);
    // Records the entry that was just appended as the last one of the list.
    void Appended(const ArrayOfCompetitors& list);
    // Forgets everything; the next look-up builds the index again.
    void Clear();
    // Changes whenever the index is built, added to or cleared, and is never the same for two
    // states of any index: an answer kept with the stamp holds while the stamp is the same.
    uint64_t Stamp() const { return stamp_; }

private:
    // The entries of one number, in list order.
    struct Entry
    {
        QString number;
        QList<int32_t> indexes;
    };

    bool FollowsList(const ArrayOfCompetitors& list) const;
    bool HoldsNumber(const ArrayOfCompetitors& list, const QList<int32_t>& indexes, const QString& number) const;
    void NoteList(const ArrayOfCompetitors& list);
    // The entry of the number, or nullptr.
    Entry* Lookup(const QString& number);
    // The entry of the number, made when missing.
    Entry& Add(const QString& number);

    // Car numbers are a few characters: they are hashed and compared in place, in a table of
    // open addressing over the entries, rather than through QHash.
    std::vector<Entry> entries_;
    std::vector<int32_t> slots_;            // entry index + 1 per slot, 0 for a free slot; a power of two long
    const TCompetitorInfo* data_ = nullptr; // the storage of the list the index was built from
    qsizetype size_ = -1;                   // its length; -1 before the first build
    uint64_t stamp_ = 0;
};
