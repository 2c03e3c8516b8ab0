/*
 * Answers line names from a small table of slots indexed by a hash of the name's bytes. A slot
 * that no longer fits the name or the list falls back to FindTimeLine and is then refilled, so two
 * names that share a slot simply replace each other.
 */
#include "feed/timelinecache.h"

#include "feed/sharedfeedtext.h"
#include "model/tracklookups.h"

#include <cstring>

TimeLineCache::TimeLineCache() = default;
TimeLineCache::~TimeLineCache() = default;

int32_t TimeLineCache::Find(const RaceModel& model, std::string_view name)
{
    const QList<TTimeLine>& lines = model.TrackModel.TimeLines;
    const QLatin1StringView text(name.data(), qsizetype(name.size()));
    // An empty name would match an unused slot, whose Size is 0, and a longer one would overrun
    // Bytes.
    if (name.empty() || name.size() > LongestName)
        return FindTimeLine(model, text);
    if (!slots_)
        slots_ = std::make_unique<std::array<Slot, size_t(1) << SlotBits>>();
    Slot& slot = (*slots_)[FeedFieldSlot(name, SlotBits)];
    // The list length is compared before the slot's index is used, which keeps lines.at in range.
    if (slot.Size == name.size() && std::memcmp(slot.Bytes, name.data(), name.size()) == 0 &&
        slot.List == lines.constData() && slot.ListSize == lines.size() &&
        lines.at(slot.Line).Name.constData() == slot.Name.constData())
        return slot.Line;
    const int32_t line = FindTimeLine(model, text);
    if (line < 0)
        return line;
    for (qsizetype i = line + 1; i < lines.size(); ++i) {
        if (lines.at(i).Name == text)
            return line; // a name that two lines share
    }
    std::memcpy(slot.Bytes, name.data(), name.size());
    slot.Size = static_cast<uint8_t>(name.size());
    slot.Line = line;
    slot.ListSize = static_cast<int32_t>(lines.size());
    slot.List = lines.constData();
    slot.Name = lines.at(line).Name;
    return line;
}
