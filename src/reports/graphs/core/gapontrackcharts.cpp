/*
 * Builds the charts that plot the listed cars' gaps in seconds, either as recorded with their laps
 * and crossings or worked out from the leader's elapsed time. The work is split over the callbacks
 * of a ChartBuilder: frame sets titles and axes, carSeries adds a car's line, and finish may
 * narrow the lap axis. Place puts the points of both kinds of series on the chosen horizontal
 * axis. The leader charts also share a table of leaders, which frame renews for the car series to
 * read. Outside a race no series is added.
 */
#include "reports/graphs/core/gapontrackcharts.h"

#include "model/racemodel.h"
#include "reports/graphs/core/lappoints.h"
#include "reports/graphs/core/seriesstyle.h"

#include <algorithm>
#include <memory>
#include <vector>

// Named, so that its helpers meet no other builder's in a unity batch.
namespace gap_on_track_charts {

enum class GapKind : uint8_t { OnTrack, Leader, ClassLeader };

bool IsRace(const ChartBuildInput& input)
{
    return input.Model.CurrentSession.RunType == QLatin1String("R");
}

bool EachLine(const ChartBuildInput& input)
{
    return input.Menu.On(QStringLiteral("mnuGapAtEachLine"));
}

QString ChartName(GapKind kind)
{
    switch (kind) {
    case GapKind::OnTrack:
        return QStringLiteral("Gap On Track Analysis");
    case GapKind::Leader:
        return QStringLiteral("Gap To Leader Analysis");
    case GapKind::ClassLeader:
        return QStringLiteral("Gap To Class Leader Analysis");
    }
    return {};
}

void Frame(GapKind kind, const ChartBuildInput& input, ChartPlan& plan)
{
    // Outside a race only the title changes.
    if (!IsRace(input)) {
        plan.Title = ChartName(kind) + QStringLiteral(" - Not available for non-Race sessions");
        return;
    }
    const LapPointRules rules(input);
    plan = ChartPlan{};
    plan.Title = ChartName(kind);
    // The axis has to be taken from the window state before its title is set, since this
    // assignment replaces the whole axis and would wipe an earlier title.
    plan.Left = LeftAxisOf(input.State);
    plan.Left.Title = kind == GapKind::OnTrack ? QStringLiteral("Gap On Track (s)") : QStringLiteral("Gap To Leader (s)");
    plan.Bottom.Title = rules.X == ChartXMode::TimeOfDay ? QStringLiteral("Time Of Day")
                        : rules.X == ChartXMode::Elapsed ? QStringLiteral("Elapsed Time")
                                                         : QStringLiteral("Lap");
    plan.Bottom.Time = rules.X != ChartXMode::Lap;
    plan.Bottom.LabelAngle = plan.Bottom.Time || EachLine(input) ? 45 : 0;
    plan.Bottom.PointLabels = true;
}

// A point at a time of day or elapsed time (time units) in the time modes, labelled with its clock
// time; in the lap mode at `lap` with `label`.
void Place(const LapPointRules& rules, ChartPoint& point, double lap, const QString& label, int64_t timeOfDay,
           int64_t elapsed)
{
    if (rules.X == ChartXMode::Lap) {
        point.X = lap;
        point.Label = label;
        return;
    }
    // Any mode other than Lap and TimeOfDay ends up as elapsed time, so a new mode needs its own
    // case here.
    const int64_t time = rules.X == ChartXMode::TimeOfDay ? timeOfDay : elapsed;
    point.X = rules.Day(time);
    point.Label = LapPointRules::TimeLabel(rules.Seconds(time), false);
}

// Adds one point per lap, or one per timing line, starting at lap 1. The two ways treat a gap of
// zero differently: a crossing needs a positive gap to be drawn, whereas a lap end needs only a
// positive lap time and keeps its zero.
void GapOnTrackCarSeries(const ChartBuildInput& input, const TCompetitorInfo& car, int, std::vector<ChartSeries>& out)
{
    if (!IsRace(input))
        return;
    const LapPointRules rules(input);
    ChartSeries& series = AddCarLineSeries(input, car, out);
    series.Title = CarSeriesTitle(input, car);
    const QList<TTimeLine>& lines = input.Model.TrackModel.TimeLines;
    const qsizetype n = lines.size();
    // With three timing lines or fewer the chart falls back to lap ends even when the menu item is
    // on. The limit also keeps n - 1 below from being zero.
    const bool eachLine = EachLine(input) && n > 3;
    const qsizetype last = LastChartLap(car);
    for (qsizetype l = 1; l <= last; ++l) {
        const TLapTimes& lap = car.LapTimes.at(l);
        const int32_t colour = rules.Colour(lap.TrackStatus, lap.Status);
        if (eachLine) {
            // One point per crossing with a gap, spread over the leader's lap.
            const qsizetype held = std::min(n, lap.Crossings.size());
            for (qsizetype i = 0; i < held; ++i) {
                const TCrossingInfo& crossing = lap.Crossings.at(i);
                if (crossing.GapOnTrack <= 0)
                    continue;
                ChartPoint point;
                point.Colour = colour;
                point.Y = rules.Seconds(crossing.GapOnTrack);
                const QString label = rules.X == ChartXMode::Lap
                                          ? LapLabel(lap.LeaderLap) + QLatin1Char('-') + lines.at(i).Name
                                          : QString();
                // With five timing lines, crossing 2 of leader lap 12 lands at 12 + 2 / 4 = 12.5.
                // Crossing 4 lands at 13, the same position as crossing 0 of leader lap 13.
                Place(rules, point, lap.LeaderLap + double(i) / double(n - 1), label, crossing.TimeOfDay,
                      crossing.ElapsedTime);
                series.Points.push_back(std::move(point));
            }
        } else if (lap.LapTime > 0) {
            ChartPoint point;
            point.Colour = colour;
            point.Y = rules.Seconds(lap.GapOnTrack);
            Place(rules, point, lap.LeaderLap, LapLabel(lap.LeaderLap), lap.TimeOfDay, lap.ElapsedTime);
            series.Points.push_back(std::move(point));
        }
    }
    FinishLapSeries(series, false, false);
}

// The leader of lap u of each lap's crossing order, or the first car in it of the team car's
// class; -1 when the lap has none. Found once per lap for one refresh of one window.
struct LeaderTable
{
    // Serves only as an identity for LeaderCache::For to compare; the menu is not read through it.
    const ChartMenu* owner = nullptr; // the window whose refresh made it
    std::vector<int> leaders;         // competitor index by lap number

    LeaderTable(const ChartBuildInput& input, bool classLeader) : owner(&input.Menu)
    {
        const RaceModel& model = input.Model;
        const QList<QList<TLapInfo>>& orders = model.LapChartOrders;
        // Laps skipped below keep their -1, so the index in this list remains the lap number.
        leaders.assign(size_t(orders.size()), -1);
        const int32_t teamClass = model.ReferenceCompetitor.ClassIndex;
        for (qsizetype u = 0; u < orders.size(); ++u) {
            const QList<TLapInfo>& order = orders.at(u);
            if (order.size() < 2 || order.at(1).Number.isEmpty())
                continue;
            if (!classLeader) {
                leaders[size_t(u)] = FindViewedCar(model, order.at(1).Number);
                continue;
            }
            // Cars that the view does not find are passed over, and an empty number ends the
            // order. If cars of classes 2, 1 and 1 crossed in that order and the team class is 1,
            // the second car is taken.
            for (qsizetype i = 1; i < order.size() && !order.at(i).Number.isEmpty(); ++i) {
                const int index = FindViewedCar(model, order.at(i).Number);
                const TCompetitorInfo* car = ViewedCarAt(model, index);
                if (car && car->ClassIndex == teamClass) {
                    leaders[size_t(u)] = index;
                    break;
                }
            }
        }
    }

    // Answers null for a lap outside the table. A stored -1 is passed on to ViewedCarAt, which has
    // to answer null for it, so callers must test the result.
    const TCompetitorInfo* Leader(const RaceModel& model, qsizetype u) const
    {
        return u >= 0 && u < qsizetype(leaders.size()) ? ViewedCarAt(model, leaders[size_t(u)]) : nullptr;
    }
};

// The table of this refresh: made by the frame, made again for a window that did not make it.
struct LeaderCache
{
    // Has to be set before the first call of For and then left alone: For compares only the owner
    // and would keep a table made for the other kind of leader.
    bool classLeader = false;
    std::shared_ptr<const LeaderTable> table;
    const LeaderTable& For(const ChartBuildInput& input)
    {
        // The owner test notices another window, but not new laps in the same one; for those the
        // frame drops the table.
        if (!table || table->owner != &input.Menu)
            table = std::make_shared<const LeaderTable>(input, classLeader);
        return *table;
    }
};

// The gap is taken at the leader's lap, not at the car's own lap number. A car ending its lap 48
// at 4810 s, while the leader ended lap 50 at 4800 s, gets 10 s at position 50.
void GapToLeaderCarSeries(const LeaderTable& leaders, bool classLeader, const ChartBuildInput& input,
                          const TCompetitorInfo& car, std::vector<ChartSeries>& out)
{
    const RaceModel& model = input.Model;
    const LapPointRules rules(input);
    ChartSeries& series = AddCarLineSeries(input, car, out);
    series.Title = CarSeriesTitle(input, car);
    const qsizetype last = LastChartLap(car);
    for (qsizetype l = 1; l <= last; ++l) {
        const TLapTimes& lap = car.LapTimes.at(l);
        const qsizetype u = classLeader ? lap.ClassLeaderLap : lap.LeaderLap;
        const TCompetitorInfo* leader = leaders.Leader(model, u);
        // A leader with no record of lap u gives no point, as its lap list would otherwise be read
        // past its end. Leader has already turned a negative u into null.
        if (!leader || u >= leader->LapTimes.size() || lap.LapTime <= 0)
            continue;
        ChartPoint point;
        point.Colour = rules.Colour(lap.TrackStatus, lap.Status);
        point.Y = rules.Seconds(lap.ElapsedTime - leader->LapTimes.at(u).ElapsedTime);
        Place(rules, point, double(u), LapLabel(u), lap.TimeOfDay, lap.ElapsedTime);
        series.Points.push_back(std::move(point));
    }
    FinishLapSeries(series, false, false);
}

// "Max Laps" fixes the lap axis to the last MaxLapsToGraph laps up to `last`. The time axes, whose
// values are fractions of a day, keep scaling automatically: a range of lap numbers would leave
// every point outside the chart.
void MaxLapsAxis(const ChartBuildInput& input, qsizetype last, ChartPlan& plan)
{
    if (!input.Menu.On(QStringLiteral("mnuMaxLaps")) || LapPointRules(input).X != ChartXMode::Lap)
        return;
    plan.Bottom.Automatic = false;
    plan.Bottom.AutoMin = plan.Bottom.AutoMax = false;
    plan.Bottom.Max = double(last);
    // With last at 200 and MaxLapsToGraph at 50 the axis runs from 150 to 200. With last at 30 the
    // lower end stops at 0 instead of -20.
    plan.Bottom.Min = double(std::max<qsizetype>(0, last - input.State.MaxLapsToGraph));
}

// The highest lap the listed cars' walks reach.
qsizetype HighestWalkedLap(const ChartBuildInput& input)
{
    qsizetype highest = 0;
    for (const QString& number : input.State.CarList)
        if (const TCompetitorInfo* car = ViewedCarAt(input.Model, FindViewedCar(input.Model, number)))
            highest = std::max(highest, LastChartLap(*car));
    return highest;
}

} // namespace gap_on_track_charts

ChartBuilder GapOnTrackChartBuilder()
{
    using namespace gap_on_track_charts;
    ChartBuilder builder;
    // "Gap At Each Line" draws the crossings' gaps.
    builder.CarKinds = CarChangeLaps | CarChangeCrossings;
    builder.SessionKinds = ModelChartRebuildKinds;
    builder.frame = [](const ChartBuildInput& input, ChartPlan& plan) { Frame(GapKind::OnTrack, input, plan); };
    builder.carSeries = GapOnTrackCarSeries;
    builder.finish = [](const ChartBuildInput& input, ChartPlan& plan) {
        if (IsRace(input))
            MaxLapsAxis(input, HighestWalkedLap(input), plan);
    };
    return builder;
}

ChartBuilder GapToLeaderChartBuilder(bool classLeader)
{
    using namespace gap_on_track_charts;
    // The callbacks capture this pointer by value, so frame and carSeries work on one cache, even
    // in copies of the builder. Each call makes a new cache, which keeps the tables of the two
    // leader charts apart.
    auto cache = std::make_shared<LeaderCache>();
    cache->classLeader = classLeader;
    const GapKind kind = classLeader ? GapKind::ClassLeader : GapKind::Leader;
    ChartBuilder builder;
    builder.CarKinds = CarChangeLaps;
    builder.SharedReference = true;
    builder.SharedKinds = CarChangeLaps;
    builder.SessionKinds = ModelChartRebuildKinds;
    builder.frame = [cache, kind](const ChartBuildInput& input, ChartPlan& plan) {
        Frame(kind, input, plan);
        // Without this reset For would keep the table of the same window and miss the laps
        // completed since it was made.
        cache->table.reset();
        if (IsRace(input))
            cache->For(input);
    };
    builder.carSeries = [cache](const ChartBuildInput& input, const TCompetitorInfo& car, int,
                                std::vector<ChartSeries>& out) {
        if (IsRace(input))
            GapToLeaderCarSeries(cache->For(input), cache->classLeader, input, car, out);
    };
    builder.finish = [](const ChartBuildInput& input, ChartPlan& plan) {
        // The axis ends at the viewed session's current lap, as the points lie at leader laps,
        // which run ahead of a lapped car's own count.
        if (IsRace(input))
            MaxLapsAxis(input, input.Model.ViewSession.CurrentLap, plan);
    };
    return builder;
}

void RegisterGapOnTrackCharts(ChartBuilderRegistry& registry)
{
    registry.Register(ChartType::GapOnTrack, GapOnTrackChartBuilder());
    registry.Register(ChartType::GapToLeader, GapToLeaderChartBuilder(false));
    registry.Register(ChartType::GapToClassLeader, GapToLeaderChartBuilder(true));
}
