/*
 * Turns menu choices, session data and laps into the points of the lap-based chart series. A
 * LapPointRules is built from the chart input and then only read: it settles a lap's colour and
 * value, and PlaceLapPoint uses it for x and label. Builders append points in the order they walk
 * the laps and call FinishLapSeries last, because sorting by value replaces each x. Label texts
 * and sorting arrays are kept per thread, so they need no lock.
 */
#include "reports/graphs/core/lappoints.h"

#include "model/competitorregistry.h"
#include "model/lapspeed.h"
#include "model/racemodel.h"
#include "model/timeunits.h"
#include "shared/rounding.h"
#include "shared/timetext.h"

#include <algorithm>
#include <limits>
#include <vector>

LapPointRules::LapPointRules(const ChartBuildInput& input)
{
    const ChartMenu& menu = input.Menu;
    const TSessionInfo& session = input.Model.CurrentSession;
    // Time of day wins when both x items are checked.
    X = menu.On(QStringLiteral("mnuvsTimeOfDay"))     ? ChartXMode::TimeOfDay
        : menu.On(QStringLiteral("mnuvsElapsedTime")) ? ChartXMode::Elapsed
                                                      : ChartXMode::Lap;
    SpeedChosen = menu.On(QStringLiteral("mnuGraphAsSpeed"));
    // Without a track length every speed would come out as 0, so the values stay in seconds.
    Speed = SpeedChosen && session.TrackLength > 0;
    Metric = session.Metric;
    Sorted = menu.On(QStringLiteral("mnuSortByLapTimes"));
    Yellow = menu.On(QStringLiteral("mnuYellowLaps"));
    Pits = menu.On(QStringLiteral("mnuPitStops"));
    ExcludeTow = menu.On(QStringLiteral("mnuExcludeTow"));
    TowThreshold = input.Model.TowThreshold;
    // Time units per millisecond: with 10, 450000 units are 45 seconds.
    Divisor = SessionTimeDivisor(session);
    TrackLength = session.TrackLength;
    // An automatic end bounds nothing.
    const GraphWindowState& state = input.State;
    RangeTest = !menu.On(QStringLiteral("mnuIncludeOutOfRange")) && !(state.LeftAxisAutoMin && state.LeftAxisAutoMax);
    // An infinite bound lets InRange make the same two comparisons when just one end is fixed: an
    // automatic minimum with a maximum of 95 keeps everything up to 95.
    Min = state.LeftAxisAutoMin ? -std::numeric_limits<double>::infinity() : state.LeftAxisMin;
    Max = state.LeftAxisAutoMax ? std::numeric_limits<double>::infinity() : state.LeftAxisMax;
}

int32_t LapPointRules::Colour(const QString& trackStatus, const QString& lapStatus) const
{
    // Tested before the caution status, so a pit lap under yellow is red when both items are
    // checked.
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
    // 3600000 * Divisor is one hour in time units. With Divisor 1, 2.5 miles in 45000 units give
    // 2.5 * 3600000 / 45000 = 200 mph. A time of 0 or less gives 0 instead of a division by zero.
    return units > 0 ? length * 3600000.0 * Divisor / double(units) : 0;
}

QString CarSeriesTitle(const ChartBuildInput& input, const TCompetitorInfo& car)
{
    QString title = car.Number;
    if (input.Menu.On(QStringLiteral("mnuChartDriverName")))
        title += QLatin1Char('-') + car.LastName;
    if (input.Menu.On(QStringLiteral("mnuChartMake")))
        title += QLatin1Char('-') + car.Engine;
    return title;
}

qsizetype LastChartLap(const TCompetitorInfo& car)
{
    // An empty lap list gives -1, so walks over laps 1 to last do nothing.
    return std::min<qsizetype>(car.Laps, car.LapTimes.size() - 1);
}

int FindViewedCar(const RaceModel& model, const QString& number)
{
    // A look-up without creation changes only the number index, a cache of the list.
    const int index = FindCompetitor(const_cast<RaceModel&>(model), number, false);
    return index >= 0 && index < model.ViewCompetitors().size() ? index : -1;
}

const TCompetitorInfo* ViewedCarAt(const RaceModel& model, int index)
{
    const ArrayOfCompetitors& cars = model.ViewCompetitors();
    // Points to the list's own element, not a copy, so hold it only while the list is unchanged.
    return index >= 0 && index < cars.size() ? &cars.at(index) : nullptr;
}

QString LapLabel(int64_t lap)
{
    // Charts are built on one thread at a time; each thread keeps its own texts.
    constexpr int64_t kKeptLabels = 100000;
    thread_local std::vector<QString> labels;
    // Laps outside the table get a fresh text, which keeps the table bounded.
    if (lap < 0 || lap >= kKeptLabels)
        return QString::number(lap);
    const auto index = static_cast<size_t>(lap);
    if (index >= labels.size()) {
        const size_t first = labels.size();
        // Doubling keeps regrowth rare: with 10 labels, asking for lap 10 makes 20. The index is
        // below the cap here, so the size cannot pass it.
        labels.resize(std::max(index + 1, std::min<size_t>(first * 2, kKeptLabels)));
        for (size_t i = first; i < labels.size(); ++i)
            labels[i] = QString::number(i);
    }
    return labels[index];
}

QString LapPointRules::TimeLabel(double seconds, bool full)
{
    if (full)
        return FormatSeconds(seconds, false, 3);
    // The short form shows whole seconds, and the same ones come back for every car and at every
    // refresh: the text of each second of the first two days is made once and shared (per thread).
    constexpr int64_t kKeptSeconds = 2 * 86400;
    // Negative seconds become -1 and take the unshared path below, never indexing the table.
    const int64_t whole = seconds >= 0 ? RoundToInt64(seconds) : -1;
    if (whole < 0 || whole >= kKeptSeconds)
        return FormatSeconds(seconds, true, 0);
    thread_local std::vector<QString> texts;
    const auto index = static_cast<size_t>(whole);
    if (index >= texts.size())
        texts.resize(std::min<size_t>(std::max(index + 1, texts.size() * 2), size_t(kKeptSeconds)));
    QString& text = texts[index];
    // A null text marks a second not asked for yet; growing the table adds only such empty slots.
    if (text.isNull())
        text = FormatSeconds(seconds, true, 0);
    return text;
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

void PlaceLapPoint(const LapPointRules& rules, int64_t lap, std::optional<int64_t> timeOfDay,
                   std::optional<int64_t> elapsed, bool fullLabel, ChartPoint& point)
{
    // In lap mode this is empty, so the one test below covers both that mode and an unknown time.
    const std::optional<int64_t>& time = rules.X == ChartXMode::TimeOfDay ? timeOfDay
                                         : rules.X == ChartXMode::Elapsed ? elapsed
                                                                          : std::optional<int64_t>();
    if (time) {
        // With Divisor 1, 43200000 units give x 0.5 and a label made from 43200 seconds.
        point.X = rules.Day(*time);
        point.Label = LapPointRules::TimeLabel(rules.Seconds(*time), fullLabel);
    } else {
        point.X = double(lap);
        point.Label = LapLabel(lap);
    }
}

ChartAxisPlan LeftAxisOf(const GraphWindowState& state)
{
    // The title stays unset, so assign this axis to the plan before calling SetSpeedOrTimeTitles;
    // the other order would wipe the title.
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
        const auto before = [](const ChartPoint& a, const ChartPoint& b) { return a.X < b.X; };
        // The walks that go from the latest lap back give strictly falling x.
        const bool falling =
            std::adjacent_find(points.begin(), points.end(),
                               [](const ChartPoint& a, const ChartPoint& b) { return !(b.X < a.X); }) == points.end();
        // Reversing is enough only for strictly falling x, as it would swap equal ones: 5, 4, 4, 3
        // goes to the stable sort instead.
        if (falling)
            std::reverse(points.begin(), points.end());
        else if (!std::is_sorted(points.begin(), points.end(), before))
            std::stable_sort(points.begin(), points.end(), before);
        return;
    }
    // Ranked through (value, position) keys, which keeps equal values in their order, and the
    // points moved once into their places.
    // The two work arrays stay with the thread and keep their storage from one series to the next.
    thread_local std::vector<std::pair<double, size_t>> keys;
    thread_local std::vector<ChartPoint> ranked;
    keys.clear();
    keys.reserve(points.size());
    // Negated values let one ascending sort serve both directions: 180, 200, 190 descending become
    // -180, -200, -190 and rank as 200, 190, 180 at x 0, 1, 2.
    for (size_t i = 0; i < points.size(); ++i)
        keys.emplace_back(descending ? -points[i].Y : points[i].Y, i);
    std::sort(keys.begin(), keys.end());
    ranked.clear();
    ranked.reserve(points.size());
    for (const auto& [value, i] : keys) {
        ranked.push_back(std::move(points[i]));
        ranked.back().X = double(ranked.size() - 1);
    }
    // The series takes the ranked storage, and its old buffer stays with the thread for the next
    // series.
    points.swap(ranked);
    ranked.clear();
}
