#include "reports/graphs/core/laptimecharts.h"

#include "model/lapspeed.h"
#include "model/racemodel.h"
#include "model/tracklookups.h"
#include "reports/graphs/core/driverlog.h"
#include "reports/graphs/core/lappoints.h"
#include "reports/graphs/core/seriesstyle.h"
#include "sessiondb/sessiondatabase.h"

#include <algorithm>
#include <cmath>

namespace {

// The averages' bound on a lap time, in time units: laps without a time are listed with it.
constexpr int64_t kNoLapTime = 3599999;

bool On(const ChartBuildInput& input, const char* item)
{
    return input.Menu.On(QLatin1String(item));
}

// A driver's series title: the number, "-" and the driver, then "-" and the make under "Make".
QString DriverTitle(const ChartBuildInput& input, const TCompetitorInfo& car, const QString& driver)
{
    QString title = car.Number + QLatin1Char('-') + driver;
    if (On(input, "mnuChartMake"))
        title += QLatin1Char('-') + car.Engine;
    return title;
}

// A lap of the race model or a row of a log, as the point rules read it (the texts are not copied).
struct Sample
{
    int64_t Lap = 0;
    int64_t Time = 0; // the lap time or section time, time units
    std::optional<int64_t> ElapsedTime;
    std::optional<int64_t> TimeOfDay;
    const QString* TrackStatus = nullptr;
    const QString* LapStatus = nullptr;
    int64_t GapOnTrack = 0;
};

Sample LapSample(const TLapTimes& lap, int64_t number, int64_t time)
{
    return {number, time, lap.ElapsedTime, lap.TimeOfDay, &lap.TrackStatus, &lap.Status, lap.GapOnTrack};
}

Sample RowSample(const DriverLogRow& row)
{
    return {row.Lap, row.Time, row.ElapsedTime, row.TimeOfDay, &row.TrackStatus, &row.LapStatus, row.GapOnTrack};
}

// The x of a sample and its label (PlaceLapPoint).
void PlaceSample(const LapPointRules& rules, const Sample& sample, bool fullLabel, ChartPoint& point)
{
    PlaceLapPoint(rules, sample.Lap, sample.TimeOfDay, sample.ElapsedTime, fullLabel, point);
}

// The point rules of the lap-time and section charts: colour, tow test, value, range test, x.
void AddSample(const LapPointRules& rules, ChartSeries& series, const Sample& sample, double lengthMiles,
               bool rangeTest, bool fullLabel)
{
    if (rules.Towed(sample.GapOnTrack))
        return;
    ChartPoint point;
    point.Colour = rules.Colour(*sample.TrackStatus, *sample.LapStatus);
    point.Y = rules.Value(sample.Time, lengthMiles);
    if (rangeTest && !rules.InRange(point.Y))
        return;
    PlaceSample(rules, sample, fullLabel, point);
    series.Points.push_back(std::move(point));
}

// Calls `run(first, end)` for each driver's rows in turn. With `limit` above 0 the car's rows end
// where one driver's count reaches it.
template <class Run> void ForEachDriver(const std::vector<DriverLogRow>& rows, int limit, Run run)
{
    size_t start = 0;
    size_t i = 0;
    for (; i < rows.size(); ++i) {
        if (limit > 0 && i - start >= size_t(limit))
            break;
        if (i > start && rows[i].Driver != rows[start].Driver) {
            run(start, i);
            start = i;
        }
    }
    if (i > start)
        run(start, i);
}

SessionDatabase* DatabaseOf(const ChartBuildInput& input)
{
    return input.Model.Database;
}

// The bottom axis by the x mode, as the lap-time and section charts set it.
void TimeBottomAxis(const LapPointRules& rules, ChartAxisPlan& bottom, const char* timeOfDay, const char* elapsed)
{
    bottom.Title = QLatin1String(rules.X == ChartXMode::TimeOfDay ? timeOfDay
                                 : rules.X == ChartXMode::Elapsed ? elapsed
                                                                  : "Lap");
    const bool time = rules.X != ChartXMode::Lap && !rules.Sorted;
    bottom.Time = time;
    bottom.LabelAngle = time ? 45 : 0;
    bottom.PointLabels = !rules.Sorted;
}

// The bottom axis of a sorted chart: 0 to MaxLapsToGraph under "Max Laps", else automatic.
void SortedBottomAxis(const ChartBuildInput& input, ChartAxisPlan& bottom)
{
    if (On(input, "mnuMaxLaps")) {
        bottom.Automatic = false;
        bottom.Min = 0;
        bottom.Max = input.State.MaxLapsToGraph;
    }
}

// --- Laptime Analysis ----------------------------------------------------------------------------

void LapTimeFrame(const ChartBuildInput& input, ChartPlan& plan)
{
    const LapPointRules rules(input);
    plan = ChartPlan{};
    plan.Left = LeftAxisOf(input.State);
    SetSpeedOrTimeTitles(plan, rules, QStringLiteral("Lap Speed"), QStringLiteral("Lap Speed"),
                         QStringLiteral("Lap Times (s)"), QStringLiteral("Lap Time (s)"));
    TimeBottomAxis(rules, plan.Bottom, "Time Of Day", "Elapsed Time");
    if (rules.Sorted) {
        plan.SubTitle = QStringLiteral(" (Sorted)");
        SortedBottomAxis(input, plan.Bottom);
        return;
    }
    // A time range bounds the time axes.
    const GraphWindowState& state = input.State;
    if ((state.TimeRangeStart <= 0 && state.TimeRangeEnd <= 0) || rules.X == ChartXMode::Lap)
        return;
    const double start = rules.X == ChartXMode::Elapsed ? rules.Seconds(input.Model.CurrentSession.StartTimeOfDay) : 0;
    plan.Bottom.Automatic = false;
    plan.Bottom.AutoMin = state.TimeRangeStart <= 0;
    plan.Bottom.AutoMax = state.TimeRangeEnd <= 0;
    plan.Bottom.Min = std::abs(state.TimeRangeStart - start) / 86400.0;
    plan.Bottom.Max = std::abs(state.TimeRangeEnd - start) / 86400.0;
}

void LapTimeCarSeries(const ChartBuildInput& input, const TCompetitorInfo& car, int, std::vector<ChartSeries>& out)
{
    const LapPointRules rules(input);
    const bool full = rules.FullLabels();
    const int32_t limit = input.State.MaxLapsToGraph;
    if (On(input, "mnuByDriver")) {
        SessionDatabase* db = DatabaseOf(input);
        if (!db)
            return;
        const std::vector<DriverLogRow> rows = ReadDriverLaps(*db, car.Number, DriverLapOrder::LatestFirst);
        ForEachDriver(rows, limit, [&](size_t first, size_t end) {
            ChartSeries& series = AddCarLineSeries(input, car, out);
            series.Title = DriverTitle(input, car, rows[first].Driver);
            series.Points.reserve(end - first);
            for (size_t i = first; i < end; ++i)
                AddSample(rules, series, RowSample(rows[i]), rules.TrackLength, true, full);
            FinishLapSeries(series, rules.Sorted, rules.SpeedChosen);
        });
        return;
    }
    ChartSeries& series = AddCarLineSeries(input, car, out);
    series.Title = CarSeriesTitle(input, car);
    // Latest lap first; every timed lap counts towards the limit, whether it is drawn or not.
    const qsizetype walked = limit > 0 ? std::min<qsizetype>(limit, LastChartLap(car)) : LastChartLap(car);
    series.Points.reserve(size_t(std::max<qsizetype>(0, walked)));
    int32_t counted = 0;
    for (qsizetype l = LastChartLap(car); l >= 1; --l) {
        if (limit != 0 && counted >= limit)
            break;
        const TLapTimes& lap = car.LapTimes.at(l);
        if (lap.LapTime <= 0)
            continue;
        ++counted;
        AddSample(rules, series, LapSample(lap, l, lap.LapTime), rules.TrackLength, true, full);
    }
    FinishLapSeries(series, rules.Sorted, rules.SpeedChosen);
}

// --- Laptime Analysis vs LSP ---------------------------------------------------------------------

void LapTimeVsLspFrame(const ChartBuildInput& input, ChartPlan& plan)
{
    const LapPointRules rules(input);
    plan = ChartPlan{};
    plan.Left = LeftAxisOf(input.State);
    SetSpeedOrTimeTitles(plan, rules, QStringLiteral("Lap Speed"), QStringLiteral("Lap Speed"),
                         QStringLiteral("Lap Times (s)"), QStringLiteral("Lap Time (s)"));
    plan.SubTitle = QStringLiteral(" (vs LSP)");
    plan.Bottom.Title = QStringLiteral("Laps Since Pit");
}

void LapTimeVsLspCarSeries(const ChartBuildInput& input, const TCompetitorInfo& car, int, std::vector<ChartSeries>& out)
{
    const LapPointRules rules(input);
    ChartSeries& series = AddCarPointSeries(input, car, out);
    series.Title = CarSeriesTitle(input, car);
    // A pit lap stands at its distance from the previous pit lap; the lap after it at x 1.
    qsizetype pit = 0;
    const qsizetype last = LastChartLap(car);
    for (qsizetype l = 1; l <= last; ++l) {
        const TLapTimes& lap = car.LapTimes.at(l);
        if (lap.LapTime <= 0)
            continue;
        if (!rules.Towed(lap.GapOnTrack)) {
            const double value = rules.Value(lap.LapTime, rules.TrackLength);
            if (rules.InRange(value))
                series.Points.push_back(
                    {double(l - pit), value, LapLabel(l), rules.Colour(lap.TrackStatus, lap.Status)});
        }
        if (lap.Status == QLatin1String("P"))
            pit = l;
    }
    FinishLapSeries(series, false, false);
}

// --- Section Analysis ----------------------------------------------------------------------------

void SectionFrame(const ChartBuildInput& input, ChartPlan& plan)
{
    const LapPointRules rules(input);
    plan = ChartPlan{};
    plan.Left = LeftAxisOf(input.State);
    const QString alias = input.Menu.CheckedSection();
    if (alias.isEmpty()) {
        plan.Title = QStringLiteral("Section Analysis - please select section");
        return;
    }
    SetSpeedOrTimeTitles(plan, rules, alias + QStringLiteral(" Section Speed"), QStringLiteral("Section Average Speed"),
                         alias + QStringLiteral(" Section Times (s)"), QStringLiteral("Section Time (s)"));
    TimeBottomAxis(rules, plan.Bottom, "TOD", "ElapsedTime");
    if (rules.Sorted) {
        plan.SubTitle = QStringLiteral(" (Sorted)");
        SortedBottomAxis(input, plan.Bottom);
    }
}

void SectionCarSeries(const ChartBuildInput& input, const TCompetitorInfo& car, int, std::vector<ChartSeries>& out)
{
    const QString alias = input.Menu.CheckedSection();
    if (alias.isEmpty())
        return;
    const LapPointRules rules(input);
    const int index = FindSectionByAlias(input.Model, alias);
    const QList<TSectionData>& sections = input.Model.TrackModel.Sections;
    const double length = index >= 0 && index < sections.size() ? sections.at(index).Length : 0;
    if (On(input, "mnuByDriver")) {
        SessionDatabase* db = DatabaseOf(input);
        if (!db)
            return;
        // The log names a section by its name; a section whose alias differs finds no rows.
        const std::vector<DriverLogRow> rows = ReadDriverSections(*db, car.Number, alias);
        ForEachDriver(rows, 0, [&](size_t first, size_t end) {
            ChartSeries& series = AddCarLineSeries(input, car, out);
            series.Title = DriverTitle(input, car, rows[first].Driver);
            series.Points.reserve(end - first);
            for (size_t i = first; i < end; ++i)
                AddSample(rules, series, RowSample(rows[i]), length, true, rules.FullLabels());
            FinishLapSeries(series, rules.Sorted, rules.SpeedChosen);
        });
        return;
    }
    ChartSeries& series = AddCarLineSeries(input, car, out);
    series.Title = CarSeriesTitle(input, car);
    const qsizetype last = index < 0 ? 0 : LastChartLap(car);
    series.Points.reserve(size_t(std::max<qsizetype>(0, last)));
    for (qsizetype l = 1; l <= last; ++l) {
        const TLapTimes& lap = car.LapTimes.at(l);
        if (lap.LapTime <= 0 || lap.Sections.size() <= index)
            continue;
        const int32_t time = lap.Sections.at(index).SectionTime;
        if (time <= 0)
            continue;
        // The lap's own end times place the point; every section time is shown, in range or not.
        AddSample(rules, series, LapSample(lap, l, time), length, false, true);
    }
    FinishLapSeries(series, rules.Sorted, rules.SpeedChosen);
}

// --- Average Laptimes ----------------------------------------------------------------------------

void AverageFrame(const ChartBuildInput& input, ChartPlan& plan)
{
    const LapPointRules rules(input);
    const bool byDriver = On(input, "mnuByDriver");
    const QString bottomTitle = plan.Bottom.Title;
    plan = ChartPlan{};
    plan.Left = LeftAxisOf(input.State);
    SetSpeedOrTimeTitles(plan, rules, QStringLiteral("Average Lap Speed"), QStringLiteral("Average Lap Speed"),
                         QStringLiteral("Average Lap Times (s)"), QStringLiteral("Average Lap Time (s)"));
    if (rules.Sorted)
        plan.SubTitle = QStringLiteral(" (Sorted)");
    // Per driver the bottom axis keeps its title; its x are times in the time modes.
    if (byDriver) {
        plan.Bottom.Title = bottomTitle;
        plan.Bottom.Time = !rules.Sorted && rules.X != ChartXMode::Lap;
        plan.Bottom.LabelAngle = plan.Bottom.Time ? 45 : 0;
    } else {
        plan.Bottom.Title = rules.Sorted ? QStringLiteral("Laps Averaged") : QStringLiteral("Lap");
    }
    if (!byDriver || rules.Sorted)
        SortedBottomAxis(input, plan.Bottom);
}

// A running average of `count` laps summing to `sum` seconds as a time or a speed.
double AverageValue(const LapPointRules& rules, int64_t count, double sum)
{
    if (!rules.Speed)
        return sum / double(count);
    const double length = rules.Metric ? rules.TrackLength * KilometresPerMile : rules.TrackLength;
    return length * double(count) / sum * 3600.0;
}

void AverageCarSeries(const ChartBuildInput& input, const TCompetitorInfo& car, int, std::vector<ChartSeries>& out)
{
    const LapPointRules rules(input);
    if (On(input, "mnuByDriver")) {
        SessionDatabase* db = DatabaseOf(input);
        if (!db)
            return;
        const std::vector<DriverLogRow> rows =
            ReadDriverLaps(*db, car.Number, rules.Sorted ? DriverLapOrder::ByLapTime : DriverLapOrder::ByLap);
        ForEachDriver(rows, 0, [&](size_t first, size_t end) {
            ChartSeries& series = AddCarLineSeries(input, car, out);
            series.Title = DriverTitle(input, car, rows[first].Driver);
            int64_t count = 0;
            int64_t sum = 0; // time units
            for (size_t i = first; i < end; ++i) {
                const DriverLogRow& row = rows[i];
                if (row.Time <= 0 || rules.Towed(row.GapOnTrack))
                    continue;
                ++count;
                sum += row.Time;
                ChartPoint point;
                point.Colour = rules.Colour(row.TrackStatus, row.LapStatus);
                point.Y = AverageValue(rules, count, rules.Seconds(sum));
                // A value out of range is not drawn but stays in the average.
                if (!rules.InRange(point.Y))
                    continue;
                Sample placed = RowSample(row);
                placed.Lap = count;
                PlaceSample(rules, placed, rules.FullLabels(), point);
                series.Points.push_back(std::move(point));
            }
            FinishLapSeries(series, rules.Sorted, rules.SpeedChosen);
        });
        return;
    }
    ChartSeries& series = AddCarLineSeries(input, car, out);
    series.Title = CarSeriesTitle(input, car);
    const auto used = [&](const TLapTimes& lap) {
        return lap.LapTime > 0 && lap.LapTime < kNoLapTime && !rules.Towed(lap.GapOnTrack);
    };
    int64_t count = 0;
    double sum = 0; // seconds
    const auto add = [&](const TLapTimes& lap, qsizetype x) {
        ++count;
        sum += rules.Seconds(lap.LapTime);
        const double value = AverageValue(rules, count, sum);
        if (rules.InRange(value))
            series.Points.push_back({double(x), value, LapLabel(x), -1});
    };
    if (rules.Sorted) {
        // The k-th point is the mean of the car's k fastest laps.
        const qsizetype last = std::min<qsizetype>(car.Laps, car.LapsByTime.size() - 1);
        for (qsizetype i = 0; i <= last; ++i) {
            const int32_t l = car.LapsByTime.at(i);
            if (l < 0 || l >= car.LapTimes.size() || !used(car.LapTimes.at(l)))
                continue;
            add(car.LapTimes.at(l), qsizetype(count + 1));
        }
        return;
    }
    // A stint average: a pit lap ends the average it belongs to, its out-lap stands alone and the
    // next lap starts again.
    const qsizetype last = LastChartLap(car);
    series.Points.reserve(size_t(std::max<qsizetype>(0, last)));
    // Whether the lap before and the one before that were pit laps.
    bool pitBefore = !car.LapTimes.isEmpty() && car.LapTimes.at(0).Status == QLatin1String("P");
    bool pitTwoBefore = false;
    for (qsizetype l = 1; l <= last; ++l) {
        const TLapTimes& lap = car.LapTimes.at(l);
        if (used(lap)) {
            if (l > 1 && (pitBefore || pitTwoBefore)) {
                count = 0;
                sum = 0;
            }
            add(lap, l);
        }
        pitTwoBefore = pitBefore;
        pitBefore = lap.Status == QLatin1String("P");
    }
}

ChartBuilder Builder(void (*frame)(const ChartBuildInput&, ChartPlan&),
                     void (*carSeries)(const ChartBuildInput&, const TCompetitorInfo&, int, std::vector<ChartSeries>&),
                     CarChanges carKinds)
{
    ChartBuilder builder;
    builder.CarKinds = carKinds;
    builder.SessionKinds = ModelChartRebuildKinds;
    builder.frame = frame;
    builder.carSeries = carSeries;
    return builder;
}

} // namespace

ChartBuilder LapTimeChartBuilder()
{
    return Builder(LapTimeFrame, LapTimeCarSeries, CarChangeLaps);
}

ChartBuilder LapTimeVsLspChartBuilder()
{
    return Builder(LapTimeVsLspFrame, LapTimeVsLspCarSeries, CarChangeLaps);
}

ChartBuilder SectionChartBuilder()
{
    return Builder(SectionFrame, SectionCarSeries, CarChangeLaps | CarChangeSections);
}

ChartBuilder AverageLapChartBuilder()
{
    return Builder(AverageFrame, AverageCarSeries, CarChangeLaps);
}

void RegisterLapTimeCharts(ChartBuilderRegistry& registry)
{
    registry.Register(ChartType::LapTimeAnalysis, LapTimeChartBuilder());
    registry.Register(ChartType::LapTimeVsLsp, LapTimeVsLspChartBuilder());
    registry.Register(ChartType::SectionAnalysis, SectionChartBuilder());
    registry.Register(ChartType::AverageLaptimes, AverageLapChartBuilder());
}
