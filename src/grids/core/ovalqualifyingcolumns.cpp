// Results grid renderers of oval qualifying: the laps of a car's run (warm-up and timed laps), its
// total, average lap time and speed, the qualifying status, counts and rank, and the lap time the
// car now on its run must average to match each finished run.

#include "grids/core/resultrenderer.h"
#include "grids/core/resultrendererfamilies.h"
#include "grids/core/resultstext.h"

#include <cmath>

namespace {

// The time or, under "Show As Speed", the one-lap speed of a lap time.
QString OvalQualifyingLapTimeText(const ResultCell& cell, int64_t time)
{
    if (cell.Options.ShowAsSpeed)
        return ResultsLapSpeedText(cell.Model, time, 1, cell.S);
    return ResultsTimeText(cell.Model, time, cell.S);
}

// Lap k of the run (0 the warm-up lap). Until the car holds a complete run the lap comes from its
// ordinary lap list ("N/A" where that lap has no time); from then on from the run, "-" for a lap
// without a time or one beyond the run's laps (a 2-lap run has no third or fourth lap).
QString OvalQualifyingLapText(const ResultCell& cell, int k)
{
    const TCompetitorInfo& c = cell.C;
    if (c.QualifyingLaps.size() < qsizetype(cell.S.QualifyingLaps) + 1) {
        if (k < c.LapTimes.size() && c.LapTimes.at(k).LapTime > 0)
            return OvalQualifyingLapTimeText(cell, c.LapTimes.at(k).LapTime);
        return QStringLiteral("N/A");
    }
    if (k >= c.QualifyingLaps.size() || c.QualifyingLaps.at(k).LapTime == 0)
        return QStringLiteral("-");
    return OvalQualifyingLapTimeText(cell, c.QualifyingLaps.at(k).LapTime);
}

QString OvalQualifyingTotalText(const ResultCell& cell)
{
    const TCompetitorInfo& c = cell.C;
    if (cell.Options.ShowAsSpeed && c.QualifyingTotal > 0)
        return ResultsLapSpeedText(cell.Model, c.QualifyingTotal, c.QualifyingLapCount, cell.S);
    return ResultsTimeText(cell.Model, c.QualifyingTotal, cell.S);
}

QString OvalQualifyingAverageLapText(const ResultCell& cell)
{
    const TCompetitorInfo& c = cell.C;
    if (c.QualifyingTotal <= 0 || c.QualifyingLapCount <= 0)
        return QStringLiteral("N/A");
    // The real quotient to the nearest time unit, the finest step a time text shows.
    return ResultsTimeText(cell.Model, std::llround(double(c.QualifyingTotal) / c.QualifyingLapCount), cell.S);
}

QString OvalQualifyingSpeedText(const ResultCell& cell)
{
    const TCompetitorInfo& c = cell.C;
    if (c.QualifyingTotal <= 0)
        return QStringLiteral("N/A");
    return ResultsLapSpeedText(cell.Model, c.QualifyingTotal, c.QualifyingLapCount, cell.S);
}

// The lap time the car now on its run (the model's CurrentQualifier, an index into the live
// CompetitorList) must average over its remaining laps to reach this car's total: only for a car
// that has completed more run laps than it and holds a total. The quotient drops its remainder.
QString OvalQualifyingTargetText(const ResultCell& cell)
{
    const RaceModel& model = cell.Model;
    const TCompetitorInfo& c = cell.C;
    const int32_t q = model.CurrentQualifier;
    const bool applies = q >= 0 && q < model.CompetitorList.size() &&
                         model.CompetitorList.at(q).QualifyingLapCount < c.QualifyingLapCount && c.QualifyingTotal > 0;
    if (!applies)
        return cell.Options.ShowAsSpeed ? QStringLiteral("-.---") : QStringLiteral("-.----");
    const TCompetitorInfo& onRun = model.CompetitorList.at(q);
    const int64_t target = (int64_t(c.QualifyingTotal) - onRun.QualifyingTotal) /
                           (int64_t(c.QualifyingLapCount) - onRun.QualifyingLapCount);
    if (!cell.Options.ShowAsSpeed)
        return ResultsTimeText(model, target, cell.S);
    return target > 0 ? ResultsLapSpeedText(model, target, 1, cell.S) : QString();
}

} // namespace

void RegisterOvalQualifyingColumns(ResultRendererTable& table)
{
    using C = ResultColumn;
    table.Set(C::QWU, [](const ResultCell& cell) { cell.Write(OvalQualifyingLapText(cell, 0)); });
    table.Set(C::QL1, [](const ResultCell& cell) { cell.Write(OvalQualifyingLapText(cell, 1)); });
    table.Set(C::QL2, [](const ResultCell& cell) { cell.Write(OvalQualifyingLapText(cell, 2)); });
    table.Set(C::QL3, [](const ResultCell& cell) { cell.Write(OvalQualifyingLapText(cell, 3)); });
    table.Set(C::QL4, [](const ResultCell& cell) { cell.Write(OvalQualifyingLapText(cell, 4)); });
    table.Set(C::QTotal, [](const ResultCell& cell) { cell.Write(OvalQualifyingTotalText(cell)); });
    table.Set(C::QLTime, [](const ResultCell& cell) { cell.Write(OvalQualifyingAverageLapText(cell)); });
    table.Set(C::QSpeed, [](const ResultCell& cell) { cell.Write(OvalQualifyingSpeedText(cell)); });
    table.Set(C::QStatus, [](const ResultCell& cell) { cell.Write(cell.C.QStatus); });
    table.Set(C::QLaps, [](const ResultCell& cell) { cell.Write(QString::number(cell.C.QualifyingLapCount)); });
    table.Set(C::QRank, [](const ResultCell& cell) { cell.Write(QString::number(cell.C.QRank)); });
    table.Set(C::QAttempt, [](const ResultCell& cell) { cell.Write(QString::number(cell.C.QAttempt)); });
    table.Set(C::QDay, [](const ResultCell& cell) { cell.Write(QString::number(cell.C.QDay)); });
    table.Set(C::QTarget, [](const ResultCell& cell) { cell.Write(OvalQualifyingTargetText(cell)); });
}
