#include "grids/core/teamcargaps.h"

#include "grids/core/resultstext.h"
#include "model/rankrules.h"
#include "model/vieworderings.h"

#include <algorithm>

namespace {

QString TeamTimeText(const RaceModel& model, int64_t value)
{
    return ResultsTimeText(model, value, model.CurrentSession);
}

// Whether the two cars can be compared on track: two different cars, both "Active".
bool ComparableOnTrack(const TCompetitorInfo& car, const TCompetitorInfo& team)
{
    return car.ActiveNumber != team.ActiveNumber && IsActiveStatus(car) && IsActiveStatus(team);
}

// The time between the car and the team car along the track: the gaps on track of the cars at the
// places from the one after the nearer car up to the further car of the on-track order, added up.
struct TrackWalk
{
    bool carAhead = false; // the car runs ahead of the team car on track
    int64_t sum = 0;       // 0 or more
};

TrackWalk WalkToTeamCar(const RaceModel& model, const TCompetitorInfo& car, const TCompetitorInfo& team)
{
    TrackWalk walk;
    walk.carAhead = team.TrackPosition > car.TrackPosition;
    const int32_t from = std::max((walk.carAhead ? car.TrackPosition : team.TrackPosition) + 1, 1);
    const int32_t to = walk.carAhead ? team.TrackPosition : car.TrackPosition;
    const TArrayOfScoreboard& order = ViewOrdering(model, &RaceModel::LeaderTrackOrder);
    const ArrayOfCompetitors& cars = model.ViewCompetitors();
    const qsizetype last = std::min<qsizetype>(to, order.size() - 1);
    for (qsizetype place = from; place <= last; ++place) {
        const int32_t index = order.at(place).CompetitorIndex;
        if (index >= 0 && index < cars.size())
            walk.sum += cars.at(index).GapOnTrack;
    }
    return walk;
}

// The crossing of timing line `line` on lap `lap` of the car, or null when the lap or the line is
// not held.
const TCrossingInfo* CrossingOf(const TCompetitorInfo& car, qsizetype lap, int32_t line)
{
    if (lap < 0 || lap >= car.LapTimes.size() || line < 0)
        return nullptr;
    const QList<TCrossingInfo>& crossings = car.LapTimes.at(lap).Crossings;
    return line < crossings.size() ? &crossings.at(line) : nullptr;
}

// Gap by the two cars' crossings of the team car's last timing line.
QString CrossingGapText(const RaceModel& model, const TCompetitorInfo& car, const TCompetitorInfo& team)
{
    const int32_t line = team.Telemetry.CurrentTimeLine;
    const TCrossingInfo* teamCrossing = CrossingOf(team, team.CurrentLapIndex, line);
    if (teamCrossing == nullptr || teamCrossing->ElapsedTime <= 0)
        return {};
    for (qsizetype lap = std::min<qsizetype>(car.CurrentLapIndex, car.LapTimes.size() - 1); lap >= 0; --lap) {
        const TCrossingInfo* crossing = CrossingOf(car, lap, line);
        if (crossing == nullptr || crossing->ElapsedTime <= 0)
            continue;
        int64_t gap = crossing->ElapsedTime - teamCrossing->ElapsedTime;
        // The car crossed the line on an earlier lap than the team car and before it: it runs
        // that much less than a lap behind.
        if (lap < team.CurrentLapIndex && gap < 0) {
            if (team.LastLapTime <= 0)
                return QStringLiteral("-"); // one lap of the team car is not known yet
            gap += team.LastLapTime;
        }
        return TeamTimeText(model, gap);
    }
    return {};
}

// The time by which the car runs ahead of (`ahead`) or behind the team car, counted forward round
// the lap: the walk's sum on the one side, the team car's last lap less the sum on the other.
QString ForwardGapText(const RaceModel& model, const TCompetitorInfo& car, bool ahead)
{
    const TCompetitorInfo* team = PresentTeamCar(model);
    if (team == nullptr)
        return {};
    if (!ComparableOnTrack(car, *team))
        return QStringLiteral("-");
    const TrackWalk walk = WalkToTeamCar(model, car, *team);
    if (walk.carAhead == ahead)
        return TeamTimeText(model, walk.sum);
    // The other way round the lap needs the team car's lap time.
    if (team->LastLapTime <= 0)
        return QStringLiteral("-");
    return TeamTimeText(model, team->LastLapTime - walk.sum);
}

} // namespace

const TCompetitorInfo* PresentTeamCar(const RaceModel& model)
{
    const ArrayOfCompetitors& cars = model.ViewCompetitors();
    const int32_t index = model.TeamCarIndex;
    if (index < 0 || index >= cars.size())
        return nullptr;
    const TCompetitorInfo& team = cars.at(index);
    return team.Laps >= 1 ? &team : nullptr;
}

QString FormatGap2Us(const RaceModel& model, const TCompetitorInfo& car)
{
    const TCompetitorInfo* team = PresentTeamCar(model);
    if (team == nullptr)
        return {};
    if (!IsRaceSession(model.CurrentSession)) {
        if (car.FastTime > 0)
            return TeamTimeText(model, car.FastTime - team->FastTime);
        return QStringLiteral("-.---");
    }
    // A car without a line crossing yet (a feed that starts with the laps but no times) cannot be
    // placed against the other: no gap rather than one of the whole race time.
    const QString noTime = QStringLiteral("-.---");
    if (car.ElapsedTime < 0 || team->ElapsedTime < 0)
        return noTime;
    const int64_t carLaps = car.Laps;
    const int64_t teamLaps = team->Laps;
    if (carLaps == teamLaps)
        return TeamTimeText(model, car.ElapsedTime - team->ElapsedTime);
    // One lap apart, the crossing of the car one lap before (or the team car's) is compared; that
    // needs the lap's time.
    if (carLaps == teamLaps + 1 && car.ElapsedTime > team->ElapsedTime)
        return car.LastLapTime > 0 ? TeamTimeText(model, car.ElapsedTime - car.LastLapTime - team->ElapsedTime)
                                   : noTime;
    if (carLaps == teamLaps - 1 && car.ElapsedTime < team->ElapsedTime)
        return team->LastLapTime > 0 ? TeamTimeText(model, car.ElapsedTime - (team->ElapsedTime - team->LastLapTime))
                                     : noTime;
    const int64_t laps = teamLaps - carLaps + (car.ElapsedTime >= team->ElapsedTime ? 1 : 0);
    return QString::number(laps) + QStringLiteral(" L");
}

QString TrackGap2UsText(const RaceModel& model, const TCompetitorInfo& car, bool live)
{
    const TCompetitorInfo* team = PresentTeamCar(model);
    if (team == nullptr)
        return {};
    if (!ComparableOnTrack(car, *team))
        return QStringLiteral("-");
    if (!live)
        return CrossingGapText(model, car, *team);
    const TrackWalk walk = WalkToTeamCar(model, car, *team);
    return TeamTimeText(model, walk.carAhead ? -walk.sum : walk.sum);
}

QString AheadUsText(const RaceModel& model, const TCompetitorInfo& car)
{
    return ForwardGapText(model, car, true);
}

QString BehindUsText(const RaceModel& model, const TCompetitorInfo& car)
{
    return ForwardGapText(model, car, false);
}
