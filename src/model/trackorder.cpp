#include "model/trackorder.h"

#include "model/orderinginsertion.h"
#include "model/rankrules.h"
#include "model/teamcarwrite.h"
#include "model/vieworderings.h"
#include "shared/asciitext.h"
#include "shared/timetext.h"

#include <QVarLengthArray>

#include <algorithm>
#include <limits>
#include <utility>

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

// The time of the last pit entry is read only where the merged pit-lane order needs it: it sits in a
// list apart from the car's record.
PlaceKey PlaceKeyOf(const TCompetitorInfo& car)
{
    return PlaceKey{car.Telemetry.LineIndex, car.Telemetry.LineElapsed, car.Position, 0, car.Telemetry.SampleTime};
}

// TrackGoesAhead as a key, for cars none of which has a negative crossing time: further round the
// lap (the line, descending), then the earlier crossing, then for cars at 0 the position.
struct TrackSortKey
{
    int64_t lineDescending = 0;
    int32_t lineElapsed = 0;
    int32_t positionAtZero = 0;
    friend auto operator<=>(const TrackSortKey&, const TrackSortKey&) = default;
};

TrackSortKey TrackSortKeyOf(const PlaceKey& key)
{
    return TrackSortKey{-int64_t{key.line}, key.lineElapsed, key.lineElapsed == 0 ? key.position : 0};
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

// A car with no laps is on lap 1 once it has an elapsed time or a position sample after the start.
void SetFirstLap(TCompetitorInfo& car, const TSessionInfo& session)
{
    if (car.Laps >= 1)
        return;
    const bool started =
        car.ElapsedTime >= 1 || (session.StartDateTime > 0 && car.Telemetry.SampleTime > session.StartDateTime);
    car.CurrentLapIndex = started ? 1 : 0;
}

// Fills the leader track order, whose room the caller has made (one entry per car placed and
// entry 0), and the cars' TrackPosition.
class LeaderTrackPlacer
{
public:
    LeaderTrackPlacer(TScoreboard* order, TCompetitorInfo* cars) : order_(order), cars_(cars) {}

    void PutFirst(int32_t index)
    {
        order_[1] = TScoreboard{index, cars_[index].CurrentLapIndex};
        cars_[index].TrackPosition = 1;
        placed_ = std::max(placed_, 1);
    }
    int Append(int32_t index)
    {
        ++placed_;
        order_[placed_] = TScoreboard{index, cars_[index].CurrentLapIndex};
        cars_[index].TrackPosition = placed_;
        return placed_;
    }
    int Placed() const { return placed_; }

private:
    TScoreboard* order_;
    TCompetitorInfo* cars_;
    int placed_ = 0;
};

// A car behind the head of the leader track order within the lap, with fewer laps, is that many
// laps behind it.
void RefineLapsBehind(TCompetitorInfo& car, const TCompetitorInfo& head)
{
    if (car.Laps >= head.Laps)
        return;
    const int32_t line = car.Telemetry.CurrentTimeLine;
    const int32_t headLine = head.Telemetry.CurrentTimeLine;
    if (line < headLine || (line == headLine && car.SectionEntryElapsed > head.SectionEntryElapsed))
        car.LapsBehindLeader = static_cast<int32_t>(std::max<int64_t>(int64_t{head.Laps} - car.Laps, 0));
}

// The track order of the last rebuild on this thread, which the next one starts from.
KeptOrder<TrackSortKey>& KeptTrackOrder()
{
    thread_local KeptOrder<TrackSortKey> kept;
    return kept;
}

} // namespace

void ForgetKeptTrackOrder()
{
    KeptTrackOrder().Forget();
}

void ComputeTrackOrder(RaceModel& model, bool mergePitLane)
{
    ArrayOfCompetitors& list = model.ViewCompetitors();
    const qsizetype count = list.size();
    if (count == 0)
        return;
    // Every car's TrackPosition is written: the list is unshared once, then read and written in place.
    TCompetitorInfo* cars = list.data();
    PrefetchLeadingFields(cars, count);

    TArrayOfScoreboard& track = ViewOrdering(model, &RaceModel::TrackOrder);
    TArrayOfScoreboard& pitLane = ViewOrdering(model, &RaceModel::PitLaneOrder);
    OrderingInsertion inPitLane(pitLane, count);
    const int32_t pitInLine = model.PitInLineIndex;
    QVarLengthArray<PlaceKey, 128> keys(count);
    QVarLengthArray<int32_t, 128> onTrack; // the cars of the track order, in list order
    // TrackGoesAhead as a key (while no crossing time is negative), noted as the cars are read.
    QVarLengthArray<TrackSortKey, 128> sortKeys(count);
    KeptOrder<TrackSortKey>& kept = KeptTrackOrder();
    kept.Begin(count);
    int32_t highestLap = std::numeric_limits<int32_t>::min();
    bool noNegativeTime = true;
    for (qsizetype i = 0; i < count; ++i) {
        cars[i].TrackPosition = 0;
        const TCompetitorInfo& car = cars[i];
        if (car.ActiveNumber.isEmpty())
            continue;
        const auto index = static_cast<int32_t>(i);
        keys[i] = PlaceKeyOf(car);
        const bool active = IsActiveStatus(car);
        const bool inPit = !active && IsInPitStatus(car);
        if (active || (inPit && !car.Telemetry.LastLine.isEmpty() && car.Telemetry.LastLine == model.BlendLineName)) {
            highestLap = std::max(highestLap, car.CurrentLapIndex);
            onTrack.append(index);
            noNegativeTime = noNegativeTime && keys[i].lineElapsed >= 0;
            sortKeys[i] = TrackSortKeyOf(keys[i]);
            kept.Note(index, sortKeys[i]);
        } else if (inPit && !IsAsciiText(car.Number, "PPS")) {
            if (mergePitLane) {
                keys[i].pitEntry = LastPitEntry(car);
                inPitLane.Insert(index, [&](int32_t a, int32_t b) { return MergedPitLaneStep(keys[a], keys[b]); });
            } else {
                inPitLane.Insert(index,
                                 [&](int32_t a, int32_t b) { return PitLaneGoesAhead(keys[a], keys[b], pitInLine); });
            }
        }
    }
    inPitLane.CutToPlaced();

    // While no crossing time is negative, TrackGoesAhead is a strict weak ordering (further round
    // the lap, then the earlier crossing, then by position for cars at 0): the track order is
    // sorted from the one held before. Else the cars are placed one by one, by bisection until the
    // first car with a negative time, then by one comparison per car passed, as the rule then asks.
    const auto ahead = [&](int32_t a, int32_t b) { return TrackGoesAhead(keys[a], keys[b]); };
    if (noNegativeTime) {
        // With no time below 0, "both times below 1" is "both times 0": the rule is then the
        // order of TrackSortKey.
        kept.Finish(track, onTrack.constData(), onTrack.size(), count, sortKeys.constData());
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
    }

    TArrayOfScoreboard& leaderOrder = ViewOrdering(model, &RaceModel::LeaderTrackOrder);
    leaderOrder.resize(onTrack.size() + inPitLane.Placed() + 1);
    LeaderTrackPlacer placer(leaderOrder.data(), cars);

    // In a race the leader heads the order: before the start (track status "U", or the leader of
    // the running order without a lap) the car at position 1, else the first car on the track on
    // the highest lap.
    const TSessionInfo& view = model.ViewSession;
    const TArrayOfScoreboard& viewOrder = std::as_const(model).ViewOrder();
    const bool findLeader = IsRaceSession(view) && viewOrder.size() > 1;
    const bool leaderByPosition = findLeader && (IsAsciiText(view.TrackStatus, "U") || viewOrder[1].Value < 1);
    qsizetype leaderSlot = 0;
    TScoreboard* trackEntries = track.data();
    const qsizetype trackSize = track.size();
    for (qsizetype j = 1; j < trackSize; ++j) {
        const int32_t index = trackEntries[j].CompetitorIndex;
        if (!IsCompetitorIndex(list, index))
            continue;
        TCompetitorInfo& car = cars[index];
        SetFirstLap(car, model.CurrentSession);
        trackEntries[j].Value = car.CurrentLapIndex;
        if (findLeader && leaderSlot == 0) {
            const bool isLeader = leaderByPosition ? car.Position == 1 : car.CurrentLapIndex >= highestLap;
            if (isLeader) {
                placer.PutFirst(index);
                leaderSlot = j;
            }
            continue;
        }
        placer.Append(index);
        const int32_t headIndex = leaderOrder.at(1).CompetitorIndex;
        if (headIndex != index && IsCompetitorIndex(list, headIndex))
            RefineLapsBehind(car, cars[headIndex]);
    }

    // The cars ahead of the leader on the track are behind it round the lap.
    if (leaderSlot > 0) {
        for (qsizetype j = 1; j < leaderSlot; ++j)
            if (IsCompetitorIndex(list, trackEntries[j].CompetitorIndex))
                placer.Append(trackEntries[j].CompetitorIndex);
        placer.PutFirst(trackEntries[leaderSlot].CompetitorIndex);
    }

    for (qsizetype k = 1; k < pitLane.size(); ++k) {
        const int32_t index = pitLane[k].CompetitorIndex;
        if (!IsCompetitorIndex(list, index))
            continue;
        pitLane[k].Value = cars[index].CurrentLapIndex;
        placer.Append(index);
    }
    // Only the cars placed: a race without a leader on the track leaves no slot of an earlier
    // moment behind.
    leaderOrder.resize(placer.Placed() + 1);

    if (IsCompetitorIndex(list, model.TeamCarIndex))
        TakeReferenceCopy(model, list.at(model.TeamCarIndex));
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
    const QString time = FormatSeconds(static_cast<double>(gap) / 1000.0 / static_cast<double>(divisor), true, digits);
    if (gap >= 500 * divisor)
        car.GapOnTrackText = time;
    else if (gap >= 250 * divisor)
        car.GapOnTrackText = QLatin1Char('*') + time;
    else if (gap >= 100 * divisor)
        car.GapOnTrackText = QLatin1Char('+') + time;
    else
        car.GapOnTrackText = QLatin1String("**") + time;
}
