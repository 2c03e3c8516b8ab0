/*
 * Keeps crossings per timing line as small entries whose texts are ids, and turns an entry back
 * into a full record on request. Intern hands out an id, which is the text's place in texts_, and
 * Text reads it back, so ids hold only until Clear. The entries themselves lie in
 * TCrossingEntryList, which grows block by block.
 */
#include "model/crossinghistory.h"

#include "model/racemodel.h"
#include "model/timeunits.h"

#include <algorithm>

// The reference is good only until the list of lines is next lengthened or cleared.
TLineHistory& LineCrossingHistory::Line(qsizetype index)
{
    EnsureLines(index + 1);
    return lines_[index];
}

void LineCrossingHistory::EnsureLines(qsizetype count)
{
    if (lines_.size() < count)
        lines_.resize(count);
}

uint32_t LineCrossingHistory::Intern(const QString& text)
{
    if (text.isEmpty())
        return 0;
    const auto found = ids_.constFind(text);
    if (found != ids_.cend())
        return found.value();
    // Taken before the append, the size is the place the text is about to get; entry 0 is the
    // empty text, so the first new text gets 1.
    const auto id = static_cast<uint32_t>(texts_.size());
    texts_.append(text);
    ids_.insert(text, id);
    return id;
}

uint32_t LineCrossingHistory::Intern(const InternedText& text)
{
    const uint32_t kept = text.id();
    if (kept < idsByKeptId_.size() && idsByKeptId_[kept] != 0)
        return idsByKeptId_[kept] - 1;
    const uint32_t id = Intern(text.text());
    // Half the old size is added as spare room, so that rising ids do not force a resize each
    // time: 100 slots and kept id 100 give 151.
    if (kept >= idsByKeptId_.size())
        idsByKeptId_.resize(size_t(kept) + 1 + idsByKeptId_.size() / 2, 0);
    idsByKeptId_[kept] = id + 1;
    return id;
}

uint16_t LineCrossingHistory::InternShort(const QString& text)
{
    return ShortId(Intern(text));
}

uint16_t LineCrossingHistory::InternShort(const InternedText& text)
{
    return ShortId(Intern(text));
}

const QString& LineCrossingHistory::Text(uint32_t id) const
{
    return id < static_cast<uint32_t>(texts_.size()) ? texts_.at(id) : texts_.at(0);
}

TCrossingInfo LineCrossingHistory::Expand(const RaceModel& model, qsizetype line, const TCrossingEntry& entry) const
{
    const TSessionInfo& session = model.CurrentSession;
    TCrossingInfo crossing;
    crossing.Number = Text(entry.Number);
    crossing.ElapsedTime = entry.ElapsedTime;
    crossing.TimeOfDay = entry.TimeOfDay;
    crossing.TrackStatus = Text(entry.TrackStatus);
    crossing.CrossingStatus = Text(entry.CrossingStatus);
    crossing.Source = Text(entry.Source);
    crossing.Lap = entry.Lap;
    crossing.PriorCar = Text(entry.PriorCar);
    crossing.GapOnTrack = entry.GapOnTrack;
    crossing.PushToPass = entry.PushToPass;
    crossing.TrackPosition = entry.TrackPosition;
    if (line >= 0 && line < lines_.size())
        crossing.TimeLine = lines_.at(line).LineName;
    // As a double, it keeps the fraction in both divisions: an elapsed time of half a day adds
    // 0.5.
    const double day = double(UnitsPerDay(session));
    crossing.CrossingTime = session.StartDate + session.StartTimeOfDay / day + double(entry.ElapsedTime) / day;
    return crossing;
}

qsizetype LineCrossingHistory::Count() const
{
    qsizetype count = 0;
    for (const TLineHistory& line : lines_)
        count += line.Crossings.size();
    return count;
}

size_t LineCrossingHistory::EntryBytes() const
{
    size_t bytes = 0;
    for (const TLineHistory& line : lines_)
        bytes += size_t(line.Crossings.capacity()) * sizeof(TCrossingEntry);
    return bytes;
}

void LineCrossingHistory::Clear()
{
    lines_.clear();
    // Entry 0 has to be the empty text again, because Intern returns 0 for it and Text falls back
    // to it.
    texts_ = {QString()};
    ids_.clear();
    // Ids remembered here would otherwise name places in the dropped text table.
    idsByKeptId_.clear();
}

void TCrossingEntryList::append(const TCrossingEntry& entry)
{
    // at() splits an index by shift and mask, so a new block may begin only when the last holds
    // exactly kBlockSize entries: entry 4096 is place 0 of block 1.
    if (blocks_.isEmpty() || blocks_.constLast().size() == kBlockSize)
        blocks_.emplace_back();
    QList<TCrossingEntry>& block = blocks_.last();
    // The first block starts small, so that a line crossed a few times holds little spare room,
    // and doubles, so that filling it moves each entry about once; a later one is taken whole.
    if (block.size() == block.capacity())
        block.reserve(blocks_.size() > 1 ? kBlockSize
                                         : std::min(kBlockSize, std::max<qsizetype>(16, 2 * block.size())));
    block.append(entry);
    ++size_;
}

qsizetype TCrossingEntryList::capacity() const
{
    qsizetype room = 0;
    for (const QList<TCrossingEntry>& block : blocks_)
        room += block.capacity();
    return room;
}
