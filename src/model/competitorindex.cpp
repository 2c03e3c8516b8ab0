#include "model/competitorindex.h"

#include "shared/asciitext.h"

QList<int32_t> CompetitorNumberIndex::Find(const ArrayOfCompetitors& list, const QString& number)
{
    if (!FollowsList(list))
        Rebuild(list);
    const auto found = indexes_.constFind(number);
    if (found != indexes_.constEnd()) {
        if (HoldsNumber(list, *found, number))
            return *found;
        Rebuild(list); // a car changed its number in place
        return indexes_.value(number);
    }
    // A miss is confirmed against the list: it may have been refilled in place.
    for (const TCompetitorInfo& competitor : list) {
        if (competitor.Number == number) {
            Rebuild(list);
            return indexes_.value(number);
        }
    }
    return {};
}

void CompetitorNumberIndex::Rebuild(const ArrayOfCompetitors& list)
{
    indexes_.clear();
    indexes_.reserve(list.size());
    for (qsizetype i = 0; i < list.size(); ++i)
        indexes_[list.at(i).Number].append(static_cast<int32_t>(i));
    NoteList(list);
}

void CompetitorNumberIndex::Appended(const ArrayOfCompetitors& list)
{
    if (list.isEmpty() || size_ != list.size() - 1) {
        Rebuild(list);
        return;
    }
    const qsizetype last = list.size() - 1;
    indexes_[list.at(last).Number].append(static_cast<int32_t>(last));
    NoteList(list);
}

void CompetitorNumberIndex::Clear()
{
    indexes_.clear();
    data_ = nullptr;
    size_ = -1;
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
}
