#include "model/teamcarwrite.h"

TeamCarWrite::TeamCarWrite(RaceModel& model, TCompetitorInfo& car) : model_(model), car_(car)
{
    TCompetitorInfo& reference = model.ReferenceCompetitor;
    if (&reference == &car || car.LapTimes.isEmpty() || !reference.LapTimes.isSharedWith(car.LapTimes))
        return;
    reference.LapTimes = TLapTimesArray();
    reference.LapsByTime = QList<int32_t>();
    released_ = true;
}

TeamCarWrite::~TeamCarWrite()
{
    if (!released_)
        return;
    TCompetitorInfo& reference = model_.ReferenceCompetitor;
    reference.LapTimes = car_.LapTimes;
    reference.LapsByTime = car_.LapsByTime;
}
