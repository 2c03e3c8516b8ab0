#include "model/trackorder.h"

#include "model/competitorremap.h"
#include "model/leadingfields.h"
#include "model/orderinginsertion.h"
#include "model/rankrules.h"
#include "model/teamcarwrite.h"
#include "model/vieworderings.h"
#include "shared/asciitext.h"
#include "shared/timetext.h"

#include <QVarLengthArray>

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

bool IsInPitStatus(const TCompetitorInfo& car)
{
    return IsAsciiTextIgnoringCase(car.Status, "IN PIT");
}

// Time of day of the car's last pit entry; 0 when it has no pit stop or did not cross the line.
int32_t LastPitEntry(const TCompetitorInfo& car)
{
    return car.PitLaneTimes.isEmpty() ? 0 : car.PitLaneTimes.constLast().EntryTime;
}

// What the track and pit-lane orders compare, copied out of each car so that the insertion passes
// read a few packed bytes rather than scattered fields of large records.
struct PlaceKey
{
    int32_t line = 0;
    int32_t lineElapsed = 0;
    int32_t position = 0;
    int32_t pitEntry = 0;
    double sampleTime = 0;
};

// TrackGoesAhead as a key, for cars none of which has a negative crossing time: further round the
// lap (the line, descending), then the earlier crossing, then for cars at 0 the position. The line
// and the crossing time share one word, so that most keys are told apart by one comparison.
struct TrackSortKey
{
    uint64_t lineAndCrossing = 0;
    uint64_t positionAtZero = 0;
    friend auto operator<=>(const TrackSortKey&, const TrackSortKey&) = default;
};

// A signed number as an unsigned one in the same order.
constexpr uint32_t InUnsignedOrder(int32_t value)
{
    return uint32_t(value) ^ 0x80000000u;
}

TrackSortKey TrackSortKeyOf(const PlaceKey& key)
{
    // ~line orders the lines descending, as -line does, without overflow.
    return TrackSortKey{uint64_t{InUnsignedOrder(~key.line)} << 32 | InUnsignedOrder(key.lineElapsed),
                        InUnsignedOrder(key.lineElapsed == 0 ? key.position : 0)};
}

// Further round the lap first; at the same line the car that crossed it first; without crossing
// times by position.
bool TrackGoesAhead(const PlaceKey& a, const PlaceKey& b)
{
    if (a.line != b.line)
        return a.line > b.line;
    if (a.lineElapsed < b.lineElapsed)
        return true;
    return a.lineElapsed < 1 && b.lineElapsed < 1 && a.position < b.position;
}

// The pit lane by line: cars past the pit-in line first, then by line and by the time of the last
// position sample.
bool PitLaneGoesAhead(const PlaceKey& a, const PlaceKey& b, int32_t pitInLine)
{
    const bool aPastPitIn = a.line >= pitInLine;
    const bool bPastPitIn = b.line >= pitInLine;
    if (aPastPitIn != bPastPitIn)
        return aPastPitIn;
    if (a.line != b.line)
        return a.line > b.line;
    return a.sampleTime < b.sampleTime;
}

// The pit lane as one section: by the time of the last pit entry, cars without one behind. Every
// pair is compared up to the first slot.
OrderStep MergedPitLaneStep(const PlaceKey& a, const PlaceKey& b)
{
    const bool ahead = a.pitEntry > 0 && (b.pitEntry <= 0 || a.pitEntry < b.pitEntry);
    return ahead ? OrderStep::GoesAhead : OrderStep::PassesOn;
}

// Where a car goes in the track orders.
enum class TrackPlace : uint8_t { None, OnTrack, InPitLane };

// What the track orders read and write of one car, as it was at the end of the last rebuild, with
// what the rebuild derived from it. A car whose record still holds all of it is not read again.
struct TrackCarCopy
{
    bool copied = false;
    int32_t position = 0;
    int32_t laps = 0;
    int32_t trackPosition = 0;
    int32_t currentLap = 0;
    int32_t lapsBehindLeader = 0;
    int32_t currentTimeLine = 0;
    int32_t lineElapsed = 0;
    int64_t elapsedTime = 0;
    int64_t sectionEntryElapsed = 0;
    double sampleTime = 0;
    TrackPlace place = TrackPlace::None;
    bool rewritten = false; // the rebuild wrote one of the car's fields: its leading bytes are copied again

    void Copy(const TCompetitorInfo& car)
    {
        // Every field the track orders read or write of a car is among the leading fields (the
        // pit entries, read only for the merged pit lane, are read at every rebuild).
        Q_ASSERT(LeadingFieldsCopy::Covers(car, &car.ActiveNumber, sizeof car.ActiveNumber) &&
                 LeadingFieldsCopy::Covers(car, &car.ElapsedTime, sizeof car.ElapsedTime) &&
                 LeadingFieldsCopy::Covers(car, &car.Telemetry.LineIndex, sizeof car.Telemetry.LineIndex));
        copied = true;
        position = car.Position;
        laps = car.Laps;
        trackPosition = car.TrackPosition;
        currentLap = car.CurrentLapIndex;
        lapsBehindLeader = car.LapsBehindLeader;
        currentTimeLine = car.Telemetry.CurrentTimeLine;
        lineElapsed = car.Telemetry.LineElapsed;
        elapsedTime = car.ElapsedTime;
        sectionEntryElapsed = car.SectionEntryElapsed;
        sampleTime = car.Telemetry.SampleTime;
    }
};

// Where the car goes: on the track when "Active", or "IN PIT" with the blend line as its last
// line; in the pit lane when otherwise "IN PIT" and not "PPS".
TrackPlace TrackPlaceOf(const TCompetitorInfo& car, const QString& blendLineName)
{
    if (car.ActiveNumber.isEmpty())
        return TrackPlace::None;
    if (IsActiveStatus(car))
        return TrackPlace::OnTrack;
    if (!IsInPitStatus(car))
        return TrackPlace::None;
    if (!car.Telemetry.LastLine.isEmpty() && car.Telemetry.LastLine == blendLineName)
        return TrackPlace::OnTrack;
    return IsAsciiText(car.Number, "PPS") ? TrackPlace::None : TrackPlace::InPitLane;
}

// The car in slot 1 of the leader track order, which the others' laps behind are measured from,
// with what that measure and its place in the track order depend on. -1: no car.
struct TrackHead
{
    int32_t index = -1;
    bool leader = false; // the race leader (else the first car of the track order)
    int32_t laps = 0;
    int32_t currentTimeLine = 0;
    int64_t sectionEntryElapsed = 0;
    TrackSortKey sortKey;
    friend bool operator==(const TrackHead&, const TrackHead&) = default;
};

// The track order's state kept on one thread from one rebuild to the next: each car's copy, its
// keys and the sorted order.
struct KeptTrackState
{
    std::vector<TrackCarCopy> cars;
    std::vector<PlaceKey> keys;
    std::vector<TrackSortKey> sortKeys;
    std::vector<int32_t> lapOf; // each car's current lap as its copy holds it (the track order's entry values)
    KeptOrder<TrackSortKey> order;
    QString blendLineName;
    std::vector<int32_t> changed; // the cars that changed since the last rebuild
    // Read off the copies (ListCars) whenever a car changes its place or the sign of its crossing
    // time, or a car on the track goes back a lap; a car on the track on a higher lap raises
    // highestLap in place.
    QVarLengthArray<int32_t, 128> onTrack; // the cars on the track, in list order
    QVarLengthArray<int32_t, 32> inPit;    // the cars in the pit lane, in list order
    int32_t highestLap = 0;                // the highest current lap of the cars on the track
    bool noNegativeTime = true;            // no car on the track has a crossing time below 0
    bool listsStale = true;
    // What the last rebuild gave: the leader track order (its entries from slot 1), each car's
    // TrackPosition, the car in slot 1 and the start time the first laps were given by. A rebuild
    // looks again only at the slots whose car changed and at the cars that changed.
    std::vector<TScoreboard> lastSequence;
    std::vector<int32_t> positionOf;
    TrackHead head;
    double startDateTime = 0;
    bool outputsKnown = false;
    std::vector<int32_t> moved;     // the cars whose slot in the leader track order changed
    std::vector<int32_t> rewritten; // the cars whose fields this rebuild wrote

    // Makes room for `count` cars; a new blend line name makes every car be read again.
    void Begin(qsizetype count, const QString& blendLine)
    {
        const auto size = size_t(count);
        if (blendLineName.constData() != blendLine.constData() || blendLineName.size() != blendLine.size()) {
            if (blendLineName != blendLine) {
                LeadingFieldsWatchOfThread().Forget(LeadingFieldsReader::TrackOrder);
                cars.clear();
            }
            blendLineName = blendLine; // held: the same characters' address next time means the same name
        }
        if (cars.size() == size)
            return;
        listsStale = true;
        outputsKnown = false;
        positionOf.resize(size);
        cars.resize(size);
        keys.resize(size);
        sortKeys.resize(size);
        lapOf.resize(size);
    }

    void ListCars()
    {
        onTrack.clear();
        inPit.clear();
        highestLap = std::numeric_limits<int32_t>::min();
        noNegativeTime = true;
        for (size_t i = 0; i < cars.size(); ++i) {
            const TrackCarCopy& car = cars[i];
            if (car.place == TrackPlace::OnTrack) {
                highestLap = std::max(highestLap, car.currentLap);
                onTrack.append(static_cast<int32_t>(i));
                noNegativeTime = noNegativeTime && car.lineElapsed >= 0;
            } else if (car.place == TrackPlace::InPitLane) {
                inPit.append(static_cast<int32_t>(i));
            }
        }
        listsStale = false;
    }
};

KeptTrackState& TrackStateOfThread()
{
    thread_local KeptTrackState state;
    return state;
}

// The current lap the track order gives a car: a car with no laps is on lap 1 once it has an
// elapsed time or a position sample after the start, or once a crossing after the start began its
// first lap (the crossing decoder put it on lap 1 and placed it at that line). Until the start time
// of day is known (at the end of the first lap) only that crossing tells that the car is on its
// way: taken back to lap 0, the car would have the crossing that ends its first lap filed on that
// lap, over the one that began it.
int32_t FirstLapOf(const TrackCarCopy& car, const TSessionInfo& session)
{
    if (car.laps >= 1)
        return car.currentLap;
    const bool crossedSinceStart = car.currentLap >= 1 && car.lineElapsed >= 1;
    const bool started = car.elapsedTime >= 1 || crossedSinceStart ||
                         (session.StartDateTime > 0 && car.sampleTime > session.StartDateTime);
    return started ? 1 : 0;
}

// The first slot from `from` to `end` (excluded) whose value, the car's lap, is `lap` or more; 0
// when there is none. Eight entries are looked at a time: the leader often stands far down the
// track order.
qsizetype FirstSlotOnLap(const TScoreboard* entries, qsizetype from, qsizetype end, int32_t lap)
{
    qsizetype j = from;
#ifdef __SSE2__
    static_assert(sizeof(TScoreboard) == 2 * sizeof(int32_t) && offsetof(TScoreboard, Value) == sizeof(int32_t));
    const __m128i laps = _mm_set1_epi32(lap);
    for (; j + 8 <= end; j += 8) {
        // Two entries in 128 bits, their values in lanes 1 and 3: a set bit of `below` is a lane
        // below `lap`.
        const auto* at = reinterpret_cast<const __m128i*>(static_cast<const void*>(entries + j));
        unsigned below = 0;
        for (int q = 0; q < 4; ++q)
            below |= unsigned(_mm_movemask_ps(_mm_castsi128_ps(_mm_cmplt_epi32(_mm_loadu_si128(at + q), laps))))
                     << (4 * q);
        const unsigned reached = ~below & 0xaaaau;
        if (reached != 0)
            return j + std::countr_zero(reached) / 2;
    }
#endif
    for (; j < end; ++j)
        if (entries[j].Value >= lap)
            return j;
    return 0;
}

// A car behind the head of the leader track order within the lap, with fewer laps, is that many
// laps behind it; else it keeps what it had.
int32_t LapsBehindOf(const TrackCarCopy& car, const TrackCarCopy& head)
{
    if (car.laps >= head.laps)
        return car.lapsBehindLeader;
    if (car.currentTimeLine < head.currentTimeLine ||
        (car.currentTimeLine == head.currentTimeLine && car.sectionEntryElapsed > head.sectionEntryElapsed))
        return static_cast<int32_t>(std::max<int64_t>(int64_t{head.laps} - car.laps, 0));
    return car.lapsBehindLeader;
}

} // namespace

void ForgetKeptTrackOrder()
{
    TrackStateOfThread() = KeptTrackState();
    LeadingFieldsWatchOfThread().Forget(LeadingFieldsReader::TrackOrder);
}

void ComputeTrackOrder(RaceModel& model, bool mergePitLane)
{
    ArrayOfCompetitors& list = model.ViewCompetitors();
    const qsizetype count = list.size();
    if (count == 0)
        return;
    // Cars' fields are written below: the list is unshared once, then read and written in place.
    TCompetitorInfo* cars = list.data();

    // Each car is compared with the copy of its leading fields (shared with the live projected
    // order); only a car that changed since the last rebuild is read again, and moved in the kept
    // order if its place or key changed. The rest of the rebuild reads the copies.
    KeptTrackState& state = TrackStateOfThread();
    LeadingFieldsWatch& watch = LeadingFieldsWatchOfThread();
    state.Begin(count, model.BlendLineName);
    TrackCarCopy* copies = state.cars.data();
    PlaceKey* keys = state.keys.data();
    TrackSortKey* sortKeys = state.sortKeys.data();
    int32_t* lapOf = state.lapOf.data();
    KeptOrder<TrackSortKey>& kept = state.order;
    kept.BeginMarked(count);
    watch.FindChanged(LeadingFieldsReader::TrackOrder, cars, count, state.changed);
    for (const int32_t index : state.changed) {
        TrackCarCopy& copy = copies[index];
        const TCompetitorInfo& car = cars[index];
        const bool known = copy.copied;
        const TrackPlace placeBefore = copy.place;
        const int32_t lapBefore = copy.currentLap;
        const bool negativeBefore = copy.lineElapsed < 0;
        const TrackSortKey sortKeyBefore = sortKeys[index];
        copy.Copy(car);
        lapOf[index] = copy.currentLap;
        copy.place = TrackPlaceOf(car, model.BlendLineName);
        keys[index] = PlaceKey{car.Telemetry.LineIndex, copy.lineElapsed, copy.position, 0, copy.sampleTime};
        sortKeys[index] = TrackSortKeyOf(keys[index]);
        const bool onTrack = copy.place == TrackPlace::OnTrack;
        // A car that stays where it was and only starts a new lap (every car once a lap) leaves
        // the lists as they are and can only raise the highest lap.
        if (!known || placeBefore != copy.place || negativeBefore != (copy.lineElapsed < 0) ||
            (onTrack && copy.currentLap < lapBefore))
            state.listsStale = true;
        else if (onTrack && copy.currentLap > lapBefore)
            state.highestLap = std::max(state.highestLap, copy.currentLap);
        if (!known || (placeBefore == TrackPlace::OnTrack) != onTrack ||
            (onTrack && !(sortKeys[index] == sortKeyBefore)))
            kept.Mark(index);
    }
    if (state.listsStale)
        state.ListCars();
    const QVarLengthArray<int32_t, 128>& onTrack = state.onTrack; // the cars of the track order, in list order
    const QVarLengthArray<int32_t, 32>& inPit = state.inPit;      // the cars of the pit-lane order, in list order
    const int32_t highestLap = state.highestLap;
    const bool noNegativeTime = state.noNegativeTime;

    TArrayOfScoreboard& track = ViewOrdering(model, &RaceModel::TrackOrder);
    TArrayOfScoreboard& pitLane = ViewOrdering(model, &RaceModel::PitLaneOrder);
    // Room for the cars in the pit lane only: the ordering then keeps its length from one rebuild to
    // the next instead of growing to every car and being cut back.
    OrderingInsertion inPitLane(pitLane, inPit.size());
    const int32_t pitInLine = model.PitInLineIndex;
    for (const int32_t index : inPit) {
        if (mergePitLane) {
            keys[index].pitEntry = LastPitEntry(cars[index]);
            inPitLane.Insert(index, [&](int32_t a, int32_t b) { return MergedPitLaneStep(keys[a], keys[b]); });
        } else {
            inPitLane.Insert(index,
                             [&](int32_t a, int32_t b) { return PitLaneGoesAhead(keys[a], keys[b], pitInLine); });
        }
    }
    inPitLane.CutToPlaced();

    // In a race the leader heads the order: before the start (track status "U", or the leader of
    // the running order without a lap) the car at position 1, else the first car on the track on
    // the highest lap.
    const TSessionInfo& view = model.ViewSession;
    const TArrayOfScoreboard& viewOrder = std::as_const(model).ViewOrder();
    const bool findLeader = IsRaceSession(view) && viewOrder.size() > 1;
    const bool leaderByPosition = findLeader && (IsAsciiText(view.TrackStatus, "U") || viewOrder[1].Value < 1);
    const TSessionInfo& session = model.CurrentSession;
    const bool everyCar = !state.outputsKnown;

    std::vector<int32_t>& rewritten = state.rewritten;
    rewritten.clear();
    const auto rewrite = [&](int32_t index) {
        if (!copies[index].rewritten) {
            copies[index].rewritten = true;
            rewritten.push_back(index);
        }
    };

    // The current lap of the cars on the track without laps (FirstLapOf depends on the car and the
    // start time only): for the cars that changed, or for all after a new start time. Given before
    // the track order is written, whose entry values are the cars' laps.
    const auto giveFirstLap = [&](int32_t index) {
        TrackCarCopy& car = copies[index];
        const int32_t lap = FirstLapOf(car, session);
        if (lap != car.currentLap) {
            car.currentLap = lap;
            rewrite(index);
            lapOf[index] = lap;
            state.listsStale = true; // the highest lap may change (it is read below as it was before)
            cars[index].CurrentLapIndex = lap;
        }
    };
    if (everyCar || std::bit_cast<uint64_t>(session.StartDateTime) != std::bit_cast<uint64_t>(state.startDateTime)) {
        for (const int32_t index : onTrack)
            giveFirstLap(index);
    } else {
        for (const int32_t index : state.changed)
            if (copies[index].place == TrackPlace::OnTrack)
                giveFirstLap(index);
    }

    // While no crossing time is negative, TrackGoesAhead is a strict weak ordering (further round
    // the lap, then the earlier crossing, then by position for cars at 0): the track order is
    // sorted from the one held before. Else the cars are placed one by one, by bisection until the
    // first car with a negative time, then by one comparison per car passed, as the rule then asks.
    const auto ahead = [&](int32_t a, int32_t b) { return TrackGoesAhead(keys[a], keys[b]); };
    if (noNegativeTime) {
        // With no time below 0, "both times below 1" is "both times 0": the rule is then the
        // order of TrackSortKey.
        kept.Finish(track, onTrack.constData(), onTrack.size(), count, sortKeys, lapOf);
    } else {
        kept.Forget();
        OrderingInsertion insertion(track, count);
        bool bisect = true;
        for (const int32_t index : onTrack) {
            bisect = bisect && keys[index].lineElapsed >= 0;
            if (bisect)
                insertion.InsertSorted(index, ahead);
            else
                insertion.Insert(index, ahead);
        }
        insertion.CutToPlaced();
        TScoreboard* entries = track.data();
        for (qsizetype j = 1; j < track.size(); ++j)
            entries[j].Value = lapOf[entries[j].CompetitorIndex];
    }

    // The entry values of the track order are the cars' current laps (lapOf).
    const TScoreboard* trackEntries = std::as_const(track).constData();
    const qsizetype trackSize = track.size();
    qsizetype leaderSlot = 0;
    if (findLeader && leaderByPosition) {
        for (qsizetype j = 1; j < trackSize; ++j) {
            if (copies[trackEntries[j].CompetitorIndex].position == 1) {
                leaderSlot = j;
                break;
            }
        }
    } else if (findLeader) {
        leaderSlot = FirstSlotOnLap(trackEntries, 1, trackSize, highestLap);
    }

    // The leader track order: the leader, the cars behind it round the lap, the cars ahead of it
    // on the track, then the pit lane (outside races the track order, then the pit lane). A race
    // without a leader on the track has only the pit lane. The cars in slots 2 to `refinedEnd` get
    // their laps behind the car in slot 1.
    const qsizetype onTrackCount = trackSize - 1;
    const qsizetype fromTrack = !findLeader || leaderSlot > 0 ? onTrackCount : 0;
    const qsizetype refinedEnd = !findLeader ? onTrackCount : (leaderSlot > 0 ? trackSize - leaderSlot : 0);
    TArrayOfScoreboard& leaderOrder = ViewOrdering(model, &RaceModel::LeaderTrackOrder);
    ResizeOrdering(leaderOrder, fromTrack + pitLane.size());
    TScoreboard* leaderEntries = leaderOrder.data();
    if (!findLeader) {
        std::copy(trackEntries + 1, trackEntries + trackSize, leaderEntries + 1);
    } else if (leaderSlot > 0) {
        TScoreboard* to = std::copy(trackEntries + leaderSlot, trackEntries + trackSize, leaderEntries + 1);
        std::copy(trackEntries + 1, trackEntries + leaderSlot, to);
    }
    for (qsizetype k = 1; k < pitLane.size(); ++k) {
        TScoreboard& entry = pitLane[k];
        entry.Value = lapOf[entry.CompetitorIndex];
        leaderEntries[fromTrack + k] = entry;
    }
    const qsizetype placed = leaderOrder.size() - 1;

    // Each car's TrackPosition is its slot in the leader track order, 0 when it has none: looked at
    // for the cars whose slot differs from the last rebuild's and for the cars that changed.
    int32_t* positionOf = state.positionOf.data();
    std::vector<TScoreboard>& last = state.lastSequence;
    std::vector<int32_t>& moved = state.moved;
    moved.clear();
    if (everyCar) {
        std::fill(state.positionOf.begin(), state.positionOf.end(), 0);
        last.clear();
        for (qsizetype i = 0; i < count; ++i)
            moved.push_back(static_cast<int32_t>(i));
    }
    const qsizetype lastPlaced = qsizetype(last.size());
    // The slots [first, end) of the two orders differ somewhere (in a car or in its lap).
    const qsizetype first = EqualEntriesAtFront(last.data(), leaderEntries + 1, std::min(placed, lastPlaced));
    qsizetype end = std::max(placed, lastPlaced);
    if (placed == lastPlaced)
        end -= EqualEntriesAtBack(last.data() + first, leaderEntries + 1 + first, end - first);
    for (qsizetype k = first; k < std::min(end, lastPlaced); ++k) {
        const int32_t before = last[size_t(k)].CompetitorIndex;
        if (k >= placed || leaderEntries[k + 1].CompetitorIndex != before) {
            positionOf[before] = 0;
            moved.push_back(before);
        }
    }
    last.resize(size_t(placed));
    for (qsizetype k = first; k < std::min(end, placed); ++k) {
        const int32_t now = leaderEntries[k + 1].CompetitorIndex;
        if (k >= lastPlaced || last[size_t(k)].CompetitorIndex != now) {
            positionOf[now] = static_cast<int32_t>(k + 1);
            moved.push_back(now);
        }
        last[size_t(k)] = leaderEntries[k + 1];
    }
    const auto writePosition = [&](int32_t index) {
        TrackCarCopy& car = copies[index];
        if (positionOf[index] != car.trackPosition) {
            car.trackPosition = positionOf[index];
            rewrite(index);
            cars[index].TrackPosition = positionOf[index];
        }
    };
    for (const int32_t index : moved)
        writePosition(index);
    for (const int32_t index : state.changed)
        writePosition(index);

    // Laps behind the car in slot 1. While that car is the same, with the same key, laps and
    // place in the lap, every other car that did not change stays on its side of it with the
    // same laps behind: only the cars that changed are looked at.
    const auto refine = [&](int32_t index, const TrackCarCopy& head) {
        TrackCarCopy& car = copies[index];
        const int32_t lapsBehind = LapsBehindOf(car, head);
        if (lapsBehind != car.lapsBehindLeader) {
            car.lapsBehindLeader = lapsBehind;
            rewrite(index);
            cars[index].LapsBehindLeader = lapsBehind;
        }
    };
    TrackHead head;
    if (refinedEnd >= 1) {
        const int32_t headIndex = leaderEntries[1].CompetitorIndex;
        const TrackCarCopy& headCar = copies[headIndex];
        head = TrackHead{
            headIndex,          findLeader, headCar.laps, headCar.currentTimeLine, headCar.sectionEntryElapsed,
            sortKeys[headIndex]};
        if (!everyCar && head == state.head) {
            for (const int32_t index : state.changed)
                if (positionOf[index] >= 2 && positionOf[index] <= refinedEnd)
                    refine(index, headCar);
        } else {
            for (qsizetype k = 2; k <= refinedEnd; ++k)
                refine(leaderEntries[k].CompetitorIndex, headCar);
        }
    }

    for (const int32_t index : rewritten) {
        copies[index].rewritten = false;
        watch.Wrote(LeadingFieldsReader::TrackOrder, cars, index);
    }
    state.head = head;
    state.startDateTime = session.StartDateTime;
    state.outputsKnown = true;

    if (IsCompetitorIndex(list, model.TeamCarIndex))
        TakeReferenceCopy(model, list.at(model.TeamCarIndex));
}

namespace {

// What ComputeTrackOrder writes of a car besides the orders.
struct TrackFields
{
    int32_t trackPosition = 0;
    int32_t currentLap = 0;
    int32_t lapsBehindLeader = 0;
};

} // namespace

void BuildTrackOrdersAsListed(RaceModel& model, bool mergePitLane, const QList<int32_t>& listed)
{
    const ArrayOfCompetitors& cars = model.CompetitorList;
    const qsizetype count = cars.size();
    // The order to take the cars in: `listed`, then the cars it leaves out.
    QList<int32_t> order;
    order.reserve(count);
    std::vector<bool> taken(size_t(count), false);
    for (const int32_t index : listed)
        if (index >= 0 && index < count && !taken[size_t(index)]) {
            taken[size_t(index)] = true;
            order.append(index);
        }
    for (qsizetype i = 0; i < count; ++i)
        if (!taken[size_t(i)])
            order.append(static_cast<int32_t>(i));
    std::vector<TrackFields> fields;
    fields.reserve(size_t(count));
    for (const TCompetitorInfo& car : cars)
        fields.push_back({car.TrackPosition, car.CurrentLapIndex, car.LapsBehindLeader});
    const TCompetitorInfo reference = model.ReferenceCompetitor;

    ReorderCompetitors(model, order);
    ComputeTrackOrder(model, mergePitLane);
    QList<int32_t> back(count);
    for (qsizetype i = 0; i < count; ++i)
        back[order.at(i)] = static_cast<int32_t>(i);
    ReorderCompetitors(model, back);

    for (qsizetype i = 0; i < count; ++i) {
        TCompetitorInfo& car = model.CompetitorList[i];
        car.TrackPosition = fields[size_t(i)].trackPosition;
        car.CurrentLapIndex = fields[size_t(i)].currentLap;
        car.LapsBehindLeader = fields[size_t(i)].lapsBehindLeader;
    }
    model.ReferenceCompetitor = reference;
    // What the rebuild kept counted the cars in the other order: the next one sorts in full.
    ForgetKeptTrackOrder();
}

void UpdateGapOnTrackText(const RaceModel& model, TCompetitorInfo& car)
{
    if (!IsActiveStatus(car) || car.Telemetry.CurrentTimeLine >= model.TrackModel.TimeLines.size()) {
        car.GapOnTrackText.clear();
        return;
    }
    if (car.GapOnTrack <= 0)
        return;
    const int64_t divisor = std::max(model.CurrentSession.TimeDivisor, 1);
    const int digits = std::min(model.CurrentSession.TimeDigits, model.LiveSectionDigits);
    const int64_t gap = car.GapOnTrack;
    const QLatin1StringView mark = gap >= 500 * divisor   ? QLatin1StringView()
                                   : gap >= 250 * divisor ? QLatin1StringView("*")
                                   : gap >= 100 * divisor ? QLatin1StringView("+")
                                                          : QLatin1StringView("**");
    WriteSecondsText(car.GapOnTrackText, mark, static_cast<double>(gap) / 1000.0 / static_cast<double>(divisor), true,
                     digits);
}
