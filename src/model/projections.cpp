#include "model/projections.h"

#include "model/orderinginsertion.h"
#include "model/rankrules.h"
#include "shared/rounding.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace {

constexpr int32_t NoLapsAnnounced = 99999; // announced laps to go from here on mean none
constexpr int64_t OneHourMs = 3600000;

// The laps a car at `elapsed` can still start before `endUnits` at `lapTime` (at least 1) a lap.
int32_t LapsLeftAt(double endUnits, int64_t elapsed, int64_t lapTime)
{
    const double whole = std::trunc((endUnits - static_cast<double>(elapsed)) / static_cast<double>(lapTime));
    return ClampToInt32(int64_t{SaturatingIntegerCast<int32_t>(whole)} + 1);
}

bool IsGreenTimedLap(const TLapTimes& lap)
{
    return lap.TrackStatus.startsWith(QLatin1Char('G')) && lap.Status == QLatin1String("T");
}

// The mean of the car's last `lapsToAverage` green laps that follow a green lap, going back from
// its last completed lap; 0 when none.
int32_t AverageGreenLapOf(const TCompetitorInfo& car, int32_t lapsToAverage)
{
    const TLapTimesArray& laps = car.LapTimes;
    int64_t sum = 0;
    int32_t counted = 0;
    for (qsizetype k = car.Laps; k > 0 && counted < lapsToAverage; --k) {
        if (k >= laps.size())
            continue; // the list may not hold the last lap yet
        const TLapTimes& lap = laps.at(k);
        if (IsGreenTimedLap(lap) && IsGreenTimedLap(laps.at(k - 1))) {
            sum += lap.LapTime;
            ++counted;
        }
    }
    return counted > 0 ? RoundToInt(static_cast<double>(sum) / counted) : 0;
}

bool IsReferenceCar(const RaceModel& model, const TCompetitorInfo& car)
{
    return !model.ReferenceCompetitor.Number.isEmpty() && car.Number == model.ReferenceCompetitor.Number;
}

// No flag of its own, or it took the chequered flag: no more laps to project.
bool IsFinishedOrUnflagged(const TCompetitorInfo& car)
{
    return car.TrackStatus.isEmpty() || car.TrackStatus.startsWith(QLatin1Char('K'));
}

class Projection
{
public:
    Projection(RaceModel& model, TSessionInfo& session) : model_(model), session_(session) {}

    void Project(TCompetitorInfo& car)
    {
        if (car.Laps < 1 || car.LapTimes.size() < car.Laps)
            return;
        car.AverageGreenLap = AverageGreenLapOf(car, model_.LapsToAverage);
        car.LapsToGo = LapsToGo(car);
        if (car.Position == 1 && car.LapsToGo > 0)
            ProjectLeader(car);
        else
            ProjectToLeaderFinish(car);
    }

private:
    int32_t Announced() const { return session_.LapsToGo; }
    bool Timed() const { return session_.SessionLength > 60; }
    double UnitsOf(double seconds) const { return SessionTimeUnits(seconds, session_.TimeDivisor); }

    // The smaller of the announced laps to go and `laps`; `laps` alone when none are announced (0).
    int32_t CappedByAnnounced(int32_t laps) const { return Announced() == 0 ? laps : std::min(Announced(), laps); }

    int32_t LapsToGo(const TCompetitorInfo& car) const
    {
        const double end = UnitsOf(session_.SessionLength);
        int32_t laps = 0;
        if (Timed() && car.AverageGreenLap >= 1)
            laps = IsFinishedOrUnflagged(car)
                       ? 0
                       : CappedByAnnounced(LapsLeftAt(end, car.ElapsedTime, car.AverageGreenLap));
        else if (Timed() && car.FastTime >= 1)
            laps = CappedByAnnounced(LapsLeftAt(end, car.ElapsedTime, car.FastTime));
        else if (Timed() && car.LastLapTime >= 1)
            laps = CappedByAnnounced(LapsLeftAt(end, car.ElapsedTime, car.LastLapTime));
        else if (Announced() >= NoLapsAnnounced)
            laps = 0;
        else if (session_.TotalLaps < 1)
            laps = Announced();
        else
            laps = std::min(Announced(), ClampToInt32(int64_t{session_.TotalLaps} - car.Laps));

        // The team car's own average lap, set by hand, wins. The total laps bound it only when
        // the session has them (a timed session has none).
        if (IsReferenceCar(model_, car) && car.AverageLapOverride > 0 && !IsFinishedOrUnflagged(car)) {
            const int32_t bound = Timed() ? LapsLeftAt(end, car.ElapsedTime, car.AverageLapOverride) : Announced();
            laps =
                session_.TotalLaps >= 1 ? std::min(ClampToInt32(int64_t{session_.TotalLaps} - car.Laps), bound) : bound;
        }
        return laps;
    }

    void ProjectLeader(const TCompetitorInfo& car)
    {
        const int64_t lapTime = car.AverageGreenLap >= 1 ? car.AverageGreenLap : car.LastLapTime;
        model_.ProjectionLapTime = ClampToInt32(lapTime);
        const QString& flag = session_.TrackStatus;
        if (flag.startsWith(QLatin1Char('G')) || flag.startsWith(QLatin1Char('R')) ||
            flag.startsWith(QLatin1Char('U')) || flag.startsWith(QLatin1Char('Y'))) {
            const int32_t total = session_.TotalLaps;
            session_.ProjectedLaps = (total < 1 || total <= car.Laps)
                                         ? car.LapsToGo
                                         : std::min(ClampToInt32(int64_t{total} - car.Laps), car.LapsToGo);
        }
        const int64_t divisor = session_.TimeDivisor;
        // Without a time divisor the finish cannot be computed and keeps its value.
        if (divisor >= 1 && model_.ProjectionLapTime < OneHourMs * divisor) {
            const int64_t finish = int64_t{session_.ProjectedLaps} * model_.ProjectionLapTime + car.ElapsedTime;
            session_.ProjectedFinish = static_cast<double>(finish) / 1000.0 / static_cast<double>(divisor);
        }
        if (Announced() > 0 && session_.ProjectedFinish > 0)
            ProjectFieldToFinish(car.ElapsedTime, car.LastLapTime);
    }

    // Every car behind the leader: the laps it can start before the leader's projected finish.
    void ProjectFieldToFinish(int64_t leaderElapsed, int64_t leaderLastLap)
    {
        const double finish = UnitsOf(session_.ProjectedFinish);
        ArrayOfCompetitors& cars = model_.ViewCompetitors();
        const TArrayOfScoreboard& order = std::as_const(model_).ViewOrder();
        for (qsizetype j = 2; j < order.size(); ++j) {
            const int32_t index = order.at(j).CompetitorIndex;
            if (!IsCompetitorIndex(cars, index))
                continue;
            TCompetitorInfo& other = cars[index];
            if (IsReferenceCar(model_, other) && other.AverageLapOverride > 0) {
                other.LapsToGo = std::min(Announced(), LapsLeftAt(finish, other.ElapsedTime, other.AverageLapOverride));
            } else if (other.AverageGreenLap > 0) {
                // A car on the leader's lap runs from its own time, a lapped car from the leader's.
                const int64_t from =
                    leaderElapsed - other.ElapsedTime < leaderLastLap ? other.ElapsedTime : leaderElapsed;
                other.LapsToGo = std::min(Announced(), LapsLeftAt(finish, from, other.AverageGreenLap));
            }
        }
    }

    void ProjectToLeaderFinish(TCompetitorInfo& car)
    {
        if (Announced() < 1 || session_.ProjectedFinish <= 0 || IsFinishedOrUnflagged(car))
            return;
        int64_t lapTime = 0;
        if (IsReferenceCar(model_, car) && car.AverageLapOverride > 0)
            lapTime = car.AverageLapOverride;
        else if (car.AverageGreenLap > 0)
            lapTime = car.AverageGreenLap;
        if (lapTime >= 1)
            car.LapsToGo =
                std::min(Announced(), LapsLeftAt(UnitsOf(session_.ProjectedFinish), car.ElapsedTime, lapTime));
    }

    RaceModel& model_;
    TSessionInfo& session_;
};

} // namespace

void ProjectLapsToGo(RaceModel& model, TCompetitorInfo& car)
{
    // Worked on the viewed session in place; the views then see it as PointViews leaves them.
    TSessionInfo& session = PointViewsAtSession(model);
    Projection(model, session).Project(car);
    model.ViewSession = session;
}

int32_t AverageLapTime(const RaceModel& model, const TLapTimesArray& laps, int32_t threshold,
                       const QString& trackStatusFilter, const QString& lapStatusFilter)
{
    if (threshold == 0)
        threshold = model.MaxLapTime;
    int64_t sum = 0;
    int64_t counted = 0;
    for (const TLapTimes& lap : laps) {
        if (lap.LapTime < 1 || (threshold != 0 && lap.LapTime >= threshold))
            continue;
        if (!trackStatusFilter.isEmpty() && lap.TrackStatus.compare(trackStatusFilter, Qt::CaseInsensitive) != 0)
            continue;
        if (!lapStatusFilter.isEmpty() && lap.Status.compare(lapStatusFilter, Qt::CaseInsensitive) != 0)
            continue;
        sum += lap.LapTime;
        ++counted;
    }
    return counted > 0 ? RoundToInt(static_cast<double>(sum) / static_cast<double>(counted)) : 0;
}
