/*
 * Detaches ReferenceCompetitor from the team car's lap lists during a change and shares them again
 * at its end. Live writes form a per-thread stack through innermost and outer_, so they must end
 * in reverse order of their start.
 */
#include "model/teamcarwrite.h"

namespace {

// The TeamCarWrites alive on this thread, innermost first (linked through outer_).
thread_local TeamCarWrite* innermost = nullptr;

} // namespace

TeamCarWrite::TeamCarWrite(RaceModel& model, TCompetitorInfo& car) : model_(model), car_(car), outer_(innermost)
{
    innermost = this;
    TCompetitorInfo& reference = model.ReferenceCompetitor;
    // A reference holding other laps keeps them; released_ stays false, so the destructor does not
    // overwrite them.
    if (&reference == &car || car.LapTimes.isEmpty() || !reference.LapTimes.isSharedWith(car.LapTimes))
        return;
    reference.LapTimes = TLapTimesArray();
    reference.LapsByTime = QList<int32_t>();
    released_ = true;
}

TeamCarWrite::~TeamCarWrite()
{
    innermost = outer_;
    if (!released_)
        return;
    // innermost is already restored, so this finds only an enclosing write, which takes over the
    // duty to share.
    if (TeamCarWrite* outer = Holding(model_, car_)) {
        outer->released_ = true;
        return;
    }
    TCompetitorInfo& reference = model_.ReferenceCompetitor;
    reference.LapTimes = car_.LapTimes;
    reference.LapsByTime = car_.LapsByTime;
}

TeamCarWrite* TeamCarWrite::Holding(const RaceModel& model, const TCompetitorInfo& car)
{
    for (TeamCarWrite* write = innermost; write; write = write->outer_) {
        if (&write->model_ == &model && &write->car_ == &car)
            return write;
    }
    return nullptr;
}

void TakeReferenceCopy(RaceModel& model, const TCompetitorInfo& car)
{
    TCompetitorInfo& reference = model.ReferenceCompetitor;
    if (&reference == &car)
        return;
    reference = car;
    if (TeamCarWrite* write = TeamCarWrite::Holding(model, car)) {
        // Let go again: the write shares the lap lists as they are at its end.
        reference.LapTimes = TLapTimesArray();
        reference.LapsByTime = QList<int32_t>();
        // Needed even when the constructor let go of nothing: otherwise the destructor returns
        // early and the reference stays without laps.
        write->released_ = true;
    }
}
