#include "model/bestsections.h"

#include "model/lapscans.h"
#include "model/tracklookups.h"

#include <algorithm>
#include <cstddef>
#include <limits>
#include <type_traits>
#include <vector>

namespace {

constexpr int32_t MsPerHour = 3600000;

// Flags under which a section time may become a best section: none yet, or one beginning with
// "C", "G", "K", "W" or "Y".
bool FlagAllowsBest(const QString& trackStatus)
{
    if (trackStatus.isEmpty())
        return true;
    switch (trackStatus.at(0).unicode()) {
    case 'C':
    case 'G':
    case 'K':
    case 'W':
    case 'Y':
        return true;
    default:
        return false;
    }
}

void LengthenTo(QList<TSectionTimes>& sections, qsizetype count)
{
    if (sections.size() < count)
        sections.resize(count);
}

// The first lap with the smallest time of a section that may be a best; Lap 0 and `noTime` while
// none may.
struct Candidate
{
    int32_t Lap = 0;
    int32_t Time = 0;
};

// The rules a best section must pass.
struct BestRules
{
    const RaceModel& model;
    int32_t s;
    int32_t noTime;

    // Section s of `lap` when it may be a best below `below`, else null.
    const TSectionTimes* Counting(const TLapTimes& lap, int32_t below) const
    {
        if (model.IgnoreInLapSectionTimes && lap.Status != QLatin1String("T"))
            return nullptr;
        if (s >= lap.Sections.size())
            return nullptr;
        const TSectionTimes& section = lap.Sections.at(s);
        if (section.SectionTime <= 0 || section.SectionTime >= below)
            return nullptr;
        if (model.TowFilter && section.GapOnTrack <= model.TowThreshold)
            return nullptr;
        if (!FlagAllowsBest(section.TrackStatus))
            return nullptr;
        return &section;
    }

    // Takes laps `from` to `to` into `best`: a lap replaces it only with a smaller time.
    void Scan(const TLapTimesArray& laps, qsizetype from, qsizetype to, Candidate& best) const
    {
        for (qsizetype j = from; j <= to; ++j) {
            if (const TSectionTimes* section = Counting(laps.at(j), best.Time))
                best = {static_cast<int32_t>(j), section->SectionTime};
        }
    }
};

// The remembered scan of section s of the car, or null when the car has none. Rules that changed
// since the scans were made forget every car's best-section scans.
BestSectionScan* RememberedScan(const RaceModel& model, const TCompetitorInfo& car, int32_t s, int32_t noTime)
{
    CarLapScans* scans = LapScansOf(model, car);
    if (!scans)
        return nullptr;
    const BestSectionScanRules rules{model.IgnoreInLapSectionTimes, model.TowFilter, model.TowThreshold, noTime,
                                     model.TrackModel.Sections.size()};
    LapScanCache& cache = model.LapScans;
    if (!(cache.Rules == rules)) {
        cache.Rules = rules;
        for (CarLapScans& car : cache.Cars)
            car.Sections.clear();
    }
    if (scans->Sections.size() <= s)
        scans->Sections.resize(qsizetype{s} + 1, BestSectionScan{0, 0, noTime, 0});
    return &scans->Sections[s];
}

// The members of a section entry that a best-section check reads (TimeOfDay to TrackStatus) lie
// in its first bytes, no more than a cache line apart.
static_assert(std::is_standard_layout_v<TSectionTimes>);
constexpr uintptr_t CheckedEntryBytes = offsetof(TSectionTimes, TrackStatus) + sizeof(InternedText);
static_assert(offsetof(TSectionTimes, TimeOfDay) == 0 && CheckedEntryBytes <= 64);

// Where section s of `lap` lies, kept in the scan as a hint.
uintptr_t EntryAddress(const TLapTimes& lap, int32_t s)
{
    return reinterpret_cast<uintptr_t>(lap.Sections.constData() + s);
}

// Starts loading what the check of a remembered best reads of its lap, which lies far back in the
// car's history and is seldom still in cache: the lap record's section list (and its status when
// in-laps are left out) and, where the scan saw it, the section's entry. The entry need not wait
// for the record to give its place: the two loads (and their page-table walks) overlap.
// Inlined always: GCC takes a function that only prefetches for one without effects, and drops
// the calls of it that it does not inline early.
[[gnu::always_inline]] inline void PrefetchRememberedLap(const RaceModel& model, const TLapTimesArray& laps,
                                                         const BestSectionScan& memo)
{
    if (memo.Lap <= 0 || memo.Lap >= laps.size())
        return;
    const TLapTimes& lap = laps.constData()[memo.Lap];
    __builtin_prefetch(&lap.Sections);
    __builtin_prefetch(reinterpret_cast<const char*>(&lap.Sections + 1) - 1);
    if (model.IgnoreInLapSectionTimes)
        __builtin_prefetch(&lap.Status);
    if (memo.EntryAddress != 0) {
        // A hint only: a prefetch of a place the entry has left reads nothing and faults nothing.
        __builtin_prefetch(reinterpret_cast<const void*>(memo.EntryAddress));
        __builtin_prefetch(reinterpret_cast<const void*>(memo.EntryAddress + CheckedEntryBytes - 1));
    }
}

// The car's best of section s over laps 1 to `lastLap`, from what the last scan remembered plus
// `writtenLap` (a lap the caller has just written, -1 none) and the laps after the remembered
// ones; every lap when nothing is remembered or the remembered best no longer holds.
Candidate FindBestSection(const BestRules& rules, const TCompetitorInfo& car, qsizetype lastLap, int32_t writtenLap)
{
    const TLapTimesArray& laps = car.LapTimes;
    BestSectionScan* memo = RememberedScan(rules.model, car, rules.s, rules.noTime);
    if (memo)
        PrefetchRememberedLap(rules.model, laps, *memo);
    Candidate best{0, rules.noTime};
    qsizetype next = 1;
    if (memo && memo->Settled <= lastLap) {
        const bool holds =
            memo->Lap == 0 || (memo->Lap <= memo->Settled && rules.Counting(laps.at(memo->Lap), rules.noTime) &&
                               laps.at(memo->Lap).Sections.at(rules.s).SectionTime == memo->Time);
        if (holds) {
            best = {memo->Lap, memo->Time};
            next = memo->Settled + 1;
            // The written lap competes on time, an earlier lap winning a tie.
            if (writtenLap >= 1 && writtenLap <= memo->Settled && writtenLap != best.Lap) {
                const TSectionTimes* section = rules.Counting(laps.at(writtenLap), rules.noTime);
                if (section &&
                    (section->SectionTime < best.Time || (section->SectionTime == best.Time && writtenLap < best.Lap)))
                    best = {writtenLap, section->SectionTime};
            }
        }
    }
    const qsizetype settled = std::min<qsizetype>(SettledLap(car), lastLap);
    if (next <= settled) {
        rules.Scan(laps, next, settled, best);
        next = settled + 1;
    }
    if (memo) {
        const uintptr_t entry = best.Lap > 0 ? EntryAddress(laps.at(best.Lap), rules.s) : 0;
        *memo = {static_cast<int32_t>(next - 1), best.Lap, best.Time, entry};
    }
    rules.Scan(laps, next, lastLap, best);
#ifndef QT_NO_DEBUG
    // Debug builds hold what the remembered scan gave against reading every lap, on one call in
    // eight to keep the tests quick: a stale scan stays stale until forgotten, and shows all the same.
    static thread_local uint32_t calls = 0;
    if (memo && ++calls % 8 == 0) {
        Candidate fresh{0, rules.noTime};
        rules.Scan(laps, 1, lastLap, fresh);
        Q_ASSERT_X(fresh.Lap == best.Lap && fresh.Time == best.Time, "FindBestSection",
                   "a remembered best section went stale");
    }
#endif
    return best;
}

// Recomputes the car's best of one section; true when its time changed.
bool RecalculateOneBestSection(RaceModel& model, TCompetitorInfo& car, int32_t s, int32_t noTime, int32_t writtenLap)
{
    QList<TSectionTimes>& bests = car.BestSections.Sections;
    LengthenTo(bests, std::max<qsizetype>(model.TrackModel.Sections.size(), qsizetype{s} + 1));

    const TLapTimesArray& laps = car.LapTimes;
    const qsizetype lastLap = std::min<qsizetype>(car.CurrentLapIndex, laps.size() - 1);
    const Candidate found = FindBestSection(BestRules{model, s, noTime}, car, lastLap, writtenLap);
    const int32_t candidateTime = found.Time;
    const int32_t candidateLap = found.Lap;
    const TSectionTimes* candidate = found.Lap > 0 ? &laps.at(found.Lap).Sections.at(s) : nullptr;

    TSectionTimes& best = bests[s];
    if (candidate) {
        best.Lap = candidate->Lap;
        best.ElapsedTime = candidate->ElapsedTime;
        best.TimeOfDay = candidate->TimeOfDay;
    }
    if (candidateTime == best.SectionTime)
        return false;
    best.SectionTime = candidateTime;
    best.Lap = candidateLap;
    best.ElapsedTime = candidate ? candidate->ElapsedTime : 0;
    best.TimeOfDay = candidate ? candidate->TimeOfDay : 0;
    UpdateSessionBestSection(model, car, s);
    return true;
}

// Takes the car's best of section `s` into `bests` when it is better; the fields copied depend on
// the table (the class table keeps more of them).
bool OfferBest(QList<TSectionTimes>& bests, qsizetype s, const TSectionTimes& carBest, const QString& number,
               bool classFields)
{
    TSectionTimes& entry = bests[s];
    if (entry.SectionTime != 0 && entry.SectionTime <= carBest.SectionTime)
        return false;
    entry.SectionName = number;
    entry.SectionTime = carBest.SectionTime;
    entry.Lap = carBest.Lap;
    entry.ElapsedTime = carBest.ElapsedTime;
    if (classFields) {
        entry.TimeOfDay = carBest.TimeOfDay;
        entry.Status = carBest.Status;
        entry.TrackStatus = carBest.TrackStatus;
    }
    return true;
}

} // namespace

int32_t OneHourTime(const TSessionInfo& session)
{
    constexpr int32_t largestDivisor = std::numeric_limits<int32_t>::max() / MsPerHour;
    return MsPerHour * std::clamp(session.TimeDivisor, 1, largestDivisor);
}

void ClearNoTimes(TLapTimes& lap, int32_t noTime)
{
    if (lap.LapTime >= noTime)
        lap.LapTime = 0;
    for (qsizetype i = 0; i < lap.Sections.size(); ++i) {
        if (std::as_const(lap.Sections)[i].SectionTime >= noTime)
            lap.Sections[i].SectionTime = 0;
    }
}

bool IsOptimalLapSection(const TSectionData& section)
{
    return SectionKindHas(section, u'S') && !SectionKindHas(section, u'P');
}

int64_t OptimalLapTime(const RaceModel& model, const QList<TSectionTimes>& bests, int64_t noTime)
{
    const QList<TSectionData>& sections = model.TrackModel.Sections;
    int64_t sum = 0;
    for (qsizetype i = 0; i < sections.size(); ++i) {
        if (!IsOptimalLapSection(sections.at(i)))
            continue;
        if (i >= bests.size())
            return 0;
        const int32_t time = bests.at(i).SectionTime;
        if (time <= 0 || time >= noTime)
            return 0;
        sum += time;
    }
    return sum;
}

void RecalculateBestSections(RaceModel& model, TCompetitorInfo& car, int32_t section, int32_t writtenLap)
{
    const int32_t noTime = OneHourTime(model.CurrentSession);
    if (section >= 0) {
        if (RecalculateOneBestSection(model, car, section, noTime, writtenLap)) {
            car.BestSections.LapTime = OptimalLapTime(model, car.BestSections.Sections, noTime);
            model.Changes.BestSectionsChanged = true;
        }
        return;
    }
    // Every section of every lap: the laps may have changed at large (sections realigned, a
    // session loaded).
    ForgetLapScans(model, car);
    const int64_t before = car.BestSections.LapTime;
    const qsizetype count = model.TrackModel.Sections.size();
    for (qsizetype s = 0; s < count; ++s) {
        if (RecalculateOneBestSection(model, car, static_cast<int32_t>(s), noTime, -1))
            model.Changes.BestSectionsChanged = true;
    }
    car.BestSections.LapTime = OptimalLapTime(model, car.BestSections.Sections, noTime);
    if (car.BestSections.LapTime != before)
        model.Changes.BestSectionsChanged = true;
}

namespace {

// The car's best of section s as its laps had made it by elapsed `moment`: over its completed laps
// and the sections of its lap in progress (lap Laps + 1) ended before the moment; null when none
// counts. `foundLap` gets the lap it was run on.
const TSectionTimes* BestSectionBy(const BestRules& rules, const TCompetitorInfo& car, int64_t moment,
                                   qsizetype& foundLap)
{
    const TLapTimesArray& laps = car.LapTimes;
    const qsizetype last = std::min<qsizetype>(qsizetype(car.Laps) + 1, laps.size() - 1);
    const TSectionTimes* found = nullptr;
    foundLap = 0;
    int32_t below = rules.noTime;
    for (qsizetype j = 1; j <= last; ++j) {
        const TSectionTimes* section = rules.Counting(laps.at(j), below);
        if (!section)
            continue;
        // Of the lap in progress only the sections ended by then.
        if (j > car.Laps) {
            const int64_t end = SectionEndElapsed(rules.model, car, j, rules.s);
            if (end <= 0 || end >= moment)
                continue;
        }
        found = section;
        foundLap = j;
        below = section->SectionTime;
    }
    return found;
}

// Offers a car's best `carBest` of `section` to the session bests `session` and to the best
// sections of its class in `classes` (UpdateSessionBestSection's rule).
void OfferSectionBest(const RaceModel& model, TLapTimes& session, ArrayOfLeaders& classes, const TSectionTimes& carBest,
                      const QString& number, int32_t classIndex, int32_t section)
{
    const qsizetype count = std::max<qsizetype>(model.TrackModel.Sections.size(), qsizetype{section} + 1);
    const int32_t noTime = OneHourTime(model.CurrentSession);
    LengthenTo(session.Sections, count);
    if (carBest.SectionTime <= 0 || carBest.SectionTime >= noTime)
        return;

    if (OfferBest(session.Sections, section, carBest, number, false))
        session.LapTime = OptimalLapTime(model, session.Sections, noTime);

    if (classIndex < 0 || classIndex >= classes.size())
        return;
    TLapTimes& classBests = classes[classIndex].BestSections;
    LengthenTo(classBests.Sections, count);
    const QList<TSectionTimes>& minimums = model.MinimumSectionTimes;
    if (section < minimums.size() && carBest.SectionTime <= minimums.at(section).SectionTime)
        return;
    if (OfferBest(classBests.Sections, section, carBest, number, true))
        classBests.LapTime = OptimalLapTime(model, classBests.Sections, noTime);
}

} // namespace

void UpdateSessionBestSection(RaceModel& model, const TCompetitorInfo& car, int32_t section)
{
    if (section < 0)
        return;
    if (section >= car.BestSections.Sections.size()) {
        const qsizetype count = std::max<qsizetype>(model.TrackModel.Sections.size(), qsizetype{section} + 1);
        LengthenTo(model.SessionBestSections.Sections, count);
        return;
    }
    // Read in place: the tables written are the session's and the class's, never the car's.
    OfferSectionBest(model, model.SessionBestSections, model.ClassTable, car.BestSections.Sections.at(section),
                     car.Number, car.ClassIndex, section);
}

void SessionBestsRunBy(const RaceModel& model, const ArrayOfCompetitors& cars, int64_t moment, TLapTimes& session,
                       ArrayOfLeaders& classes)
{
    const qsizetype sections = model.TrackModel.Sections.size();
    const int32_t noTime = OneHourTime(model.CurrentSession);
    session = TLapTimes();
    session.Sections.resize(sections);
    for (TClassLeader& leader : classes)
        leader.BestSections = TLapTimes();
    struct Offer
    {
        int64_t Set = 0; // when the car ran it
        qsizetype Car = 0;
        TSectionTimes Best;
    };
    std::vector<Offer> offers;
    for (qsizetype s = 0; s < sections; ++s) {
        offers.clear();
        const BestRules rules{model, static_cast<int32_t>(s), noTime};
        for (qsizetype n = 0; n < cars.size(); ++n) {
            const TCompetitorInfo& car = cars.at(n);
            qsizetype foundLap = 0;
            const TSectionTimes* found = BestSectionBy(rules, car, moment, foundLap);
            if (!found)
                continue;
            Offer offer{SectionEndElapsed(model, car, foundLap, s), n, *found};
            offer.Best.Lap = static_cast<int32_t>(foundLap);
            offers.push_back(std::move(offer));
        }
        // In the order they were run, so that of equal times the one run first is kept.
        std::stable_sort(offers.begin(), offers.end(), [](const Offer& a, const Offer& b) { return a.Set < b.Set; });
        for (const Offer& offer : offers)
            OfferSectionBest(model, session, classes, offer.Best, cars.at(offer.Car).Number,
                             cars.at(offer.Car).ClassIndex, static_cast<int32_t>(s));
    }
}

void RecalculateBestSectionsBy(const RaceModel& model, TCompetitorInfo& car, int64_t moment)
{
    const qsizetype sections = model.TrackModel.Sections.size();
    const int32_t noTime = OneHourTime(model.CurrentSession);
    QList<TSectionTimes>& bests = car.BestSections.Sections;
    LengthenTo(bests, sections);
    for (qsizetype s = 0; s < sections; ++s) {
        qsizetype lap = 0;
        const TSectionTimes* found = BestSectionBy(BestRules{model, static_cast<int32_t>(s), noTime}, car, moment, lap);
        TSectionTimes& best = bests[s];
        best.SectionTime = found ? found->SectionTime : noTime;
        best.Lap = static_cast<int32_t>(lap);
        best.ElapsedTime = found ? found->ElapsedTime : 0;
        best.TimeOfDay = found ? found->TimeOfDay : 0;
    }
    car.BestSections.LapTime = OptimalLapTime(model, bests, noTime);
}
