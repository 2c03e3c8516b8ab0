/*
 * Builds two charts that set a chosen lap of each car against one base lap: the difference built
 * up to each timing line, and the difference within each section. For both, a frame function
 * writes the titles and a per-car function adds the series. Each of them reads the menu choice
 * afresh through ChooseBaseLap() and CompareText(), so they share no state but must agree on when
 * a choice is missing. DiffRules turns a pair of times into the plotted value, as seconds or as
 * speed.
 */
#include "reports/graphs/core/lapcomparecharts.h"

#include "model/lapspeed.h"
#include "model/racemodel.h"
#include "model/timeunits.h"
#include "model/vieworderings.h"
#include "reports/graphs/core/lappoints.h"
#include "reports/graphs/core/seriesstyle.h"

#include <optional>

// Named, so that its helpers meet no other builder's in a unity batch.
namespace lap_compare_charts {

// Accumulative measures from the lap's first timing line to each later one; Section takes each
// section's time by itself.
enum class CompareKind : uint8_t { Accumulative, Section };

bool MenuChecked(const ChartBuildInput& input, const char* item)
{
    return input.Menu.On(QLatin1String(item));
}

// The base lap of the checked "Select Base Lap" item, with its title text. A lap whose source does
// not exist stays empty (no sections).
struct BaseLap
{
    bool Chosen = false; // an item is checked
    // The zero lap has no positive times, so this flag also waives the checks that a base time was
    // recorded.
    bool Zero = false;
    QString Text;
    TLapTimes Lap;

    // Whether the lap can be compared against: it holds sections.
    bool Valid() const { return Chosen && !Lap.Sections.isEmpty(); }
};

// P1: entry 1 of the overall rank order in a race, else of the running order.
const TCompetitorInfo* FirstPlace(const RaceModel& model)
{
    // Entry 0 of both orders is passed over, so an order needs two entries before it has a first
    // place. A race whose rank order is shorter than that falls back to the running order.
    const TArrayOfScoreboard& ranks = ViewOrdering(model, &RaceModel::OverallRankOrder);
    const TArrayOfScoreboard& running = model.ViewOrder();
    if (model.CurrentSession.RunType == QLatin1String("R") && ranks.size() >= 2)
        return ViewedCarAt(model, ranks.at(1).CompetitorIndex);
    return running.size() >= 2 ? ViewedCarAt(model, running.at(1).CompetitorIndex) : nullptr;
}

// The team car's record, when there is a team car among the viewed cars.
const TCompetitorInfo* TeamCar(const RaceModel& model)
{
    // The index serves only to check that the team car is among the viewed cars; the laps come
    // from ReferenceCompetitor, not from the list entry.
    const bool listed = model.TeamCarIndex >= 0 && model.TeamCarIndex < model.ViewCompetitors().size();
    return !model.ReferenceCompetitor.Number.isEmpty() && listed ? &model.ReferenceCompetitor : nullptr;
}

// The items are tested in a fixed order and the first checked one wins. A choice whose car or lap
// is missing keeps Chosen true with an empty lap, which lets the frame tell an invalid base lap
// from one not selected.
BaseLap ChooseBaseLap(const ChartBuildInput& input)
{
    const RaceModel& model = input.Model;
    BaseLap base;
    base.Chosen = true;
    // The best, optimal or best rolling lap of a car that may be missing.
    const auto take = [&base](const TCompetitorInfo* car, TLapTimes TCompetitorInfo::*lap, const char* text) {
        base.Text = QLatin1String(text);
        if (car)
            base.Lap = car->*lap;
    };
    if (MenuChecked(input, "mnuBaseLapBestLap")) {
        take(FirstPlace(model), &TCompetitorInfo::BestLap, "P1 Best Lap vs. ");
    } else if (MenuChecked(input, "mnuBaseLapOptimalLap")) {
        take(FirstPlace(model), &TCompetitorInfo::BestSections, "P1 Optimal Lap vs. ");
    } else if (MenuChecked(input, "mnuBaseLapRollingLap")) {
        take(FirstPlace(model), &TCompetitorInfo::BestRollingLap, "P1 Best Rolling Lap vs. ");
    } else if (MenuChecked(input, "mnuBaseLapSpecificLap")) {
        const GraphWindowState& state = input.State;
        base.Text = QLatin1Char('#') + state.BaseLapCar + QStringLiteral(" Lap ") +
                    QString::number(state.BaseLapNumber) + QStringLiteral(" vs. ");
        const TCompetitorInfo* car = ViewedCarAt(model, FindViewedCar(model, state.BaseLapCar));
        // The lap number is used directly as the index into LapTimes: with 20 entries, laps 1 to
        // 19 can serve as base, and other numbers leave the lap empty.
        if (car && state.BaseLapNumber > 0 && state.BaseLapNumber < car->LapTimes.size())
            base.Lap = car->LapTimes.at(state.BaseLapNumber);
    } else if (MenuChecked(input, "mnuBaseLapTeamBestLap")) {
        take(TeamCar(model), &TCompetitorInfo::BestLap, "Team Best Lap vs. ");
    } else if (MenuChecked(input, "mnuBaseLapTeamOptimalLap")) {
        take(TeamCar(model), &TCompetitorInfo::BestSections, "Team Optimal Lap vs. ");
    } else if (MenuChecked(input, "mnuBaseLapTeamRollingLap")) {
        take(TeamCar(model), &TCompetitorInfo::BestRollingLap, "Team Best Rolling Lap vs. ");
    } else if (MenuChecked(input, "mnuBaseLapZero")) {
        // A lap of zeros as long as the track.
        base.Zero = true;
        base.Lap.Crossings.resize(model.TrackModel.TimeLines.size());
        // Valid() asks for sections, so on a track without them the zero lap counts as invalid,
        // for the timing line chart as well.
        base.Lap.Sections.resize(model.TrackModel.Sections.size());
    } else {
        base.Chosen = false;
    }
    return base;
}

// The text of the checked "Select Lap" item; none when no item is checked.
std::optional<QString> CompareText(const ChartBuildInput& input)
{
    // These items are tested in the same order as in CompareLap(). Keep the two in step, or the
    // title would name another lap than the one drawn.
    if (MenuChecked(input, "mnuCompareBestLap"))
        return QStringLiteral(" Best Lap");
    if (MenuChecked(input, "mnuCompareOptimalLap"))
        return QStringLiteral(" Optimal Lap");
    if (MenuChecked(input, "mnuCompareRollingLap"))
        return QStringLiteral(" Best Rolling Lap");
    if (MenuChecked(input, "mnuCompareCurrentLap"))
        return QStringLiteral(" Current Lap");
    if (MenuChecked(input, "mnuCompareSpecificLap"))
        return QStringLiteral(" Lap ") + QString::number(input.State.CompareLapNumber);
    return std::nullopt;
}

// The car's compare lap; `empty` when the car's lap list does not hold the lap asked for.
const TLapTimes& CompareLap(const ChartBuildInput& input, const TCompetitorInfo& car, const TLapTimes& empty)
{
    // Returns a reference into the car's list or to `empty`, so the caller has to keep both alive
    // while it uses the result. An index outside the list, negative ones included, yields `empty`.
    const auto listed = [&](qsizetype lap) -> const TLapTimes& {
        return lap >= 0 && lap < car.LapTimes.size() ? car.LapTimes.at(lap) : empty;
    };
    if (MenuChecked(input, "mnuCompareBestLap"))
        return car.BestLap;
    if (MenuChecked(input, "mnuCompareOptimalLap"))
        return car.BestSections;
    if (MenuChecked(input, "mnuCompareRollingLap"))
        return car.BestRollingLap;
    if (MenuChecked(input, "mnuCompareCurrentLap"))
        return listed(car.CurrentLapIndex);
    // Stands for the "Specific Lap" item without testing it: CompareCarSeries() has already
    // stopped when no compare item is checked.
    return listed(input.State.CompareLapNumber);
}

// Fills the plan in stages and returns early with a message in the title when the base lap or the
// compare lap is not selected. The general axis titles set first are what those early returns
// leave standing.
void CompareFrame(CompareKind kind, const ChartBuildInput& input, ChartPlan& plan)
{
    const bool accumulative = kind == CompareKind::Accumulative;
    plan = ChartPlan{};
    plan.Title = accumulative ? QStringLiteral("Lap Analysis -  Lap Diff at line vs. Distance into Lap")
                              : QStringLiteral("Lap Analysis - Section Details");
    plan.Left = LeftAxisOf(input.State);
    plan.Left.Title = accumulative ? QStringLiteral("Acculative Diff") : QStringLiteral("Section Time/Speed");
    plan.Bottom.Title =
        accumulative ? QStringLiteral("Lap Distance (Section/TimeLine)") : QStringLiteral("Lap Distance (Section)");
    plan.Bottom.PointLabels = true;
    const BaseLap base = ChooseBaseLap(input);
    if (!base.Chosen) {
        plan.Title += QStringLiteral("\nBase Lap not selected");
        return;
    }
    const std::optional<QString> compare = CompareText(input);
    if (!compare) {
        plan.Title += QStringLiteral("\nCompare Lap not selected.");
        return;
    }
    QString description = base.Text + *compare;
    if (input.Menu.On(QStringLiteral("mnuGraphAsSpeed"))) {
        description += QStringLiteral(" (speed)");
        const QString unit = input.Model.CurrentSession.Metric ? QStringLiteral("(Kph)") : QStringLiteral("(mph)");
        // Against the zero lap the value is the car's own speed, not a difference, so the axis
        // title drops the word "Delta"; the time titles below do the same.
        if (base.Zero)
            plan.Left.Title = (accumulative ? QStringLiteral("Average Speed up to timeline ")
                                            : QStringLiteral("Section Speed ")) +
                              unit;
        else
            plan.Left.Title = (accumulative ? QStringLiteral("Delta Average Speed to timeline ")
                                            : QStringLiteral("Delta Section Speed ")) +
                              unit;
    } else if (base.Zero) {
        plan.Left.Title = accumulative ? QStringLiteral("Time to timeline (s)") : QStringLiteral("Section Time (s)");
    } else {
        plan.Left.Title =
            accumulative ? QStringLiteral("Delta Time to timeline (s)") : QStringLiteral("Delta Section Time (s)");
    }
    plan.Title += QLatin1Char('\n') + description;
    // Replaces the whole title, description included, while the axis titles stay.
    // CompareCarSeries() makes the same test and adds no series in this case.
    if (!base.Valid())
        plan.Title = QStringLiteral("Lap Analysis - Base Lap invalid.");
}

// How one car's differences become values.
struct DiffRules
{
    bool Speed = false; // "Graph Speed"
    bool Zero = false;  // the base lap is the zero lap
    double Unit = 1;    // miles to the shown unit (kilometres in a metric session)
    // Time counts per millisecond: a time is divided by 1000 and by this to get seconds. With a
    // divisor of 10, a difference of 15000 is 1.5 s.
    int32_t Divisor = 1;
    // Upper limit for a plotted difference; 0 or less switches the limit off.
    int64_t CompareLapTime = 0;

    // The value of times b (base) and c (compare) over `length` (shown unit), or none when the
    // point is left out. A difference as long as the compare lap or longer is left out.
    std::optional<double> Value(int64_t b, int64_t c, double length) const
    {
        // Positive when the compare lap is slower than the base lap.
        const int64_t d = c - b;
        // Only the upper side is limited: a compare lap far faster than the base still passes.
        const bool withinLap = CompareLapTime <= 0 || d < CompareLapTime;
        // Divided by a time, this gives distance per hour. 2 miles at divisor 1 make 7,200,000,
        // and a time of 60000 turns that into 120 mph.
        const double perUnit = length * 3600.0 * 1000.0 * Divisor;
        if (Speed && Zero)
            return c > 0 ? std::optional<double>(perUnit / double(c)) : std::nullopt;
        // Base speed minus compare speed, so that a slower compare lap is positive here just as it
        // is in seconds. Over 2 miles, 60000 against 62500 gives 120 - 115.2 = 4.8. The tests for
        // positive times also keep the divisions away from zero.
        if (Speed)
            return withinLap && c > 0 && b > 0 ? std::optional<double>(perUnit * (1.0 / double(b) - 1.0 / double(c)))
                                               : std::nullopt;
        // Against the zero lap the difference is the compare time itself, so the limit is not
        // applied.
        return withinLap || Zero ? std::optional<double>(double(d) / 1000.0 / Divisor) : std::nullopt;
    }
};

void AccumulativePoints(const ChartBuildInput& input, const DiffRules& rules, const TLapTimes& base,
                        const TLapTimes& compare, ChartSeries& series)
{
    const RaceModel& model = input.Model;
    const QList<TTimeLine>& lines = model.TrackModel.TimeLines;
    const QList<TCrossingInfo>& b = base.Crossings;
    const QList<TCrossingInfo>& c = compare.Crossings;
    // Bounds the index for the lines and the base lap; the compare lap may hold fewer crossings
    // and is checked inside the loop.
    const qsizetype count = std::min(lines.size(), b.size());
    for (qsizetype i = 0; i < count; ++i) {
        if (i >= c.size() || c.at(i).ElapsedTime <= 0 || (!rules.Zero && b.at(i).ElapsedTime <= 0))
            continue;
        // The times from the lap's first line to line i.
        const int64_t baseTime = b.at(i).ElapsedTime - b.at(0).ElapsedTime;
        const int64_t compareTime = c.at(i).ElapsedTime - c.at(0).ElapsedTime;
        // Metres become miles, then the shown unit. The same figure is passed on as the length,
        // which makes the speed an average from the start of the lap to this line. At the first
        // line both times are 0, so a speed chart has no point there, while a time difference
        // starts at 0.
        const double x = lines.at(i).Distance / MetresPerMile * rules.Unit;
        if (const std::optional<double> y = rules.Value(baseTime, compareTime, x))
            series.Points.push_back({x, *y, lines.at(i).Name, -1});
    }
    // The lap end compares the lap times.
    if (compare.LapTime <= 0 || (!rules.Zero && base.LapTime <= 0))
        return;
    // The closing point is worked out from the full lap times without Value(), so the limit on
    // long differences does not apply to it. It is missing when the compare lap has no lap time,
    // or when a base lap other than the zero lap has none.
    const TSessionInfo& session = model.CurrentSession;
    ChartPoint end;
    end.X = session.TrackLength * rules.Unit;
    // The lap ends at the line where it began, so the end point carries the first line's name.
    end.Label = lines.isEmpty() ? QString() : lines.at(0).Name;
    // The signs follow Value(): the car's own speed against the zero lap, otherwise base speed
    // minus compare speed.
    if (rules.Speed && rules.Zero)
        end.Y = LapSpeed(session, double(compare.LapTime));
    else if (rules.Speed)
        end.Y = LapSpeed(session, double(base.LapTime)) - LapSpeed(session, double(compare.LapTime));
    else
        end.Y = double(compare.LapTime - base.LapTime) / 1000.0 / rules.Divisor;
    series.Points.push_back(std::move(end));
}

// Adds a point at the end of each sector. A sector without a positive time in the compare lap, or
// in a base lap other than the zero lap, is skipped and leaves no point.
void SectionPoints(const ChartBuildInput& input, const DiffRules& rules, const TLapTimes& base,
                   const TLapTimes& compare, ChartSeries& series)
{
    const QList<TSectionData>& sections = input.Model.TrackModel.Sections;
    const QList<TSectionTimes>& b = base.Sections;
    const QList<TSectionTimes>& c = compare.Sections;
    const qsizetype count = std::min(sections.size(), b.size());
    for (qsizetype i = 0; i < count; ++i) {
        const TSectionData& section = sections.at(i);
        // Only the sectors; speed traps and the other sections are left out.
        if (!section.Name.startsWith(QLatin1Char('S'), Qt::CaseInsensitive))
            continue;
        if (i >= c.size() || c.at(i).SectionTime <= 0 || (!rules.Zero && b.at(i).SectionTime <= 0))
            continue;
        const double x = section.EndDistance / MetresPerMile * rules.Unit;
        // The section's own length goes in, so the speed is that of the section alone. Length is
        // scaled as miles already, whereas EndDistance above is first converted from metres.
        if (const std::optional<double> y =
                rules.Value(b.at(i).SectionTime, c.at(i).SectionTime, section.Length * rules.Unit))
            series.Points.push_back({x, *y, section.Alias, -1});
    }
}

void CompareCarSeries(CompareKind kind, const ChartBuildInput& input, const TCompetitorInfo& car,
                      std::vector<ChartSeries>& out)
{
    const BaseLap base = ChooseBaseLap(input);
    // Tested before a series is added, so a title reporting a missing or invalid choice has no
    // series beneath it.
    if (!base.Valid() || !CompareText(input))
        return;
    ChartSeries& series = AddCarLineSeries(input, car, out);
    series.Title = CarSeriesTitle(input, car);
    const TLapTimes empty;
    // `compare` may refer to `empty`, which therefore has to live as long as the points are being
    // built. Its crossing and section lists are empty, so a car without the lap asked for gets no
    // line or sector points.
    const TLapTimes& compare = CompareLap(input, car, empty);
    const TSessionInfo& session = input.Model.CurrentSession;
    DiffRules rules;
    rules.Speed = input.Menu.On(QStringLiteral("mnuGraphAsSpeed"));
    rules.Zero = base.Zero;
    // Applied to positions and lengths alike, which keeps the axis and the speeds in one unit: a
    // 2.5 mile track ends near 4.02 in a metric session.
    rules.Unit = session.Metric ? KilometresPerMile : 1.0;
    rules.Divisor = SessionTimeDivisor(session);
    rules.CompareLapTime = compare.LapTime;
    if (kind == CompareKind::Accumulative)
        AccumulativePoints(input, rules, base.Lap, compare, series);
    else
        SectionPoints(input, rules, base.Lap, compare, series);
    FinishLapSeries(series, false, false);
}

// One builder serves both charts. The functions capture `kind` by value because they are called
// after this function has returned.
ChartBuilder CompareBuilder(CompareKind kind)
{
    ChartBuilder builder;
    // "Current Lap" follows the crossings of the lap in progress.
    builder.CarKinds = CarChangeLaps | CarChangeSections | CarChangeCrossings;
    // An optimal base lap changes with a best section.
    builder.SharedReference = true;
    builder.SharedKinds = CarChangeLaps | CarChangeSections;
    builder.SessionKinds = ModelChartRebuildKinds;
    builder.frame = [kind](const ChartBuildInput& input, ChartPlan& plan) { CompareFrame(kind, input, plan); };
    builder.carSeries = [kind](const ChartBuildInput& input, const TCompetitorInfo& car, int,
                               std::vector<ChartSeries>& out) { CompareCarSeries(kind, input, car, out); };
    return builder;
}

} // namespace lap_compare_charts

ChartBuilder LapDiffChartBuilder()
{
    return lap_compare_charts::CompareBuilder(lap_compare_charts::CompareKind::Accumulative);
}

ChartBuilder LapSectionChartBuilder()
{
    return lap_compare_charts::CompareBuilder(lap_compare_charts::CompareKind::Section);
}

void RegisterLapCompareCharts(ChartBuilderRegistry& registry)
{
    // The chart type LapDiff gets the timing line chart, and LapAnalysis the section chart.
    registry.Register(ChartType::LapDiff, LapDiffChartBuilder());
    registry.Register(ChartType::LapAnalysis, LapSectionChartBuilder());
}
