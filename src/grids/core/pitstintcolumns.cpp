// Results grid renderers: pit stops, stints and tyre runs.

#include "app/core/appsettings.h"
#include "grids/core/greenlaps.h"
#include "grids/core/resultrenderer.h"
#include "grids/core/resultrendererfamilies.h"
#include "grids/core/resultstext.h"
#include "model/classes.h"
#include "model/lapspeed.h"
#include "model/pitstoptimes.h"
#include "model/rankrules.h"
#include "shared/asciitext.h"
#include "shared/gaptext.h"
#include "shared/timetext.h"

#include <algorithm>

namespace {
namespace pitstintcolumns {

// A stint longer than this many seconds gets "*" in the "STINT" column, one longer than 95 % of
// it "/": three hours, the longest a driver may usually stay in the car.
constexpr double MaxStintSeconds = 10800.0;
constexpr double StintWarningShare = 0.95;

// The most bars "Outing Laps" draws: a damaged lap count cannot make a text of gigabytes.
constexpr int64_t MaxOutingBars = kMaxTableIndex;

constexpr int PitFixedPrecision = 15;

double PitSeconds(int64_t units, const TSessionInfo& session)
{
    return double(units) / 1000.0 / std::max(session.TimeDivisor, 1);
}

int64_t LapsSinceStop(const TCompetitorInfo& c)
{
    return int64_t{c.Laps} - c.LastPitLap;
}

int32_t StintLength(const TStint& stint)
{
    return stint.EndLap - stint.StartLap + 1;
}

int MinimumRequiredPitTime(const ResultCell& cell)
{
    return cell.Options.Settings != nullptr ? cell.Options.Settings->MinimumRequiredPitTime : 0;
}

void Pits(const ResultCell& cell)
{
    cell.Write(QString::number(cell.C.PitStops));
}

void LastPitLap(const ResultCell& cell)
{
    cell.Write(QString::number(cell.C.LastPitLap));
}

void LapsSincePit(const ResultCell& cell)
{
    cell.Write(QString::number(std::max<int64_t>(LapsSinceStop(cell.C), 0)));
}

// The longest stint in laps, the running one counted by its laps since the stop.
void LongestStint(const ResultCell& cell)
{
    const TCompetitorInfo& c = cell.C;
    if (c.Stints.isEmpty()) {
        cell.Write(QString());
        return;
    }
    int64_t longest = std::max<int64_t>(LapsSinceStop(c), 0);
    for (const TStint& stint : c.Stints)
        longest = std::max<int64_t>(longest, StintLength(stint));
    cell.Write(QString::number(longest));
}

// The longest run of double-green laps: over every stint, and over the laps since the stop.
void LongestGreenStint(const ResultCell& cell)
{
    if (cell.C.Stints.isEmpty())
        cell.Write(QString());
    else
        cell.Write(QString::number(LongestDoubleGreenStint(cell.Model, cell.C, GreenLapWalk::Kept)));
}

// The last closed stint: the last one, or the one before it while the last still runs.
void LastStint(const ResultCell& cell)
{
    const QList<TStint>& stints = cell.C.Stints;
    if (!stints.isEmpty() && stints.constLast().EndLap > 0)
        cell.Write(QString::number(StintLength(stints.constLast())));
    else if (stints.size() >= 2 && stints.at(stints.size() - 2).EndLap > 0)
        cell.Write(QString::number(StintLength(stints.at(stints.size() - 2))));
    else
        cell.Write(QString());
}

void GreenLapsSincePit(const ResultCell& cell)
{
    cell.Write(QString::number(GreenLapsSinceStop(cell.Model, cell.C, GreenLapWalk::Kept)));
}

void TireChangeLap(const ResultCell& cell)
{
    cell.Write(QString::number(cell.C.TireChangeLap));
}

// Green laps on the current tyres; in parentheses when no tyre change was recorded although the
// car has stopped, so that the count runs from the start.
void LapsOnTires(const ResultCell& cell)
{
    const TCompetitorInfo& c = cell.C;
    const int32_t count = GreenLapsOnTires(cell.Model, c, GreenLapWalk::Kept);
    if (c.TireChangeLap <= 0 && c.TireChangeLap != c.LastPitLap)
        cell.Write(QLatin1Char('(') + QString::number(count) + QLatin1Char(')'));
    else
        cell.Write(QString::number(count));
}

// Time since the stint began, by the live session clock.
void TimeSincePit(const ResultCell& cell)
{
    const TSessionInfo& live = cell.Model.CurrentSession;
    cell.Write(FormatSeconds(live.ElapsedSeconds - PitSeconds(cell.C.StintStartElapsed, live), true, 0));
}

// Time of the running stint; "*" past the longest stint time, "/" near it, while the car still runs.
void StintTime(const ResultCell& cell)
{
    const TCompetitorInfo& c = cell.C;
    const TSessionInfo& s = cell.S;
    if (c.ElapsedTime <= 0) {
        cell.Write(QString());
        return;
    }
    const double seconds = s.ElapsedSeconds - PitSeconds(c.StintStartElapsed, s);
    const double sinceCrossing = SessionTimeUnits(s.ElapsedSeconds, s.TimeDivisor) - double(c.ElapsedTime);
    QString marker;
    if (4.0 * double(c.LastLapTime) > sinceCrossing) {
        if (seconds > MaxStintSeconds)
            marker = QStringLiteral("*");
        else if (seconds < MaxStintSeconds && seconds > StintWarningShare * MaxStintSeconds)
            marker = QStringLiteral("/");
    }
    cell.Write(marker + FormatSeconds(seconds, true, 0));
}

// One bar per LapFactor laps since the stop; a factor below 1 counts as 1 (the setting is left
// as it is).
void OutingLaps(const ResultCell& cell)
{
    const int factor = std::max(cell.Options.Settings != nullptr ? cell.Options.Settings->LapFactor : 5, 1);
    const int64_t bars = std::min(LapsSinceStop(cell.C) / factor, MaxOutingBars);
    cell.Write(bars > 0 ? QString(qsizetype(bars), QLatin1Char('|')) : QString());
}

// Distance since the stop, in miles or kilometres; negative when the stop lap lies ahead.
void DistanceSincePit(const ResultCell& cell)
{
    double distance = double(LapsSinceStop(cell.C)) * cell.S.TrackLength;
    if (cell.S.Metric)
        distance *= KilometresPerMile;
    cell.Write(FormatFixedPoint(distance, PitFixedPrecision, std::clamp(cell.Model.ResultsDigits, 0, 3)));
}

// The pit-lane time of the stop under way (whole seconds, red) or of the latest stop; "-" marks a
// stop shorter than the required minimum.
void ThisPit(const ResultCell& cell)
{
    const TCompetitorInfo& c = cell.C;
    if (c.PitLaneTimes.isEmpty()) {
        cell.Write(QStringLiteral("-.---"));
        return;
    }
    const TSectionTimes& stop = c.PitLaneTimes.constLast();
    const TSessionInfo& live = cell.Model.CurrentSession;
    const int minimum = MinimumRequiredPitTime(cell);
    const int64_t pitIn = PitInElapsed(stop, live);
    if (IsAsciiText(c.Status, "In Pit") && pitIn > 0) {
        const double seconds = live.TimeOfDay > 0 && stop.EntryDateTime > 0
                                   ? (live.TimeOfDay - stop.EntryDateTime) * 86400.0
                                   : live.ElapsedSeconds - PitSeconds(pitIn, live);
        const QString text =
            cell.Model.ShowMinutes ? FormatSeconds(seconds, true, 0) : FormatFixedPoint(seconds, PitFixedPrecision, 0);
        const bool short_ = minimum > 0 && seconds < PitSeconds(minimum, live);
        cell.Write(short_ ? QLatin1Char('-') + text : text);
        return;
    }
    const int64_t time = stop.SectionTime;
    const QString text = ResultsClockText(cell.Model, time, cell.S);
    if (minimum > 0 && time < minimum)
        cell.Write(QLatin1Char('-') + text + QLatin1Char('-'));
    else
        cell.Write(text);
}

// The pit-lane time of the stop before the latest.
void LastPit(const ResultCell& cell)
{
    const QList<TSectionTimes>& stops = cell.C.PitLaneTimes;
    if (stops.size() >= 2)
        cell.Write(ResultsTimeText(cell.Model, stops.at(stops.size() - 2).SectionTime, cell.S));
    else
        cell.Write(QStringLiteral("-.---"));
}

} // namespace pitstintcolumns
} // namespace

void RegisterPitStintColumns(ResultRendererTable& table)
{
    using C = ResultColumn;
    namespace p = pitstintcolumns;
    table.Set(C::Pits, p::Pits);
    table.Set(C::LPit, p::LastPitLap);
    table.Set(C::LSP, p::LapsSincePit);
    table.Set(C::LSP_MAX, p::LongestStint);
    table.Set(C::LSP_MAXG, p::LongestGreenStint);
    table.Set(C::LSP_LAST, p::LastStint);
    table.Set(C::GLSP, p::GreenLapsSincePit);
    table.Set(C::TCL, p::TireChangeLap);
    table.Set(C::LST, p::LapsOnTires);
    table.Set(C::TSP, p::TimeSincePit);
    table.Set(C::STINT, p::StintTime);
    table.Set(C::OutingLaps, p::OutingLaps);
    table.Set(C::MSP, p::DistanceSincePit);
    table.Set(C::ThisPit, p::ThisPit);
    table.Set(C::LastPit, p::LastPit);
}
