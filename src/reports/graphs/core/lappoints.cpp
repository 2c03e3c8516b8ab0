#include "reports/graphs/core/lappoints.h"

#include "model/lapspeed.h"
#include "model/racemodel.h"
#include "model/timeunits.h"
#include "shared/timetext.h"

#include <algorithm>
#include <limits>

LapPointRules::LapPointRules(const ChartBuildInput& input)
{
    const ChartMenu& menu = input.Menu;
    const TSessionInfo& session = input.Model.CurrentSession;
    X = menu.On(QStringLiteral("mnuvsTimeOfDay"))     ? ChartXMode::TimeOfDay
        : menu.On(QStringLiteral("mnuvsElapsedTime")) ? ChartXMode::Elapsed
                                                      : ChartXMode::Lap;
    SpeedChosen = menu.On(QStringLiteral("mnuGraphAsSpeed"));
    Speed = SpeedChosen && session.TrackLength > 0;
    Metric = session.Metric;
    Sorted = menu.On(QStringLiteral("mnuSortByLapTimes"));
    Yellow = menu.On(QStringLiteral("mnuYellowLaps"));
    Pits = menu.On(QStringLiteral("mnuPitStops"));
    ExcludeTow = menu.On(QStringLiteral("mnuExcludeTow"));
    TowThreshold = input.Model.TowThreshold;
    Divisor = SessionTimeDivisor(session);
    TrackLength = session.TrackLength;
    // An automatic end bounds nothing.
    const GraphWindowState& state = input.State;
    RangeTest = !menu.On(QStringLiteral("mnuIncludeOutOfRange")) && !(state.LeftAxisAutoMin && state.LeftAxisAutoMax);
    Min = state.LeftAxisAutoMin ? -std::numeric_limits<double>::infinity() : state.LeftAxisMin;
    Max = state.LeftAxisAutoMax ? std::numeric_limits<double>::infinity() : state.LeftAxisMax;
}

int32_t LapPointRules::Colour(const QString& trackStatus, const QString& lapStatus) const
{
    if (Pits && lapStatus == QLatin1String("P"))
        return kPitPointColour;
    if (Yellow && trackStatus == QLatin1String("Y"))
        return kCautionPointColour;
    return -1;
}

double LapPointRules::Value(int64_t units, double lengthMiles) const
{
    if (!Speed)
        return Seconds(units);
    const double length = Metric ? lengthMiles * KilometresPerMile : lengthMiles;
    return units > 0 ? length * 3600000.0 * Divisor / double(units) : 0;
}

QString LapPointRules::TimeLabel(double seconds, bool full)
{
    return full ? FormatSeconds(seconds, false, 3) : FormatSeconds(seconds, true, 0);
}

void SetSpeedOrTimeTitles(ChartPlan& plan, const LapPointRules& rules, const QString& speedTitle,
                          const QString& speedAxis, const QString& timeTitle, const QString& timeAxis)
{
    if (rules.SpeedChosen) {
        const QString unit = rules.Metric ? QStringLiteral(" (Kph)") : QStringLiteral(" (mph)");
        plan.Title = speedTitle + unit;
        plan.Left.Title = speedAxis + unit;
    } else {
        plan.Title = timeTitle;
        plan.Left.Title = timeAxis;
    }
}

ChartAxisPlan LeftAxisOf(const GraphWindowState& state)
{
    ChartAxisPlan axis;
    axis.AutoMin = state.LeftAxisAutoMin;
    axis.AutoMax = state.LeftAxisAutoMax;
    axis.Automatic = axis.AutoMin && axis.AutoMax;
    axis.Min = state.LeftAxisMin;
    axis.Max = state.LeftAxisMax;
    return axis;
}

void FinishLapSeries(ChartSeries& series, bool sorted, bool descending)
{
    std::vector<ChartPoint>& points = series.Points;
    if (!sorted) {
        std::stable_sort(points.begin(), points.end(),
                         [](const ChartPoint& a, const ChartPoint& b) { return a.X < b.X; });
        return;
    }
    std::stable_sort(points.begin(), points.end(), [descending](const ChartPoint& a, const ChartPoint& b) {
        return descending ? a.Y > b.Y : a.Y < b.Y;
    });
    for (size_t i = 0; i < points.size(); ++i)
        points[i].X = double(i);
}
