// Results grid renderers: projections, ranks and race progress.

#include "grids/core/resultrenderer.h"
#include "grids/core/resultrendererfamilies.h"
#include "grids/core/resultstext.h"
#include "model/bestsections.h"
#include "model/classpositions.h"
#include "model/racemodel.h"
#include "shared/gaptext.h"

#include <algorithm>
#include <cmath>

namespace {

// Compared exactly and case-sensitively with the car's status text; a car in another state shows
// no projected lap.
const QString ProjectionActiveStatus = QStringLiteral("Active");

// Open range: 0, negative values and the bound itself all count as no valid time.
bool ProjectionValidBelow(int64_t time, int64_t bound)
{
    return time > 0 && time < bound;
}

// "*" when the projection beats the car's best lap (or, without a valid one, its fast time); "**"
// instead when it also beats the best lap of the car's class (of the viewed moment).
QString ProjectionMarker(const ResultCell& cell, int64_t projected)
{
    const TCompetitorInfo& car = cell.C;
    const int64_t oneHour = OneHourTime(cell.S);
    QString marker;
    // A valid best lap settles this step alone: when the projection fails to beat it, the fast
    // time is not tried as a second chance.
    if (ProjectionValidBelow(car.BestLap.LapTime, ResultsOneHour(cell.Model))) {
        if (projected < car.BestLap.LapTime)
            marker = QStringLiteral("*");
    } else if (ProjectionValidBelow(car.FastTime, oneHour) && projected < car.FastTime) {
        marker = QStringLiteral("*");
    }
    // Runs whatever the first step gave, so it can replace "*" or an empty marker. With a best lap
    // of 60000 and a class best of 58500, a projection of 59000 gives "*" and one of 58000 gives
    // "**".
    const ArrayOfLeaders& classes = ViewClassTable(cell.Model);
    if (car.ClassIndex >= 0 && car.ClassIndex < classes.size()) {
        const int64_t classBest = classes.at(car.ClassIndex).BestTime;
        if (ProjectionValidBelow(classBest, oneHour) && projected < classBest)
            marker = QStringLiteral("**");
    }
    return marker;
}

// Right after a crossing the cell keeps the lap just completed for HoldTime of session time.
bool HoldsLastLap(const ResultCell& cell)
{
    const double hold = cell.Options.HoldTime;
    // Written as a negation so that a NaN hold time also means no hold.
    if (!(hold > 0))
        return false;
    // Session seconds are turned into the units of ElapsedTime: with a TimeDivisor of 10, 12.5 s
    // becomes 125000. A divisor below 1 counts as 1.
    const double now = cell.S.ElapsedSeconds * 1000.0 * std::max(cell.S.TimeDivisor, 1);
    // Without the first test, a car with ElapsedTime 0 would count as just crossed during the
    // opening HoldTime of the session. With a hold of 5000 and a crossing at 100000, the lap is
    // held at 104999 and released at 105000.
    return now > hold && static_cast<double>(cell.C.ElapsedTime) + hold > std::round(now);
}

// The held lap comes first and is shown without a marker and whatever the car's status; only after
// the hold do the status and range checks decide between an empty cell and the projection.
void ProjectedLap(const ResultCell& cell)
{
    const TCompetitorInfo& car = cell.C;
    const bool asSpeed = cell.Options.ShowAsSpeed;
    if (HoldsLastLap(cell)) {
        if (!asSpeed)
            cell.Write(ResultsTimeText(cell.Model, car.LastLapTime, cell.S));
        else
            cell.Write(car.LastLapTime > 0 ? ResultsTrackSpeedText(cell.Model, double(car.LastLapTime), cell.S)
                                           : QString());
        return;
    }
    const int64_t projected = car.ProjectedLapTime;
    if (car.Status != ProjectionActiveStatus || !ProjectionValidBelow(projected, OneHourTime(cell.S))) {
        cell.Write(QString());
        return;
    }
    const QString value = asSpeed ? ResultsTrackSpeedText(cell.Model, double(projected), cell.S)
                                  : ResultsTimeText(cell.Model, projected, cell.S);
    // The marker is worked out from lap times even when the cell shows a speed, so "*" means a
    // faster lap in both forms.
    cell.Write(ProjectionMarker(cell, projected) + value);
}

// A rank with "*" in front when it is better (smaller) than the position.
QString GainedRankText(int32_t rank, int32_t position)
{
    // An equal rank gets no star, and neither does a position of 0, since the callers pass only
    // ranks above 0.
    return (rank < position ? QStringLiteral("*") : QString()) + QString::number(rank);
}

bool IsOvalVenueQualifying(const ResultCell& cell)
{
    const QString& venue = cell.Model.TrackModel.Venue;
    return cell.S.RunType == QLatin1String("Q") && (venue == QLatin1String("I") || venue == QLatin1String("O"));
}

// Shared by "P+" and "PIC+", which pass the overall or the class rank together with the position
// of the same scope, as the star compares the two.
QString ProjectedRankText(const ResultCell& cell, int32_t rank, int32_t position)
{
    const TCompetitorInfo& car = cell.C;
    if (car.Status == ProjectionActiveStatus) {
        // Here the rank passed in is ignored, so "P+" and "PIC+" show the same text: the
        // intermediate rank, else the line place, else "-".
        if (IsOvalVenueQualifying(cell)) {
            if (car.IntermediateRank > 0)
                return QString::number(car.IntermediateRank);
            if (car.LinePlace > 0)
                return QString::number(car.LinePlace);
            return QStringLiteral("-");
        }
        if (rank > 0)
            return GainedRankText(rank, position);
        if (car.IntermediateRank > 0)
            return QString::number(car.IntermediateRank);
        return {};
    }
    // A car in the pits keeps its projected rank but has no fallback to the intermediate rank; in
    // any remaining state the cell is empty.
    if (rank > 0 && car.Status == QLatin1String("In Pit"))
        return GainedRankText(rank, position);
    return {};
}

QString LiveProjectedRankText(const TCompetitorInfo& car)
{
    const int32_t rank = car.LiveProjectedRank;
    if (rank <= 0)
        return {};
    if (rank < car.Position)
        return QStringLiteral("*") + QString::number(rank);
    // In position 5, rank 3 gives "*3", rank 7 gives "-7" and rank 5 plain "5". The test for a
    // position above 0 keeps a car without one from being shown as losing places.
    if (car.Position > 0 && rank > car.Position)
        return QStringLiteral("-") + QString::number(rank);
    return QString::number(rank);
}

QString ProjectedQualifyingTotalText(const ResultCell& cell)
{
    const TCompetitorInfo& car = cell.C;
    const int64_t total = car.ProjectedQualifyingTotal;
    // The total is a projection only while qualifying laps remain; once the car has completed them
    // all, the cell is empty.
    if (car.QualifyingLapCount >= cell.S.QualifyingLaps || total <= 0)
        return {};
    if (cell.Options.ShowAsSpeed)
        return ResultsLapSpeedText(cell.Model, double(total), cell.S.QualifyingLaps, cell.S);
    return ResultsFixedTimeText(cell.Model, total, cell.S);
}

// Marker 4 and 5 carry an arrow; 0 is none; -1 (the feed sent none) is shown empty too, so the
// colouring does not read its "-" as a lost position.
QString FeedMarkerText(int32_t marker)
{
    switch (marker) {
    case 0:
    case -1:
        return {};
    case 4:
        return QStringLiteral("*\u2B9D");
    case 5:
        return QStringLiteral("-\u2B9F");
    default:
        return QString::number(marker);
    }
}

QString MaximumLapsText(const ResultCell& cell)
{
    const TSessionInfo& live = cell.Model.CurrentSession;
    // Added in 64 bits so that large lap counts cannot overflow before the cap is applied.
    int64_t laps = int64_t(cell.C.Laps) + cell.C.LapsToGo;
    // Only a race with a known length caps the sum: 48 laps done and 5 to go in a 50-lap race give
    // 50. Run type and length come from the current session, not the viewed one.
    if (live.RunType == QLatin1String("R") && live.TotalLaps > 0)
        laps = std::min<int64_t>(laps, live.TotalLaps);
    return QString::number(laps);
}

// Laps until this car reaches the team car (negative) or the team car reaches it (positive),
// from the gap between them and the difference of their green-flag averages.
QString LapsToPassText(const ResultCell& cell)
{
    const RaceModel& model = cell.Model;
    const ArrayOfCompetitors& cars = model.ViewCompetitors();
    // The index points into the view list fetched above, so it is checked against that list before
    // use.
    if (model.ReferenceCompetitor.Number.isEmpty() || model.TeamCarIndex < 0 || model.TeamCarIndex >= cars.size())
        return QStringLiteral("-");
    const TCompetitorInfo& team = cars.at(model.TeamCarIndex);
    const TCompetitorInfo& car = cell.C;
    int64_t gap = 0;
    // The gap is the time the faster car must make up. If it crossed the line later, that is the
    // plain difference; if it crossed earlier, it must come round to the other car, so the team
    // car's last lap is added.
    if (team.AverageGreenLap > car.AverageGreenLap)
        gap = car.ElapsedTime > team.ElapsedTime ? car.ElapsedTime - team.ElapsedTime
                                                 : car.ElapsedTime - team.ElapsedTime + team.LastLapTime;
    else
        gap = car.ElapsedTime > team.ElapsedTime ? team.ElapsedTime - car.ElapsedTime + team.LastLapTime
                                                 : team.ElapsedTime - car.ElapsedTime;
    // Negative when this car is the faster one, which gives the result its sign. With averages of
    // 60000 against the team's 61000 and a crossing 5000 later, 5000 / -1000 gives -5 laps.
    const int64_t gain = int64_t(car.AverageGreenLap) - team.AverageGreenLap;
    // Equal averages never close a gap and would divide by zero. The team car's own row ends here
    // too, as both values are 0.
    if (gap == 0 || gain == 0)
        return QStringLiteral("-");
    return FormatFixedPoint(double(gap) / double(gain), 6, 3);
}

} // namespace

void RegisterProjectionColumns(ResultRendererTable& table)
{
    using C = ResultColumn;
    // The table stores plain function pointers, so the lambdas here must not capture anything.
    table.Set(C::Proj, ProjectedLap);
    table.Set(C::PPlus, [](const ResultCell& cell) {
        cell.Write(ProjectedRankText(cell, cell.C.ProjectedRank, cell.C.Position));
    });
    table.Set(C::PICPlus, [](const ResultCell& cell) {
        cell.Write(ProjectedRankText(cell, cell.C.ProjectedClassRank, cell.C.ClassPosition));
    });
    table.Set(C::LPPlus, [](const ResultCell& cell) { cell.Write(LiveProjectedRankText(cell.C)); });
    table.Set(C::QTotalPlus, [](const ResultCell& cell) { cell.Write(ProjectedQualifyingTotalText(cell)); });
    table.Set(C::LLR, [](const ResultCell& cell) {
        cell.Write(cell.C.LastLapRank > 0 ? QString::number(cell.C.LastLapRank) : QStringLiteral("-"));
    });
    // Places gained since the start: from 8th to 3rd gives 5, and lost places come out negative.
    table.Set(C::Imp,
              [](const ResultCell& cell) { cell.Write(QString::number(cell.C.StartPosition - cell.C.Position)); });
    table.Set(C::MKR, [](const ResultCell& cell) { cell.Write(FeedMarkerText(cell.C.Marker)); });
    table.Set(C::MaxL, [](const ResultCell& cell) { cell.Write(MaximumLapsText(cell)); });
    table.Set(C::L2G, [](const ResultCell& cell) { cell.Write(QString::number(cell.C.LapsToGo)); });
    table.Set(C::Passes, [](const ResultCell& cell) { cell.Write(QString::number(cell.C.Passes)); });
    table.Set(C::L2Pass, [](const ResultCell& cell) { cell.Write(LapsToPassText(cell)); });
}
