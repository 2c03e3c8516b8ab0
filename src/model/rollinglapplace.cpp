// The place a car's projected lap would give it, outside races.

#include "model/rollinglapsteps.h"
#include "model/timeunits.h"
#include "shared/rounding.h"

namespace rollinglap_detail {

namespace {

// The place among the fast laps of the running order; a car without a projection keeps its
// position.
void BestLapPlace(const RaceModel& model, TCompetitorInfo& car)
{
    const int64_t projected = car.ProjectedLapTime;
    if (projected < 1 || !(projected < car.FastTime || car.FastTime == 0)) {
        car.ProjectedRank = car.Position;
        return;
    }
    qsizetype k = qsizetype(car.Position) - 1;
    while (k > 0) {
        const TCompetitorInfo* ahead = CarAtPlace(model, model.MainOrder, k);
        if (!ahead || !(projected < ahead->FastTime))
            break;
        --k;
    }
    car.ProjectedRank = static_cast<int32_t>(k + 1);
}

// The projected total of the qualifying run, its place in the rolling-qualifying order, and the
// car's place at its last timing line.
void OvalQualifyingPlace(RaceModel& model, TCompetitorInfo& car)
{
    const TSessionInfo& session = model.CurrentSession;
    const int64_t tenMinutes = int64_t(SessionTimeDivisor(session)) * 600000;
    int64_t total = 0;
    if (car.ProjectedLapTime < tenMinutes) {
        const int64_t lap = car.RollingLapTime > 0 ? car.RollingLapTime : car.ProjectedLapTime;
        total = int64_t(session.QualifyingLaps - car.QualifyingLapCount) * lap + car.QualifyingTotal;
    }
    car.ProjectedQualifyingTotal = ClampToInt32(total);
    if (total < 1) {
        car.ProjectedRank = -1;
    } else {
        const TArrayOfScoreboard& order = model.RollingQualifyingOrder;
        qsizetype k = 1;
        for (; k < order.size() - 1; ++k) {
            const TCompetitorInfo* other = CarAtPlace(model, order, k);
            if (!other)
                break;
            if (other->QDay < car.QDay || k == car.QRank)
                continue; // an earlier day stays ahead; the car's own place is passed over
            if (other->QualifyingLapCount == session.QualifyingLaps &&
                car.ProjectedQualifyingTotal > other->QualifyingTotal)
                continue;
            break;
        }
        car.ProjectedRank = static_cast<int32_t>(car.QRank > 0 && car.QRank < k ? k - 1 : k);
    }
    car.LinePlace = model.Database.Rows().FindLinePlace(session.SessionCode, car.Telemetry.LastLine, car.Laps + 1,
                                                        session.TrackStatus, car.Number);
}

} // namespace

void UpdateProjectedRank(RaceModel& model, TCompetitorInfo& car)
{
    car.ProjectedRank = 0;
    if (model.TrackModel.Oval) {
        const int64_t tenMinutes = int64_t(SessionTimeDivisor(model.CurrentSession)) * 600000;
        if (car.RollingLapTime > 0 && car.RollingLapTime < tenMinutes)
            car.ProjectedLapTime = car.RollingLapTime;
        if (model.CurrentSession.RunType == QLatin1String("Q")) {
            OvalQualifyingPlace(model, car);
            return;
        }
    }
    BestLapPlace(model, car);
}

} // namespace rollinglap_detail
