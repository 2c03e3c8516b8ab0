#pragma once

// The crossing history of the session: for every timing line all crossings of all cars in order
// of elapsed time, earliest first. It grows by one entry per crossing for the whole session (a
// 24-hour race passes a million), so an entry is a small fixed record: times and counts as
// integers and every text (car numbers, flags, statuses, sources) as the id of a text the
// history keeps once. The lists are implicitly shared, so a copy of the model shares them until
// one side writes.

#include "model/laprecords.h"

#include <QHash>
#include <QList>
#include <QString>

#include <cstdint>
#include <vector>

class RaceModel;

// One crossing of one timing line; the line is the list that holds it.
struct TCrossingEntry
{
    int64_t ElapsedTime = 0;
    int64_t TimeOfDay = 0;
    int32_t GapOnTrack = 0; // to the car ahead, time units
    int32_t Lap = 0;
    int32_t PushToPass = 0;
    int32_t TrackPosition = 0;
    uint32_t Number = 0;   // text id of the car number
    uint32_t PriorCar = 0; // text id of the car ahead
    uint16_t TrackStatus = 0;
    uint16_t CrossingStatus = 0;
    uint16_t Source = 0;

    friend bool operator==(const TCrossingEntry&, const TCrossingEntry&) = default;
};
Q_DECLARE_TYPEINFO(TCrossingEntry, Q_PRIMITIVE_TYPE);

// A list of crossing entries kept in blocks of a fixed size: a list that passes a hundred
// thousand entries takes a new block when the last is full, instead of moving every entry into a
// larger copy (and touching that much fresh memory) each time it grows. The blocks are implicitly
// shared like any list, so a copy shares them until one side writes, and then only the written
// block is copied.
class TCrossingEntryList
{
public:
    static constexpr qsizetype kBlockShift = 12;
    static constexpr qsizetype kBlockSize = qsizetype{1} << kBlockShift; // entries of a full block

    qsizetype size() const { return size_; }
    bool isEmpty() const { return size_ == 0; }
    const TCrossingEntry& at(qsizetype i) const { return blocks_.at(i >> kBlockShift).at(i & (kBlockSize - 1)); }
    const TCrossingEntry& operator[](qsizetype i) const { return at(i); }
    TCrossingEntry& operator[](qsizetype i) { return blocks_[i >> kBlockShift][i & (kBlockSize - 1)]; }
    void append(const TCrossingEntry& entry);
    // Entries the blocks have room for.
    qsizetype capacity() const;

    friend bool operator==(const TCrossingEntryList& a, const TCrossingEntryList& b) { return a.blocks_ == b.blocks_; }

private:
    QList<QList<TCrossingEntry>> blocks_; // every block but the last one full
    qsizetype size_ = 0;
};

// The crossings of one timing line.
struct TLineHistory
{
    QString LineName;
    QString LastCar;                   // number of the car with the latest crossing
    int64_t LastElapsed = 0;           // elapsed time of the latest crossing
    int64_t LastCrossingTimeOfDay = 0; // its elapsed time plus the session's StartTimeOfDay
    TCrossingEntryList Crossings;      // by elapsed time, earliest first

    friend bool operator==(const TLineHistory&, const TLineHistory&) = default;
};

class LineCrossingHistory
{
public:
    // The lines by timing-line index.
    const QList<TLineHistory>& Lines() const { return lines_; }
    // Line `index`, the list lengthened to hold it.
    TLineHistory& Line(qsizetype index);
    // Lengthens the list of lines to `count` when it is shorter.
    void EnsureLines(qsizetype count);

    // The id of a text (0 for the empty text); a new text is kept from now on.
    uint32_t Intern(const QString& text);
    // The same for a text of a record: found by the record's text id, without hashing the text,
    // once the history has seen it.
    uint32_t Intern(const InternedText& text);
    // The same for the short ids of flags, statuses and sources: 0 (the empty text) once the
    // history holds more texts than a short id can name.
    uint16_t InternShort(const QString& text);
    uint16_t InternShort(const InternedText& text);
    // The text of an id; the empty text for an unknown id.
    const QString& Text(uint32_t id) const;

    // Inserts `entry` into the line's list behind every crossing that is not later than it.
    // Before each crossing is moved up one place to make room, `movedPast(entry)` sees it: a
    // crossing made later than this one that had been filed earlier.
    template <class MovedPast> void Insert(qsizetype line, const TCrossingEntry& entry, MovedPast&& movedPast)
    {
        TCrossingEntryList& list = Line(line).Crossings;
        list.append(entry);
        qsizetype i = list.size() - 1;
        while (i > 0 && list.at(i - 1).ElapsedTime > entry.ElapsedTime) {
            list[i] = list.at(i - 1);
            movedPast(list.at(i));
            --i;
        }
        list[i] = entry;
    }

    // The entry as a full crossing record of timing line `line`; CrossingTime is worked out from
    // the session's date and start time of day as they are now.
    TCrossingInfo Expand(const RaceModel& model, qsizetype line, const TCrossingEntry& entry) const;

    // Crossings held in all lines.
    qsizetype Count() const;
    // Bytes the history holds for its entries (the lists' capacity), without the text table.
    size_t EntryBytes() const;

    void Clear();

    friend bool operator==(const LineCrossingHistory& a, const LineCrossingHistory& b)
    {
        return a.lines_ == b.lines_ && a.texts_ == b.texts_;
    }

private:
    static uint16_t ShortId(uint32_t id) { return id <= UINT16_MAX ? static_cast<uint16_t>(id) : 0; }

    QList<TLineHistory> lines_;
    QList<QString> texts_{QString()};
    QHash<QString, uint32_t> ids_;
    // By the id of a record's interned text: the history's id plus one (0: not seen yet).
    std::vector<uint32_t> idsByKeptId_;
};
