#pragma once

// The competitor of a car number as the feed writes it, remembered from the last look-up of the
// same bytes. Crossings and section times name a car by its number at every message; the look-up
// through the text of the number and the number index then costs several reads of memory that a
// day-long race has long moved out of the cache, where this takes one slot of the table.
//
// A remembered answer holds while the competitor list and its number index are as they were when
// it was kept (the index's stamp, the list's storage and length) and the car still holds the very
// text of the number: then FindCompetitor would give the same competitor.

#include <QString>

#include <array>
#include <cstdint>
#include <memory>
#include <string_view>

class RaceModel;
struct TCompetitorInfo;

class CarNumberCache
{
public:
    CarNumberCache();
    ~CarNumberCache();
    CarNumberCache(const CarNumberCache&) = delete;
    CarNumberCache& operator=(const CarNumberCache&) = delete;

    // The competitor kept for the number's bytes (already trimmed), with its Number (the text of
    // the bytes) in `number`; -1 when none is kept or the kept one no longer holds.
    int32_t Recall(const RaceModel& model, std::string_view bytes, const QString*& number) const;
    // Keeps `competitor` (the answer FindCompetitor gave for `number`, the text of the bytes, on
    // the model as it is now) for the number's bytes. Nothing is kept for a number longer than a
    // slot holds, or when the car's Number is not that text.
    void Keep(const RaceModel& model, std::string_view bytes, const QString& number, int32_t competitor);
    // Forgets every number.
    void Clear();

    // The competitor of a car-number field (its bytes already trimmed) with the number's text in
    // `number`: the kept one, else FindCompetitor(model, number, -1, create, transponder, false)
    // with the text FeedRecentText gives, an answer that is then kept when the look-up left the
    // list and its index as they were. -1, and an empty text, for empty bytes.
    int32_t Find(RaceModel& model, std::string_view bytes, QString& number, bool create, int32_t transponder);

private:
    static constexpr size_t LongestNumber = 15;

    // One cache line.
    struct Slot
    {
        char Bytes[LongestNumber] = {};
        uint8_t Size = 0;
        int32_t Competitor = -1;
        int32_t ListSize = -1;
        uint64_t Stamp = 0;
        const TCompetitorInfo* List = nullptr;
        QString Number;
    };

    // Slots by a hash of the bytes: a race's numbers seldom share one.
    static constexpr int SlotBits = 10;
    std::unique_ptr<std::array<Slot, size_t(1) << SlotBits>> slots_;
};
