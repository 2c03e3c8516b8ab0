// Results grid renderers: gaps, differences, pace, laps down and lap time remaining.
//
// The other cars these columns compare with (the leader, the car one place ahead, the reference
// cars of oval qualifying, the next car on track) are read from the live competitor list through
// the live orderings, never from the row's own record.

#include "grids/core/resultrenderer.h"
#include "grids/core/resultrendererfamilies.h"
#include "grids/core/resultstext.h"
#include "model/lapspeed.h"
#include "model/rankrules.h"
#include "shared/asciitext.h"
#include "shared/gaptext.h"

#include <cmath>

namespace {
namespace gapcolumns {

// Speed differences always show three decimals, whatever the results digits.
constexpr int GapSpeedDecimals = 3;
constexpr int GapSpeedPrecision = 15;

// The live car at place `place` of `order` (entries from 1), or null when the order is too short
// or the entry names no car of the live list.
const TCompetitorInfo* GapCarAt(const RaceModel& model, const TArrayOfScoreboard& order, qsizetype place)
{
    if (place < 1 || place >= order.size())
        return nullptr;
    const int32_t index = order.at(place).CompetitorIndex;
    const ArrayOfCompetitors& cars = model.CompetitorList;
    return index >= 0 && index < cars.size() ? &cars.at(index) : nullptr;
}

// The leader: the car at entry 1 of the running order.
const TCompetitorInfo* GapLeader(const RaceModel& model)
{
    return GapCarAt(model, model.MainOrder, 1);
}

// "Active", "Finished", "In Pit" and "Classified" are running states; any other status is shown
// in place of a gap.
bool IsGapRunningState(const QString& status)
{
    return IsAsciiText(status, "Active") || IsAsciiText(status, "Finished") || IsAsciiText(status, "In Pit") ||
           IsAsciiText(status, "Classified");
}

bool IsOvalQualifying(const ResultCell& cell)
{
    return IsTrimmedAsciiTextIgnoringCase(cell.S.RunType, "Q") && cell.Model.TrackModel.Oval;
}

QString GapSpeedText(double difference)
{
    return FormatFixedPoint(difference, GapSpeedPrecision, GapSpeedDecimals);
}

QString GapStatusOr(const ResultCell& cell, bool showStatus, const QString& text)
{
    return showStatus ? cell.C.Status : text;
}

void Gap(const ResultCell& cell)
{
    cell.Write(GapStatusOr(cell, !IsGapRunningState(cell.C.Status), cell.C.GapText));
}

void ClassGap(const ResultCell& cell)
{
    cell.Write(GapStatusOr(cell, !IsGapRunningState(cell.C.Status), cell.C.ClassGapText));
}

void Diff(const ResultCell& cell)
{
    const bool show =
        IsRaceSession(cell.S) && IsAsciiText(cell.S.SessionState, "In Progress") && !IsGapRunningState(cell.C.Status);
    cell.Write(GapStatusOr(cell, show, cell.C.DiffText));
}

void ClassDiff(const ResultCell& cell)
{
    const bool show = IsRaceSession(cell.S) && !IsGapRunningState(cell.C.Status);
    cell.Write(GapStatusOr(cell, show, cell.C.ClassDiffText));
}

// The last lap against the leader's.
void Pace(const ResultCell& cell)
{
    const TCompetitorInfo* leader = GapLeader(cell.Model);
    if (leader == nullptr) {
        cell.Write(QStringLiteral("-.---"));
        return;
    }
    const TCompetitorInfo& c = cell.C;
    if (cell.Options.ShowAsSpeed)
        cell.Write(ResultsSpeedText(cell.Model, c.Position == 1 ? c.LastLapSpeed : c.SpeedDiffToLeader, cell.S));
    else
        cell.Write(
            ResultsTimeText(cell.Model, c.Position == 1 ? c.LastLapTime : c.LastLapTime - leader->LastLapTime, cell.S));
}

// Speed of a qualifying run (its total over its laps), in the session's unit.
double QualifyingRunSpeed(const TSessionInfo& session, const TCompetitorInfo& car)
{
    return LapSpeed(session, car.QualifyingTotal, car.QualifyingLapCount);
}

// Speed difference to the car ahead: by qualifying runs on an oval, else by best-lap speeds.
void GapSpeed(const ResultCell& cell)
{
    const TCompetitorInfo& c = cell.C;
    const RaceModel& model = cell.Model;
    if (IsRaceSession(cell.S)) {
        cell.Write(QString());
    } else if (IsOvalQualifying(cell)) {
        const TCompetitorInfo* ahead = c.QRank > 1 && model.OverallRankOrder.size() > c.QRank
                                           ? GapCarAt(model, model.OverallRankOrder, c.QRank - 1)
                                           : nullptr;
        if (ahead != nullptr && ahead->QualifyingTotal > 0 && c.QualifyingTotal > 0)
            cell.Write(GapSpeedText(QualifyingRunSpeed(cell.S, *ahead) - QualifyingRunSpeed(cell.S, c)));
        else
            cell.Write(QString());
    } else {
        const TCompetitorInfo* ahead = c.Position > 1 && model.MainOrder.size() > c.Position
                                           ? GapCarAt(model, model.MainOrder, c.Position - 1)
                                           : nullptr;
        if (ahead != nullptr && ahead->FastLapSpeed > 0 && c.FastLapSpeed > 0) {
            const double difference = ahead->FastLapSpeed - c.FastLapSpeed;
            cell.Write(GapSpeedText(cell.S.Metric ? difference * KilometresPerMile : difference));
        } else {
            cell.Write(QString());
        }
    }
}

// Speed difference to the leader: by qualifying runs on an oval, else by best laps.
void DiffSpeed(const ResultCell& cell)
{
    const TCompetitorInfo& c = cell.C;
    const RaceModel& model = cell.Model;
    if (IsRaceSession(cell.S)) {
        cell.Write(QString());
    } else if (IsOvalQualifying(cell)) {
        const TCompetitorInfo* first = GapCarAt(model, model.OverallRankOrder, 1);
        if (first != nullptr && c.QualifyingLapCount > 0 && first->QualifyingTotal > 0 && c.QualifyingTotal > 0)
            cell.Write(GapSpeedText(QualifyingRunSpeed(cell.S, *first) - QualifyingRunSpeed(cell.S, c)));
        else
            cell.Write(QString());
    } else {
        const TCompetitorInfo* leader = GapLeader(model);
        if (leader != nullptr && leader->FastTime > 0 && c.FastTime > 0)
            cell.Write(GapSpeedText(LapSpeed(cell.S, leader->FastTime) - LapSpeed(cell.S, c.FastTime)));
        else
            cell.Write(QString());
    }
}

void GapOnTrack(const ResultCell& cell)
{
    if (!IsActiveStatus(cell.C))
        cell.Write(cell.C.Status);
    else
        cell.Write(ResultsTimeText(cell.Model, cell.C.GapOnTrack, cell.S));
}

// The next car on track: the one at the following place of the track order (or the first car
// when that one is not "Active"); the last car's next is the first car.
const TCompetitorInfo* NextCarOnTrack(const RaceModel& model, const TCompetitorInfo& c)
{
    const TArrayOfScoreboard& order = model.LeaderTrackOrder;
    const qsizetype place = qsizetype{c.TrackPosition} + 1;
    if (place >= 1 && order.size() > place) {
        const TCompetitorInfo* next = GapCarAt(model, order, place);
        if (next != nullptr && IsActiveStatus(*next))
            return next;
        return GapCarAt(model, order, 1);
    }
    // The last car: the first one, when the order holds another car than this one.
    return order.size() > 2 ? GapCarAt(model, order, 1) : nullptr;
}

void GapToNext(const ResultCell& cell)
{
    if (!IsActiveStatus(cell.C)) {
        cell.Write(cell.C.Status);
        return;
    }
    const TCompetitorInfo* next = NextCarOnTrack(cell.Model, cell.C);
    cell.Write(next != nullptr ? ResultsTimeText(cell.Model, next->GapOnTrack, cell.S) : QStringLiteral("-"));
}

void LapsDown(const ResultCell& cell)
{
    if (!IsRaceSession(cell.S) || GapLeader(cell.Model) == nullptr) {
        cell.Write(QStringLiteral("---"));
        return;
    }
    cell.Write(QString::number(cell.Model.ExcludeOtherClasses ? cell.C.ClassDiffInLaps : cell.C.LapsBehindLeader));
}

// The base lap of "LTR": the candidate of the chosen mode when it is above 0; else the session's
// yellow-flag average lap under "U" or "Y", then the leader's reference lap; 0 when none is.
int64_t LapTimeRemainingBase(const ResultCell& cell)
{
    const TCompetitorInfo& c = cell.C;
    const RaceModel& model = cell.Model;
    const QString& flag = cell.S.TrackStatus;
    const bool slow = flag.startsWith(QLatin1Char('U')) || flag.startsWith(QLatin1Char('Y'));
    const TCompetitorInfo* leader = GapLeader(model);
    int64_t candidate = 0;
    switch (cell.Options.LTRBaseLap) {
    case 0:
        candidate = slow ? 0 : c.AverageGreenLap;
        break;
    case 1:
        candidate = c.FastTime;
        break;
    case 2:
        candidate = c.LastLapTime;
        break;
    case 3:
        candidate = leader != nullptr && !slow ? leader->AverageGreenLap : 0;
        break;
    case 4:
        candidate = leader != nullptr ? leader->FastTime : 0;
        break;
    case 5:
        candidate = leader != nullptr ? leader->LastLapTime : 0;
        break;
    default:
        break;
    }
    if (candidate > 0)
        return candidate;
    if (slow && model.SessionAverageSections.LapTime > 0)
        return model.SessionAverageSections.LapTime;
    return model.LeaderLastLap.LapTime > 0 ? model.LeaderLastLap.LapTime : 0;
}

// Time left until the car's projected next crossing of the finish line, in whole seconds; "*"
// once it is inside the threshold, "**" once it is overdue, "P" while the car is in the pit lane.
void LapTimeRemaining(const ResultCell& cell)
{
    const TCompetitorInfo& c = cell.C;
    const bool inPit = IsAsciiText(c.Status, "In Pit");
    if (!IsActiveStatus(c) && !inPit) {
        cell.Write(QString());
        return;
    }
    const int64_t base = LapTimeRemainingBase(cell);
    if (base <= 0) {
        cell.Write(QString());
        return;
    }
    const double now = SessionTimeUnits(cell.S.ElapsedSeconds, cell.S.TimeDivisor);
    const int64_t remaining = c.ElapsedTime + base - std::llround(now);
    const double threshold = cell.Options.LTRThreshold;
    QString marker;
    if (remaining < 0)
        marker = QStringLiteral("**");
    else if (threshold < 1 ? double(c.AverageGreenLap) * threshold > double(remaining) : threshold > double(remaining))
        marker = QStringLiteral("*");
    const QString suffix = inPit ? QStringLiteral("P") : QString();
    cell.Write(marker + ResultsClockText(cell.Model, remaining, cell.S, 0) + suffix);
}

} // namespace gapcolumns
} // namespace

void RegisterGapColumns(ResultRendererTable& table)
{
    using C = ResultColumn;
    namespace g = gapcolumns;
    table.Set(C::Gap, g::Gap);
    table.Set(C::CLSGap, g::ClassGap);
    table.Set(C::Diff, g::Diff);
    table.Set(C::CLSDiff, g::ClassDiff);
    table.Set(C::Pace, g::Pace);
    table.Set(C::GapSpd, g::GapSpeed);
    table.Set(C::DiffSpd, g::DiffSpeed);
    table.Set(C::GapOnTrack, g::GapOnTrack);
    table.Set(C::GapToNext, g::GapToNext);
    table.Set(C::LapsDown, g::LapsDown);
    table.Set(C::LTR, g::LapTimeRemaining);
}
