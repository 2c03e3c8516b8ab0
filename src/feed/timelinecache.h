#pragma once

// The timing line of a line name as the feed writes it, remembered from the last look-up of the
// same bytes. Every crossing names its line; finding it by name reads the name of each line
// before it, which a day-long race has long moved out of the cache, where this reads one slot.
//
// A remembered answer holds while the track's list of lines has the storage and length it had
// when it was kept and the line still holds the very text of the name (whose storage the slot
// keeps alive). A line's name is set when the line is added, which lengthens the list; a
// rebuild that sorts the lines moves each name with its line. A name that two lines share is not
// kept, so the line kept is the first of that name for as long as the answer holds.

#include <QString>

#include <array>
#include <cstdint>
#include <memory>
#include <string_view>

class RaceModel;

class TimeLineCache
{
public:
    TimeLineCache();
    ~TimeLineCache();
    TimeLineCache(const TimeLineCache&) = delete;
    TimeLineCache& operator=(const TimeLineCache&) = delete;

    // The index of the first timing line of the track named by the bytes (Latin-1), as
    // FindTimeLine gives it; -1 when there is none.
    int32_t Find(const RaceModel& model, std::string_view name);

private:
    static constexpr size_t LongestName = 15;

    struct Slot
    {
        char Bytes[LongestName] = {};
        uint8_t Size = 0;
        int32_t Line = -1;
        int32_t ListSize = -1;
        const void* List = nullptr;
        QString Name;
    };

    static constexpr int SlotBits = 6;
    std::unique_ptr<std::array<Slot, size_t(1) << SlotBits>> slots_;
};
