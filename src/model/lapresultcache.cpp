/*
 * Answers questions about a car's laps from memory where it can and walks the laps where it
 * cannot. Both entry points ask Find for the car's slot and key, then compare the stored stamp
 * with a fresh one; equal stamps return the stored result. Without an entry they compute directly
 * and store nothing. A fold also resumes from its state after the settled laps, so a changed stamp
 * costs only the later laps.
 */
#include "model/lapresultcache.h"

#include "model/lapscans.h"
#include "model/racemodel.h"

#include <algorithm>

LapListStamp StampOfLaps(const TCompetitorInfo& car)
{
    LapListStamp stamp;
    // Kept as an address to compare, never read through; laps edited in place can leave the whole
    // stamp equal, so such edits rely on Forget.
    stamp.Laps = car.LapTimes.constData();
    stamp.LapCount = car.LapTimes.size();
    stamp.OrderCount = car.LapsByTime.size();
    stamp.QualifyingCount = car.QualifyingLaps.size();
    stamp.Completed = car.Laps;
    stamp.CurrentLap = car.CurrentLapIndex;
    stamp.LastLapTime = car.LastLapTime;
    stamp.FastTime = car.FastTime;
    stamp.ElapsedTime = car.ElapsedTime;
    return stamp;
}

LapResultCache::Entry* LapResultCache::Find(const RaceModel& model, const TCompetitorInfo& car, const LapWalkKey& key,
                                            bool* replayed)
{
    const uint64_t forgets = forgets_.load(std::memory_order_relaxed);
    // Forget only raises the counter, so the vectors are cleared here, on the reader's side.
    if (forgets != seen_ || model.RestoreInProgress) {
        live_.clear();
        replay_.clear();
        seen_ = forgets;
        if (model.RestoreInProgress)
            return nullptr;
    }
    std::vector<Car>* cars = &live_;
    const ArrayOfCompetitors* list = &model.CompetitorList;
    qsizetype index = RecordIndexIn(*list, car);
    *replayed = false;
    if (index < 0) {
        cars = &replay_;
        list = &model.ReplayState.Competitors;
        index = RecordIndexIn(*list, car);
        *replayed = true;
    }
    if (index < 0)
        return nullptr;
    if (cars->size() < static_cast<size_t>(list->size()))
        cars->resize(static_cast<size_t>(list->size()));
    Car& slot = (*cars)[static_cast<size_t>(index)];
    // Slots go by list index, so a different number means another car now stands there and the old
    // entries are not its own.
    if (slot.Number != car.Number) {
        slot.Number = car.Number;
        slot.Entries.clear();
    }
    const auto found =
        std::find_if(slot.Entries.begin(), slot.Entries.end(), [&](const Entry& entry) { return entry.Key == key; });
    if (found != slot.Entries.end())
        return &*found;
    // Growing the vector moves its entries: a returned pointer holds only until the next Find.
    Entry& entry = slot.Entries.emplace_back();
    entry.Key = key;
    return &entry;
}

LapWalkValue CachedLapResultRaw(const RaceModel& model, const TCompetitorInfo& car, const LapWalkKey& key,
                                const void* context, LapWalkValue (*compute)(const void* context))
{
    bool replayed = false;
    LapResultCache::Entry* entry = model.LapResults.Find(model, car, key, &replayed);
    if (entry == nullptr)
        return compute(context);
    const LapListStamp stamp = StampOfLaps(car);
    if (!entry->HasResult || !(entry->Stamp == stamp)) {
        // compute must not look up cached results itself, since that could move the entry.
        entry->Result = compute(context);
        entry->Stamp = stamp;
        entry->HasResult = true;
    }
    return entry->Result;
}

namespace {

void FoldLapRange(const TCompetitorInfo& car, int32_t from, int32_t to, LapWalkValue& state, const void* context,
                  LapFoldStep step)
{
    const TLapTimesArray& laps = car.LapTimes;
    // With 10 records, a range of -1 to 12 becomes 0 to 9; a range that ends before it starts
    // takes no step.
    to = std::min<int32_t>(to, static_cast<int32_t>(laps.size()) - 1);
    for (int32_t lap = std::max(from, 0); lap <= to; ++lap)
        step(context, state, laps.at(lap), lap);
}

} // namespace

LapWalkValue CachedLapFoldRaw(const RaceModel& model, const TCompetitorInfo& car, const LapWalkKey& key,
                              int32_t firstLap, const LapWalkValue& start, const void* context, LapFoldStep step)
{
    const int32_t lastLap = static_cast<int32_t>(car.LapTimes.size()) - 1;
    bool replayed = false;
    LapResultCache::Entry* entry = model.LapResults.Find(model, car, key, &replayed);
    if (entry == nullptr) {
        LapWalkValue state = start;
        FoldLapRange(car, firstLap, lastLap, state, context, step);
        return state;
    }
    const LapListStamp stamp = StampOfLaps(car);
    if (entry->HasResult && entry->Stamp == stamp && entry->First == firstLap)
        return entry->Result;

    const int32_t settled = replayed ? firstLap - 1 : std::max(SettledLap(car), firstLap - 1);
    if (entry->First != firstLap || entry->Settled > settled || entry->Settled < firstLap - 1) {
        entry->First = firstLap;
        entry->Settled = firstLap - 1;
        entry->SettledState = start;
    }
    // With firstLap 1, settled 40 and lastLap 42, a fresh entry folds 1 to 40 here and 41 to 42
    // below; once 41 settles, only 41 is added here.
    FoldLapRange(car, entry->Settled + 1, settled, entry->SettledState, context, step);
    entry->Settled = std::max(entry->Settled, settled);
    // Works on a copy, because laps not yet settled may still change and a fold cannot take them
    // out again.
    LapWalkValue state = entry->SettledState;
    FoldLapRange(car, entry->Settled + 1, lastLap, state, context, step);
    entry->Result = state;
    entry->Stamp = stamp;
    entry->HasResult = true;
    return state;
}
