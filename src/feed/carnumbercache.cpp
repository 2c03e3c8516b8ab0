/*
 * Answers repeated car-number look-ups from a table of 1024 slots, each holding one answer and the
 * model state it was found in. Find tries Recall first, falls back to FindCompetitor and hands a
 * fresh answer to Keep. Numbers that hash to the same slot overwrite each other, which costs
 * another full look-up; Recall compares the bytes to tell them apart.
 */
#include "feed/carnumbercache.h"

#include "feed/sharedfeedtext.h"
#include "model/competitorregistry.h"
#include "model/racemodel.h"

#include <cstring>

CarNumberCache::CarNumberCache() = default;
CarNumberCache::~CarNumberCache() = default;

int32_t CarNumberCache::Recall(const RaceModel& model, std::string_view bytes, const QString*& number) const
{
    if (!slots_ || bytes.empty() || bytes.size() > LongestNumber)
        return -1;
    const Slot& slot = (*slots_)[FeedFieldSlot(bytes, SlotBits)];
    const ArrayOfCompetitors& cars = model.CompetitorList;
    // An unused slot has Size 0 and matches nothing. The equal list length also keeps Competitor a
    // valid index for the at() below.
    if (slot.Size != bytes.size() || std::memcmp(slot.Bytes, bytes.data(), bytes.size()) != 0 ||
        slot.Stamp != model.CompetitorNumbers.Stamp() || slot.List != cars.constData() || slot.ListSize != cars.size())
        return -1;
    // The car holds the kept text itself (its storage, which the slot keeps alive): the same number.
    if (cars.at(slot.Competitor).Number.constData() != slot.Number.constData())
        return -1;
    // The pointer leads into the slot, so it must be used before the next Keep or Clear.
    number = &slot.Number;
    return slot.Competitor;
}

void CarNumberCache::Keep(const RaceModel& model, std::string_view bytes, const QString& number, int32_t competitor)
{
    const ArrayOfCompetitors& cars = model.CompetitorList;
    if (bytes.empty() || bytes.size() > LongestNumber || competitor < 0 || competitor >= cars.size() ||
        cars.at(competitor).Number != number)
        return;
    if (!slots_)
        slots_ = std::make_unique<std::array<Slot, size_t(1) << SlotBits>>();
    Slot& slot = (*slots_)[FeedFieldSlot(bytes, SlotBits)];
    std::memcpy(slot.Bytes, bytes.data(), bytes.size());
    slot.Size = static_cast<uint8_t>(bytes.size());
    slot.Competitor = competitor;
    slot.ListSize = static_cast<int32_t>(cars.size());
    slot.Stamp = model.CompetitorNumbers.Stamp();
    slot.List = cars.constData();
    // The car's own string is kept, not the argument: Recall compares storage addresses, and an
    // equal text stored elsewhere would fail that test.
    slot.Number = cars.at(competitor).Number;
}

void CarNumberCache::Clear()
{
    slots_.reset();
}

int32_t CarNumberCache::Find(RaceModel& model, std::string_view bytes, QString& number, bool create,
                             int32_t transponder)
{
    const QString* known = nullptr;
    if (const int32_t competitor = Recall(model, bytes, known); competitor >= 0) {
        number = *known;
        return competitor;
    }
    number = FeedRecentText(bytes);
    if (number.isEmpty())
        return -1;
    // Read before FindCompetitor, which may change the index; if the stamp differs afterwards, the
    // answer is not kept.
    const uint64_t stamp = model.CompetitorNumbers.Stamp();
    const int32_t competitor = FindCompetitor(model, number, -1, create, transponder, false);
    // An answer that added a car or rebuilt the index is kept at the next look-up of the number.
    if (competitor >= 0 && model.CompetitorNumbers.Stamp() == stamp)
        Keep(model, bytes, number, competitor);
    return competitor;
}
