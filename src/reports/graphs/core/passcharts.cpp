/*
 * Builds five per-car charts about push-to-pass and passes. The builders hand their titles and a
 * series function to PassChartBuilder, which joins that function to the shared PassChartFrame and
 * to the kinds of change that call for a rebuild. A series function first appends a styled series
 * to the output and then fills it with points, by lap or by section of the track. Values go
 * through the InRange test of LapPointRules before they become points. The two push-to-pass lap
 * charts get their numbers from PushToPassRemaining, which looks on the following lap first.
 */
#include "reports/graphs/core/passcharts.h"

#include "model/racemodel.h"
#include "reports/graphs/core/lappoints.h"
#include "reports/graphs/core/seriesstyle.h"

#include <algorithm>
#include <vector>

namespace {

// What a pass chart's series are rebuilt on: a crossing places the passes of the car that made
// them and of the car it passed (only the first is marked as changed, but every crossing moves the
// standing of the whole field), and the push-to-pass values come with the crossings.
constexpr CarChanges kPassChartCarKinds = CarChangeLaps | CarChangeSections | CarChangeCrossings | CarChangeStanding;
// Track changes count because the start/finish slot and the list of sections, with their kinds and
// names, are read from the track model.
constexpr SessionChanges kPassChartRebuildKinds =
    SessionChangeReset | SessionChangeDatabaseReopened | SessionChangeViewReplaced | SessionChangeTrack;

enum class PassAxis : uint8_t {
    LapTimes,   // lap number, or the lap's time of day or elapsed time as a date-time
    LapNumbers, // the same places, never marked as date-times
    Sections,   // the point number of the section
};

// The two texts are bare pointers that the builder's frame function keeps, so they must outlive
// the builder; string literals do.
struct PassChartTexts
{
    const char* Title;
    const char* LeftTitle;
    PassAxis Axis;
};

void PassChartFrame(const ChartBuildInput& input, ChartPlan& plan, const PassChartTexts& texts)
{
    const LapPointRules rules(input);
    plan = ChartPlan{};
    plan.Title = QLatin1String(texts.Title);
    // LeftAxisOf replaces the whole axis, so the title has to be set after this line.
    plan.Left = LeftAxisOf(input.State);
    plan.Left.Title = QLatin1String(texts.LeftTitle);
    plan.Bottom.Title = texts.Axis == PassAxis::Sections ? QStringLiteral("Section") : QStringLiteral("Lap");
    plan.Bottom.Time = texts.Axis == PassAxis::LapTimes && rules.X != ChartXMode::Lap;
    plan.Bottom.PointLabels = true;
    plan.Bottom.LabelAngle = 0;
}

// The result refers to an element of `out`, so it is good only until the next series is appended
// there. The styling helpers title the series with the bare car number, which CarSeriesTitle then
// replaces.
ChartSeries& AddPassSeries(const ChartBuildInput& input, const TCompetitorInfo& car, std::vector<ChartSeries>& out,
                           bool line)
{
    ChartSeries& series = line ? AddCarLineSeries(input, car, out) : AddCarBarSeries(input, car, out);
    series.Title = CarSeriesTitle(input, car);
    return series;
}

// A value of lap `l`, placed by the x mode, when it passes the range test.
void AddLapValue(const LapPointRules& rules, ChartSeries& series, const TLapTimes& lap, qsizetype l, double value)
{
    if (!rules.InRange(value))
        return;
    ChartPoint point;
    point.Y = value;
    PlaceLapPoint(rules, l, lap.TimeOfDay, lap.ElapsedTime, true, point);
    series.Points.push_back(std::move(point));
}

void P2PRemainingSeries(const ChartBuildInput& input, const TCompetitorInfo& car, int, std::vector<ChartSeries>& out)
{
    const LapPointRules rules(input);
    ChartSeries& series = AddPassSeries(input, car, out, true);
    const qsizetype last = LastChartLap(car);
    // A negative last lap would turn into a huge size_t and make reserve throw, hence the floor of
    // 0.
    series.Points.reserve(size_t(std::max<qsizetype>(0, last)));
    for (qsizetype l = 1; l <= last; ++l) {
        const std::optional<int32_t> remaining = PushToPassRemaining(input.Model, car, l);
        if (remaining && *remaining > 0)
            AddLapValue(rules, series, car.LapTimes.at(l), l, *remaining);
    }
}

// A lap's use is the drop in the remaining value from the end of the lap before to its own end.
// With 100 left at lap 0, then 85 and 85, lap 1 gets 15 and lap 2 gets 0, as far as the range test
// admits them.
void P2PUsedSeries(const ChartBuildInput& input, const TCompetitorInfo& car, int, std::vector<ChartSeries>& out)
{
    const LapPointRules rules(input);
    ChartSeries& series = AddPassSeries(input, car, out, false);
    const qsizetype last = LastChartLap(car);
    series.Points.reserve(size_t(std::max<qsizetype>(0, last)));
    int32_t before = PushToPassRemaining(input.Model, car, 0).value_or(0);
    for (qsizetype l = 1; l <= last; ++l) {
        const int32_t remaining = PushToPassRemaining(input.Model, car, l).value_or(0);
        if (before > 0)
            AddLapValue(rules, series, car.LapTimes.at(l), l, double(before) - remaining);
        // Moved on even when the lap got no bar, so that a difference spans just one lap.
        before = remaining;
    }
}

void PassesPerLapSeries(const ChartBuildInput& input, const TCompetitorInfo& car, int, std::vector<ChartSeries>& out)
{
    const LapPointRules rules(input);
    ChartSeries& series = AddPassSeries(input, car, out, false);
    const qsizetype last = LastChartLap(car);
    series.Points.reserve(size_t(std::max<qsizetype>(0, last)));
    for (qsizetype l = 1; l <= last; ++l) {
        const TLapTimes& lap = car.LapTimes.at(l);
        AddLapValue(rules, series, lap, l, lap.PassesMade);
    }
}

// The per-section totals of a car over its laps, one per section of the track; a lap's entries
// beyond the track's sections belong to no section and are left out. Then one bar per section
// taken, numbered from 1 in track order (a total out of range still uses up its number), labelled
// with the section's alias or, without one, its name.
template <class Value>
void SectionTotalsSeries(const ChartBuildInput& input, const TCompetitorInfo& car, std::vector<ChartSeries>& out,
                         bool sectorsOnly, Value value)
{
    const LapPointRules rules(input);
    ChartSeries& series = AddPassSeries(input, car, out, false);
    const QList<TSectionData>& sections = input.Model.TrackModel.Sections;
    std::vector<int64_t> totals(size_t(sections.size()), 0);
    const qsizetype last = LastChartLap(car);
    for (qsizetype l = 1; l <= last; ++l) {
        const QList<TSectionTimes>& laps = car.LapTimes.at(l).Sections;
        const qsizetype count = std::min<qsizetype>(laps.size(), qsizetype(totals.size()));
        for (qsizetype s = 0; s < count; ++s)
            totals[size_t(s)] += value(laps.at(s));
    }
    int number = 0;
    for (qsizetype s = 0; s < sections.size(); ++s) {
        const TSectionData& section = sections.at(s);
        // Skipped before the number is raised, so the numbering has no gaps for these: with the
        // kinds "S", another and "S", the third section is bar 2.
        if (sectorsOnly && section.Kind != QLatin1String("S"))
            continue;
        ++number;
        const double total = double(totals[size_t(s)]);
        if (rules.InRange(total))
            series.Points.push_back({double(number), total, section.Alias.isEmpty() ? section.Name : section.Alias, -1});
    }
}

void P2PUsedPerSectionSeries(const ChartBuildInput& input, const TCompetitorInfo& car, int,
                             std::vector<ChartSeries>& out)
{
    // The use per section is the sum of the recorded PushToPassUsed values, not a difference of
    // remaining values as in P2PUsedSeries.
    SectionTotalsSeries(input, car, out, true, [](const TSectionTimes& s) { return s.PushToPassUsed; });
}

void PassesPerSectionSeries(const ChartBuildInput& input, const TCompetitorInfo& car, int,
                            std::vector<ChartSeries>& out)
{
    SectionTotalsSeries(input, car, out, false,
                        [](const TSectionTimes& s) { return int64_t(s.PassesMade) + s.TimesPassed; });
}

ChartBuilder PassChartBuilder(
    PassChartTexts texts,
    void (*carSeries)(const ChartBuildInput&, const TCompetitorInfo&, int, std::vector<ChartSeries>&))
{
    ChartBuilder builder;
    builder.CarKinds = kPassChartCarKinds;
    builder.SessionKinds = kPassChartRebuildKinds;
    // `texts` is copied into the function, which is called after this call has returned.
    builder.frame = [texts](const ChartBuildInput& input, ChartPlan& plan) { PassChartFrame(input, plan, texts); };
    builder.carSeries = carSeries;
    return builder;
}

} // namespace

// The crossing that ended lap N sits on lap N + 1: for lap 4 the start/finish slot of lap 5 is
// read first. The last lap in the list has no successor, so it goes straight to its sections.
std::optional<int32_t> PushToPassRemaining(const RaceModel& model, const TCompetitorInfo& car, qsizetype lap)
{
    const QList<TLapTimes>& laps = car.LapTimes;
    if (lap < 0 || lap >= laps.size())
        return std::nullopt;
    const qsizetype sf = model.TrackModel.SFLineIndex;
    if (lap + 1 < laps.size()) {
        const QList<TCrossingInfo>& crossings = laps.at(lap + 1).Crossings;
        // An empty car number marks a slot that no crossing has filled. A filled one is returned
        // even when its value is 0, without a look at the sections.
        if (sf >= 0 && sf < crossings.size() && !crossings.at(sf).Number.isEmpty())
            return crossings.at(sf).PushToPass;
    }
    const QList<TSectionTimes>& sections = laps.at(lap).Sections;
    // Searches backwards for the last section with an entry or exit time. The index is signed, so
    // an empty list starts at -1 and the loop does not run.
    for (qsizetype s = std::min(sections.size(), model.TrackModel.Sections.size()) - 1; s >= 0; --s) {
        const TSectionTimes& section = sections.at(s);
        if (section.EntryTime != 0 || section.ExitTime != 0)
            return section.PushToPassLeft;
    }
    return std::nullopt;
}

ChartBuilder P2PRemainingChartBuilder()
{
    return PassChartBuilder({"P2P Remaining", "P2P Remaining (s)", PassAxis::LapTimes}, P2PRemainingSeries);
}

ChartBuilder P2PUsedChartBuilder()
{
    return PassChartBuilder({"P2P Usage", "P2P Used (s)", PassAxis::LapTimes}, P2PUsedSeries);
}

ChartBuilder P2PUsedPerSectionChartBuilder()
{
    return PassChartBuilder({"P2P Usage Per Section", "P2P Used (s)", PassAxis::Sections}, P2PUsedPerSectionSeries);
}

ChartBuilder PassesPerSectionChartBuilder()
{
    return PassChartBuilder({"Passes Per Section", "Passes", PassAxis::Sections}, PassesPerSectionSeries);
}

ChartBuilder PassesPerLapChartBuilder()
{
    return PassChartBuilder({"Passes Per Lap", "Passes", PassAxis::LapNumbers}, PassesPerLapSeries);
}

// A builder added to this file is not in the registry until it gets its own line here.
void RegisterPassCharts(ChartBuilderRegistry& registry)
{
    registry.Register(ChartType::P2PRemaining, P2PRemainingChartBuilder());
    registry.Register(ChartType::P2PUsed, P2PUsedChartBuilder());
    registry.Register(ChartType::P2PUsedPerSection, P2PUsedPerSectionChartBuilder());
    registry.Register(ChartType::PassesPerSection, PassesPerSectionChartBuilder());
    registry.Register(ChartType::PassesPerLap, PassesPerLapChartBuilder());
}
