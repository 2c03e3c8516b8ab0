#include "model/deltas.h"

#include "model/bestsections.h"

#include "model/orderinginsertion.h"
#include "model/rankrules.h"
#include "model/sectionlistwatch.h"
#include "model/sectionranks.h"
#include "model/tracklookups.h"

#include <QVarLengthArray>

#include <algorithm>
#include <array>
#include <limits>
#include <vector>

namespace {

// What the ranking rules read of one delta section.
struct DeltaSection
{
    bool sector = false;   // kind contains "S"
    bool custom = false;   // kind contains "C"
    bool hasSplit = false; // a two-character name whose split sections ("A", "B") exist
    int32_t delta = 0;
    int32_t own = 0; // the compared lap's own time
};

// The loss relative to the own time; a section without an own time has none.
double RelativeLoss(const DeltaSection& section)
{
    return static_cast<double>(section.delta) / static_cast<double>(section.own);
}

// The ranking rules as numbers compared: section i goes ahead of section k when i's key as the
// moving one is above k's key as the one in front. NaN goes ahead of nothing; minus infinity in
// front is passed by any section that may move at all.
//
// In the ranking of all sections, a section of kind "S" goes ahead of one that is not "S", of a
// two-character one with split sections, and of one without an own time; and of another by its
// loss: when it lost time and more than the other (relative: when it has an own time, by its loss
// divided by its own time).
// Among the sections of kind "C" the same loss rule holds, a section without an own time ranked
// behind the others when relative.
struct RankKey
{
    static constexpr double Never = std::numeric_limits<double>::quiet_NaN();
    static constexpr double Passed = -std::numeric_limits<double>::infinity();
    static constexpr double PassesOnly = std::numeric_limits<double>::lowest(); // only what is Passed

    bool relative = false;

    // Whether the section's loss may put it ahead of another's.
    bool Gains(const DeltaSection& s) const { return relative ? s.own > 0 : s.delta > 0; }
    // The loss as it is compared; relative, only of a section with an own time.
    double Loss(const DeltaSection& s) const { return relative ? RelativeLoss(s) : double(s.delta); }

    double MovingInAll(const DeltaSection& s) const { return !s.sector ? Never : Gains(s) ? Loss(s) : PassesOnly; }
    double InFrontInAll(const DeltaSection& s) const
    {
        return !s.sector || s.hasSplit || s.own == 0 ? Passed : Loss(s);
    }
    double MovingInCustom(const DeltaSection& s) const { return Gains(s) ? Loss(s) : Never; }
    double InFrontInCustom(const DeltaSection& s) const { return relative && s.own == 0 ? Passed : Loss(s); }
};

bool HasSplitSections(const RaceModel& model, const QString& name)
{
    return name.size() == 2 &&
           (FindSection(model, name, QLatin1Char('A')) >= 0 || FindSection(model, name, QLatin1Char('B')) >= 0);
}

// What the ranking rules read of each section besides its times: its kind and whether it has
// split sections. It depends on the track alone for delta records of one entry per track section,
// so the deltas of one car share it.
struct SectionTraits
{
    bool sector = false;
    bool custom = false;
    bool hasSplit = false;
};
using TraitsList = QVarLengthArray<SectionTraits, 32>;

// The traits as the bits a ranking memo compares.
uint8_t TraitBits(bool sector, bool custom, bool hasSplit)
{
    return uint8_t((sector ? 1 : 0) | (custom ? 2 : 0) | (hasSplit ? 4 : 0));
}

// What a delta record of one entry per track section takes from the track: the traits of its
// sections and their names, interned as a delta section holds them.
struct TrackFacts
{
    TraitsList Traits;
    QVarLengthArray<uint8_t, 32> Bits; // the traits as TraitBits
    QVarLengthArray<InternedText, 32> Names;
    uint64_t Stamp = 0; // told apart from the facts worked out before on this thread (0: none)
};

// The traits of the track's sections as last worked out, with the texts they were worked out from
// (each section's kind, name and alias): every section-time message asks for them, and the track
// rarely changes. The list of sections they were read from is watched: while it is unchanged,
// nothing is read again. A list changed otherwise (a copy of it, a field written that the traits
// do not read) has its texts compared with copies the memo keeps, so a text of the track still at
// the same characters as the copy has not changed: a text shared with another is copied before it
// is written to. A text replaced by an equal one only has the traits worked out again. Kept per
// thread, as the interned texts are.
class TrackTraitsMemo
{
public:
    // The facts of the track's sections, from the memo when the texts are the ones it holds.
    const TrackFacts* Find(const QList<TSectionData>& track)
    {
        if (watch_.Holds(track)) {
            // A text written through a reference held from before the watch began would pass
            // unseen: checked wherever assertions are on.
            Q_ASSERT_X(TextsHeld(track), "TrackFactsOf", "a section text changed without its list knowing");
            return &facts_;
        }
        if (!TextsHeld(track))
            return nullptr;
        watch_.Watch(track);
        return &facts_;
    }
    const TrackFacts& Keep(const QList<TSectionData>& track, const TraitsList& traits)
    {
        watch_.Watch(track);
        texts_.clear();
        texts_.reserve(3 * track.size());
        where_.clear();
        facts_.Names.clear();
        for (const TSectionData& section : track) {
            texts_ << section.Kind << section.Name << section.Alias;
            where_.append({At(section.Kind), At(section.Name), At(section.Alias)});
            facts_.Names.append(InternedText(section.Name));
        }
        facts_.Traits = traits;
        facts_.Stamp = ++stamps_;
        facts_.Bits.clear();
        for (const SectionTraits& t : traits)
            facts_.Bits.append(TraitBits(t.sector, t.custom, t.hasSplit));
        return facts_;
    }

private:
    // Whether the track's texts are the kept copies.
    bool TextsHeld(const QList<TSectionData>& track) const
    {
        if (where_.size() != track.size())
            return false;
        const TextsAt* kept = where_.constData();
        for (const TSectionData& section : track) {
            if (kept->Kind != At(section.Kind) || kept->Name != At(section.Name) || kept->Alias != At(section.Alias))
                return false;
            ++kept;
        }
        return true;
    }

    // Where a text's characters are, and how many: a kept copy and a text of the track at the
    // same place hold the same characters.
    struct TextAt
    {
        const char16_t* Data = nullptr;
        qsizetype Size = 0;
        friend bool operator==(const TextAt&, const TextAt&) = default;
    };
    struct TextsAt
    {
        TextAt Kind;
        TextAt Name;
        TextAt Alias;
    };
    static TextAt At(const QString& text) { return {text.data_ptr().data(), text.data_ptr().size}; }

    SectionListWatch watch_;
    uint64_t stamps_ = 0;  // the facts worked out so far
    QList<QString> texts_; // the copies that keep the characters where they are
    QVarLengthArray<TextsAt, 32> where_;
    TrackFacts facts_;
};

thread_local TrackTraitsMemo trackMemo;

// The traits of `count` delta sections: those of the track's section at the same place, named
// after it (after the delta's own section name beyond the track).
void WorkOutTraits(const RaceModel& model, const QList<TSectionTimes>& delta, qsizetype count, TraitsList& traits)
{
    const QList<TSectionData>& track = model.TrackModel.Sections;
    traits.resize(count);
    QVarLengthArray<bool, 32> split;
    MarkSplitSections(model, split);
    for (qsizetype i = 0; i < count; ++i) {
        SectionTraits& t = traits[i];
        if (i < track.size()) {
            const TSectionData& section = track.at(i);
            t.sector = SectionKindHas(section, u'S');
            t.custom = SectionKindHas(section, u'C');
            t.hasSplit = split[i];
        } else {
            t = SectionTraits{false, false, HasSplitSections(model, delta.at(i).SectionName)};
        }
    }
}

// The facts of the track's sections, worked out again only when the track changed.
const TrackFacts& TrackFactsOf(const RaceModel& model)
{
    const QList<TSectionData>& track = model.TrackModel.Sections;
    if (const TrackFacts* known = trackMemo.Find(track))
        return *known;
    TraitsList traits;
    WorkOutTraits(model, {}, track.size(), traits);
    return trackMemo.Keep(track, traits);
}

// The traits of the delta's sections.
void TraitsOf(const RaceModel& model, const QList<TSectionTimes>& delta, TraitsList& traits)
{
    // A delta of one entry per track section has the track's traits alone.
    if (delta.size() == model.TrackModel.Sections.size())
        traits = TrackFactsOf(model).Traits;
    else
        WorkOutTraits(model, delta, delta.size(), traits);
}

using DeltaSections = QVarLengthArray<DeltaSection, 32>;

// The ranks a delta record's sections were last given, with all the ranking read: the ranks are a
// function of the delta and own times, the traits and `relative` alone, and a car's deltas seldom
// change from one section time to the next, so the insertion passes below are run only when what
// they read differs. One memo per delta record, found by the record's address among a few slots
// near its hash (a record that finds them all taken by others takes over the first, and only has
// its ranks worked out again).
class RankMemo
{
public:
    static constexpr qsizetype MaxSections = 32;

    // The memo's slot for the delta record at `record`.
    static RankMemo& For(const void* record)
    {
        static constexpr size_t Slots = 1024;
        static constexpr size_t Probes = 4;
        thread_local std::vector<RankMemo> memos(Slots + Probes);
        const auto key = reinterpret_cast<quintptr>(record);
        const size_t home = size_t((uint64_t(key) * 0x9E3779B97F4A7C15ull) >> 32) % Slots;
        for (size_t k = home; k < home + Probes; ++k) {
            if (memos[k].record_ == record)
                return memos[k];
        }
        for (size_t k = home; k < home + Probes; ++k) {
            if (!memos[k].record_) {
                memos[k].record_ = record;
                return memos[k];
            }
        }
        memos[home] = RankMemo{};
        memos[home].record_ = record;
        return memos[home];
    }

    // A section's delta and own time as one word, the way an entry keeps them.
    static uint64_t Times(int32_t delta, int32_t own)
    {
        return uint64_t(uint32_t(delta)) | uint64_t(uint32_t(own)) << 32;
    }
    static int32_t DeltaOf(uint64_t times) { return int32_t(uint32_t(times)); }
    static int32_t OwnOf(uint64_t times) { return int32_t(uint32_t(times >> 32)); }

    // What the ranking read of one section, and the rank it gave.
    struct Entry
    {
        uint64_t times = Times(0, 0); // the delta and the own time
        int16_t rank = 0;
        uint8_t traits = 0; // TraitBits

        // Whether the ranking read these times and traits.
        bool Read(int32_t d, int32_t o, uint8_t t) const { return times == Times(d, o) && traits == t; }
    };

    // Whether the last ranking read `count` sections and `relative`; its entries then tell what it
    // read of each.
    bool Covers(qsizetype count, bool relative) const { return count_ == count && relative_ == relative; }
    const Entry* Entries() const { return entries_.data(); }
    // Whether the last ranking read the traits of the track's facts for its sections; once they
    // were found the same, the facts' stamp tells it.
    bool ReadTraits(const TrackFacts& facts)
    {
        if (factsStamp_ == facts.Stamp && factsStamp_ != 0)
            return true;
        for (qsizetype i = 0; i < count_; ++i) {
            if (entries_[size_t(i)].traits != facts.Bits[i])
                return false;
        }
        factsStamp_ = facts.Stamp;
        return true;
    }

    // Whether the ranking read these sections and `relative` the last time.
    bool Holds(const DeltaSections& sections, bool relative) const
    {
        if (!Covers(sections.size(), relative))
            return false;
        for (qsizetype i = 0; i < count_; ++i) {
            const DeltaSection& s = sections[i];
            if (!entries_[size_t(i)].Read(s.delta, s.own, TraitBits(s.sector, s.custom, s.hasSplit)))
                return false;
        }
        return true;
    }
    int32_t Rank(qsizetype i) const { return entries_[size_t(i)].rank; }
    static_assert(MaxSections <= 32767);

    // Keeps what the ranking read and gave; `factsStamp`, the stamp of the track's facts that the
    // traits were read from (0: none).
    void Keep(const DeltaSections& sections, bool relative, const QList<TSectionTimes>& ranked, uint64_t factsStamp = 0)
    {
        count_ = sections.size() <= MaxSections ? sections.size() : -1;
        relative_ = relative;
        factsStamp_ = factsStamp;
        for (qsizetype i = 0; i < count_; ++i) {
            const DeltaSection& s = sections[i];
            entries_[size_t(i)] = {Times(s.delta, s.own), int16_t(ranked.at(i).SectionRank),
                                   TraitBits(s.sector, s.custom, s.hasSplit)};
        }
    }

private:
    const void* record_ = nullptr; // the delta record whose ranks are kept
    qsizetype count_ = -1;         // -1: nothing kept
    bool relative_ = false;
    uint64_t factsStamp_ = 0; // the track's facts whose traits the entries hold; 0: not known
    std::array<Entry, MaxSections> entries_{};
};

// Room for `count` values, left unset: on the stack for as many as a delta record has sections,
// else on the heap.
template <class T> class Scratch
{
public:
    explicit Scratch(qsizetype count) : heap_(count > qsizetype(Local) ? size_t(count) : 0) {}
    T* data() { return heap_.empty() ? local_.data() : heap_.data(); }

private:
    static constexpr size_t Local = 32;
    std::array<T, Local> local_;
    std::vector<T> heap_;
};

// Ranks the delta's sections, read with their traits and times into `sections`, without a memo.
void RankAfresh(QList<TSectionTimes>& delta, const DeltaSections& sections, bool relative)
{
    const qsizetype count = delta.size();
    const RankKey rule{relative};
    Scratch<double> movingRoom(count);
    Scratch<double> inFrontRoom(count);
    Scratch<int32_t> orderRoom(count);
    double* moving = movingRoom.data();
    double* inFront = inFrontRoom.data();
    int32_t* order = orderRoom.data();
    qsizetype placed = 0;
    // The stable insertion of the orderings (each section behind the ones placed, then moved
    // forward while the rule puts it ahead of the one in front), on section indexes. The sections
    // passed move back one slot each and the moving one is written once (the same order as
    // exchanging it with each in turn).
    const auto insert = [&](int32_t section) {
        const double key = moving[section];
        qsizetype j = placed++;
        for (; j > 0 && key > inFront[order[j - 1]]; --j)
            order[j] = order[j - 1];
        order[j] = section;
    };
    const auto give = [&] {
        TSectionTimes* out = delta.data();
        for (qsizetype place = 0; place < placed; ++place)
            out[order[place]].SectionRank = static_cast<int32_t>(place + 1);
    };

    for (qsizetype i = 0; i < count; ++i) {
        moving[i] = rule.MovingInAll(sections[i]);
        inFront[i] = rule.InFrontInAll(sections[i]);
    }
    for (qsizetype i = 0; i < count; ++i)
        insert(static_cast<int32_t>(i));
    give();

    // The sections of kind "C" are ranked again among themselves.
    placed = 0;
    for (qsizetype i = 0; i < count; ++i) {
        if (!sections[i].custom)
            continue;
        moving[i] = rule.MovingInCustom(sections[i]);
        inFront[i] = rule.InFrontInCustom(sections[i]);
        insert(static_cast<int32_t>(i));
    }
    give();
}

// Ranks the delta's sections, read with their traits and times into `sections`.
void RankSections(QList<TSectionTimes>& delta, const DeltaSections& sections, bool relative)
{
    RankMemo& memo = RankMemo::For(&delta);
    if (memo.Holds(sections, relative)) {
        TSectionTimes* out = delta.data();
        for (qsizetype i = 0; i < sections.size(); ++i)
            out[i].SectionRank = memo.Rank(i);
        return;
    }
    RankAfresh(delta, sections, relative);
    memo.Keep(sections, relative, delta);
}

// Gives the list exactly `count` entries.
void FitSections(TLapTimes& lap, qsizetype count)
{
    if (lap.Sections.size() != count)
        lap.Sections.resize(count);
}

// a − b of two section times, kept within 32 bits.
int32_t TimeDelta(int32_t a, int32_t b)
{
    int32_t delta = 0;
    if (__builtin_sub_overflow(a, b, &delta))
        return b < 0 ? std::numeric_limits<int32_t>::max() : std::numeric_limits<int32_t>::min();
    return delta;
}

// A best that never received a time holds `noTime` (one hour): it counts as no time, 0, like a
// section missing from the list, not as a time an hour long.
int32_t KnownTime(int32_t time, int32_t noTime)
{
    return time >= noTime ? 0 : time;
}

// ComputeLapDelta against other sections and lap time that are read and not changed: a missing
// section of `other` counts as a time of 0, as once the list is given one entry per track section,
// and so does a time of `noTime` or more on either side. `result` and `a` already hold one entry
// per track section.
void DeltaOf(TLapTimes& result, const TLapTimes& a, const QList<TSectionTimes>& other, int64_t otherLap,
             const TrackFacts& facts, bool relative, int32_t noTime)
{
    const qsizetype count = facts.Names.size();
    TSectionTimes* out = result.Sections.data();
    const TSectionTimes* own = a.Sections.constData();
    const TSectionTimes* theirs = other.constData();
    const qsizetype theirCount = std::min(other.size(), count);
    const int64_t ownLap = a.LapTime;
    if (ownLap > 0 && ownLap < noTime && otherLap > 0 && otherLap < noTime)
        result.LapTime = ownLap - otherLap;
    // The delta and own time of section i as RankMemo::Times.
    const auto times = [&](qsizetype i) {
        const int32_t ownTime = KnownTime(own[i].SectionTime, noTime);
        return RankMemo::Times(TimeDelta(ownTime, i < theirCount ? KnownTime(theirs[i].SectionTime, noTime) : 0),
                               ownTime);
    };
    // A result that is also a or holds b's sections has every section's times read before it is
    // written, so that it gives the same delta.
    std::vector<uint64_t> read;
    if (out == own || out == theirs) {
        read.resize(size_t(count));
        for (qsizetype i = 0; i < count; ++i)
            read[size_t(i)] = times(i);
    }
    const auto timesRead = [&](qsizetype i) { return read.empty() ? times(i) : read[size_t(i)]; };

    // The ranks of the memo are written on the way, and whether any section's times differ from
    // what the last ranking read is gathered; where any do, the sections are ranked again.
    RankMemo& memo = RankMemo::For(&result.Sections);
    const bool ranked = count <= RankMemo::MaxSections;
    uint64_t differs = ranked && memo.Covers(count, relative) ? 0 : 1;
    const RankMemo::Entry* kept = memo.Entries();
    const auto write = [&](qsizetype from, qsizetype to, auto timesAt) {
        for (qsizetype i = from; i < to; ++i) {
            const uint64_t t = timesAt(i);
            if (out[i].SectionName.id() != facts.Names[i].id())
                out[i].SectionName = facts.Names[i];
            out[i].SectionTime = RankMemo::DeltaOf(t);
            if (ranked) {
                differs |= kept[i].times ^ t;
                out[i].SectionRank = kept[i].rank;
            }
        }
    };
    if (!read.empty()) {
        write(0, count, [&](qsizetype i) { return read[size_t(i)]; });
    } else {
        write(0, theirCount, [&](qsizetype i) {
            const int32_t ownTime = KnownTime(own[i].SectionTime, noTime);
            return RankMemo::Times(TimeDelta(ownTime, KnownTime(theirs[i].SectionTime, noTime)), ownTime);
        });
        write(theirCount, count, [&](qsizetype i) {
            const int32_t ownTime = KnownTime(own[i].SectionTime, noTime);
            return RankMemo::Times(ownTime, ownTime);
        });
    }
    if (differs == 0 && memo.ReadTraits(facts))
        return;
    DeltaSections sections(count);
    for (qsizetype i = 0; i < count; ++i) {
        const SectionTraits& traits = facts.Traits[i];
        const uint64_t t = timesRead(i);
        sections[i] = {traits.sector, traits.custom, traits.hasSplit, RankMemo::DeltaOf(t), RankMemo::OwnOf(t)};
    }
    RankAfresh(result.Sections, sections, relative);
    memo.Keep(sections, relative, result.Sections, facts.Stamp);
}

// One delta record against another car's record, which is read and not changed.
void DeltaAgainst(const RaceModel& model, TLapTimes& result, TLapTimes& own, const TLapTimes& other,
                  const TrackFacts& facts, bool relative)
{
    const qsizetype count = model.TrackModel.Sections.size();
    // The other record's list and time are taken before ours is fitted: it may be our own record.
    const QList<TSectionTimes> otherSections = other.Sections;
    const int64_t otherLap = other.LapTime;
    FitSections(result, count);
    FitSections(own, count);
    DeltaOf(result, own, otherSections, otherLap, facts, relative, OneHourTime(model.CurrentSession));
}

} // namespace

TLapTimes& ComputeLapDelta(const RaceModel& model, TLapTimes& result, TLapTimes& a, TLapTimes& b, bool relative)
{
    const qsizetype count = model.TrackModel.Sections.size();
    for (TLapTimes* lap : {&result, &a, &b})
        FitSections(*lap, count);
    DeltaOf(result, a, b.Sections, b.LapTime, TrackFactsOf(model), relative, OneHourTime(model.CurrentSession));
    return result;
}

void RankDeltaSections(const RaceModel& model, QList<TSectionTimes>& delta, const QList<TSectionTimes>& own,
                       bool relative)
{
    TraitsList traits;
    TraitsOf(model, delta, traits);
    const qsizetype count = delta.size();
    DeltaSections sections(count);
    for (qsizetype i = 0; i < count; ++i) {
        DeltaSection& section = sections[i];
        section.sector = traits[i].sector;
        section.custom = traits[i].custom;
        section.hasSplit = traits[i].hasSplit;
        section.delta = delta.at(i).SectionTime;
        section.own = i < own.size() ? own.at(i).SectionTime : 0;
    }
    RankSections(delta, sections, relative);
}

void ComputeLapDeltas(RaceModel& model, TCompetitorInfo& car)
{
    const bool relative = model.SectionRankByPercent;
    int32_t reference = -1;
    if (!model.CurrentSession.RunType.isEmpty()) {
        const TArrayOfScoreboard& order =
            IsRaceSession(model.CurrentSession) ? model.OverallRankOrder : model.MainOrder;
        if (order.size() > 1)
            reference = order.at(1).CompetitorIndex;
    }

    // Every delta record has one entry per track section, so all four share the track's facts.
    const qsizetype count = model.TrackModel.Sections.size();
    const TrackFacts& facts = TrackFactsOf(model);
    const int32_t noTime = OneHourTime(model.CurrentSession);
    const auto classDelta = [&](TLapTimes& best) {
        for (TLapTimes* lap : {&car.BestSectionsClassDelta, &car.BestSections, &best})
            FitSections(*lap, count);
        DeltaOf(car.BestSectionsClassDelta, car.BestSections, best.Sections, best.LapTime, facts, relative, noTime);
    };
    const int32_t teamClass = model.ReferenceCompetitor.ClassIndex;
    if (model.ExcludeOtherClasses && teamClass >= 0 && teamClass < model.ClassTable.size()) {
        TClassLeader& leader = model.ClassTable[teamClass];
        reference = leader.LeaderIndex;
        classDelta(leader.BestSections);
    } else {
        classDelta(model.SessionBestSections);
    }

    if (!IsCompetitorIndex(model.CompetitorList, reference))
        return;
    const TCompetitorInfo& referenceCar = std::as_const(model.CompetitorList).at(reference);
    DeltaAgainst(model, car.BestLapDelta, car.BestLap, referenceCar.BestLap, facts, relative);
    DeltaAgainst(model, car.BestSectionsDelta, car.BestSections, referenceCar.BestSections, facts, relative);
    DeltaAgainst(model, car.BestRollingLapDelta, car.BestRollingLap, referenceCar.BestRollingLap, facts, relative);
}

void RecalculateDeltas(RaceModel& model)
{
    RankBestSections(model);
    for (qsizetype i = 0; i < model.CompetitorList.size(); ++i)
        ComputeLapDeltas(model, model.CompetitorList[i]);
}
