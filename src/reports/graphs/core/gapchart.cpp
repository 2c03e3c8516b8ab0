/*
 * Builds the gap chart, in which each listed car becomes a line of its elapsed time less a
 * reference time, lap by lap, in seconds. The frame step works out one GapRun, holding the
 * reference, the axis mode and the caution offsets, and the car series, virtual lines and bottom
 * range of the same refresh follow it. Recorded laps come first in a line and reckoned laps after
 * them. The virtual lines read the finished car series for their colours and their number, so they
 * have to be made last. Times stay in integer time units until a point is placed.
 */
#include "reports/graphs/core/gapchart.h"

#include "model/competitorregistry.h"
#include "model/racemodel.h"
#include "model/timeunits.h"
#include "reports/graphs/core/chartexport.h"
#include "reports/graphs/core/lappoints.h"
#include "reports/graphs/core/seriesstyle.h"
#include "shared/colours.h"
#include "shared/numberformat.h"
#include "shared/timetext.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>

namespace {

// What a car's elapsed time is measured against. LapLeader can change car from lap to lap,
// CurrentLeader and SpecificCar keep one car for the whole line, and AverageLap uses a computed
// time instead of a car's recorded one.
enum class GapReference : uint8_t { LapLeader, CurrentLeader, SpecificCar, AverageLap };

bool MenuOn(const ChartBuildInput& input, const char* item)
{
    return input.Menu.On(QLatin1String(item));
}

// What one run of the chart shares between its series.
struct GapRun
{
    // Compared by address and not read through, so it tells windows apart but does not notice a
    // changed option in the same window.
    const ChartMenu* owner = nullptr; // the window whose refresh made it
    GapReference reference = GapReference::AverageLap;
    // Stays the reference throughout for the current leader and a specific car. For the lap leader
    // it is the value before the first lap is looked up, and for the average lap it is the
    // fallback on laps the offsets do not reach.
    int initial = -1; // the reference car at the start (competitor index)
    bool teamClass = false;
    QString teamClassName;
    int teamLeader = -1;
    // Filled only under "vs Average Lap"; for the other references the offsets stay empty.
    GapAverageLap average;
    LapPointRules rules;
    bool onTop = false;

    // Sets up the rules alone. StartRun fills in the rest, while ComputeGapAverageLap sets just
    // the two class fields, which are all that LapLeader needs.
    explicit GapRun(const ChartBuildInput& input) : rules(input) {}

    // The lap leader of lap n: the first car of the team's class in the lap's order under
    // "Exclude Other Classes", else its entry 1; -1 when there is none.
    int LapLeader(const RaceModel& model, qsizetype n) const
    {
        // Cars start at entry 1 of a lap's order, so an order needs at least two entries before it
        // has a leader.
        if (n < 0 || n >= model.LapChartOrders.size())
            return -1;
        const QList<TLapInfo>& order = model.LapChartOrders.at(n);
        if (teamClass) {
            for (qsizetype i = 1; i < order.size(); ++i) {
                // A number that is not among the viewed cars gives no car here and is passed over,
                // so the search goes on to the next car of the class.
                const TCompetitorInfo* car = ViewedCarAt(model, FindViewedCar(model, order.at(i).Number));
                if (car && car->ClassName == teamClassName)
                    return FindViewedCar(model, order.at(i).Number);
            }
            return -1;
        }
        if (order.size() < 2 || order.at(1).Number.isEmpty())
            return -1;
        return FindViewedCar(model, order.at(1).Number);
    }

    // "vs Lap Leader" at lap n: the lap's leader; without the class search a lap without an order
    // entry keeps the reference it had.
    int LapReference(const RaceModel& model, qsizetype n, int current) const
    {
        // Keeping the old reference applies only without the class search. With it, a lap on which
        // no car of the class is found gives -1, and the callers then leave that point out instead
        // of measuring against another class.
        if (!teamClass) {
            const QList<QList<TLapInfo>>& orders = model.LapChartOrders;
            if (n >= orders.size() || orders.at(n).size() < 2 || orders.at(n).at(1).Number.isEmpty())
                return current;
        }
        return LapLeader(model, n);
    }

    // The gap is positive when the value is later than the reference: 605 s against 600 s gives 5,
    // or -5 with the leader on top, which puts the cars behind below the zero line.
    double Gap(int64_t value, int64_t reference) const
    {
        const double gap = rules.Seconds(value - reference);
        return onTop ? -gap : gap;
    }

    // The x of a point and its label: the lap, or the time (time units) as a fraction of a day.
    void Place(ChartPoint& point, qsizetype lap, int64_t timeOfDay, int64_t elapsed) const
    {
        if (rules.X == ChartXMode::Lap) {
            point.X = double(lap);
            point.Label = LapLabel(lap);
            return;
        }
        // Position and label are taken from the same time, the position as a fraction of a day and
        // the label from seconds.
        const int64_t time = rules.X == ChartXMode::TimeOfDay ? timeOfDay : elapsed;
        point.X = rules.Day(time);
        point.Label = LapPointRules::TimeLabel(rules.Seconds(time), false);
    }
};

// The team car's class while "Exclude Other Classes" holds it: -1 without a team car (whose copy
// keeps a record's default class index), or a class index outside the class table.
int GapTeamClassIndex(const RaceModel& model)
{
    const TCompetitorInfo& team = model.ReferenceCompetitor;
    // The bounds test here is what lets the callers index ClassTable with the result without
    // testing it again.
    if (!model.ExcludeOtherClasses || team.Number.isEmpty() || team.ClassIndex < 0 ||
        team.ClassIndex >= model.ClassTable.size())
        return -1;
    return team.ClassIndex;
}

// The items are tested in this order and the first one checked wins. With none of them checked the
// answer is the average lap.
GapReference ChosenReference(const ChartBuildInput& input)
{
    if (MenuOn(input, "mnuvsLapLeader"))
        return GapReference::LapLeader;
    if (MenuOn(input, "mnuvsCurrentLeader"))
        return GapReference::CurrentLeader;
    if (MenuOn(input, "mnuvsSpecificCar"))
        return GapReference::SpecificCar;
    return GapReference::AverageLap;
}

// The reference at the start and the title; the average lap under "vs Average Lap".
void StartRun(const ChartBuildInput& input, GapRun& run, QString& title)
{
    // Fills the run in dependency order: the class first, then the starting reference that depends
    // on it, then the chosen reference, which may replace that start.
    const RaceModel& model = input.Model;
    const TArrayOfScoreboard& order = model.ViewOrder();
    const int teamClassIndex = GapTeamClassIndex(model);
    run.teamClass = teamClassIndex >= 0;
    run.teamClassName = model.ReferenceCompetitor.ClassName;
    run.teamLeader = run.teamClass ? model.ClassTable.at(teamClassIndex).LeaderIndex : -1;
    const int overallLeader = order.size() >= 2 ? order.at(1).CompetitorIndex : 0;
    // An order without a car gives competitor 0. Otherwise the start is the leader of the team's
    // class while that class is held, and the overall leader when it is not.
    run.initial = order.size() < 2 ? 0 : run.teamClass ? run.teamLeader : overallLeader;
    run.onTop = MenuOn(input, "mnuLeaderOnTop");
    run.reference = ChosenReference(input);
    switch (run.reference) {
    case GapReference::LapLeader:
        title = QStringLiteral("Gap Analysis vs. Lap Leader");
        return;
    case GapReference::CurrentLeader:
        title = QStringLiteral("Gap Analysis vs. Current Leader");
        return;
    case GapReference::SpecificCar: {
        const int compare = FindViewedCar(model, input.State.CompareCar);
        if (compare >= 0) {
            run.initial = compare;
            title = QStringLiteral("Gap Analysis vs. #") + input.State.CompareCar;
        } else {
            // A compare car that is not in view turns the run into a current-leader run, so the
            // title and the later tests of the reference agree. The overall leader is used here
            // even while the team's class is held.
            run.initial = overallLeader;
            run.reference = GapReference::CurrentLeader;
            title = QStringLiteral("Gap Analysis vs. Current Leader");
        }
        return;
    }
    case GapReference::AverageLap:
        title = QStringLiteral("Gap Analysis vs. Average Lap");
        // The costly pass over all lap orders is made for this reference alone, once for each run.
        run.average = ComputeGapAverageLap(input);
        return;
    }
}

// The title is optional because only the frame shows it; a run remade by the cache needs just the
// reference data.
std::shared_ptr<GapRun> NewRun(const ChartBuildInput& input, QString* title = nullptr)
{
    auto run = std::make_shared<GapRun>(input);
    run->owner = &input.Menu;
    QString text;
    StartRun(input, *run, text);
    if (title)
        *title = text;
    return run;
}

// The run of this refresh: made by the frame, made again for a window that did not make it.
struct GapRunCache
{
    std::shared_ptr<GapRun> run;
    // Returns the cached run while the menu is the one that made it. The result stays valid until
    // the run is replaced, by the next frame or by a call for another window, so it must not be
    // kept beyond the current step.
    const GapRun& For(const ChartBuildInput& input)
    {
        if (!run || run->owner != &input.Menu)
            run = NewRun(input);
        return *run;
    }
};

// The laps a car's series draws: up to its laps completed within its lap list, from lap 1 or,
// under "Max Laps", the last MaxLapsToGraph laps.
std::pair<qsizetype, qsizetype> DrawnLaps(const ChartBuildInput& input, const TCompetitorInfo& car)
{
    const qsizetype last = LastChartLap(car);
    const int32_t limit = input.State.MaxLapsToGraph;
    // Both ends are included: with last = 50 and a limit of 10 the range is 40 to 50, and with
    // last = 5 it starts at 1. A car without laps gets a first above its last, so the callers'
    // loops do not run.
    const qsizetype first = MenuOn(input, "mnuMaxLaps") && limit > 0 ? std::max<qsizetype>(1, last - limit) : 1;
    return {first, last};
}

// Draws one car in two passes, the recorded laps and then the laps to come. The reference found on
// the last recorded lap carries over into the second pass.
void GapCarSeries(const GapRun& run, const ChartBuildInput& input, const TCompetitorInfo& car,
                  std::vector<ChartSeries>& out)
{
    const RaceModel& model = input.Model;
    const LapPointRules& rules = run.rules;
    ChartSeries& series = AddCarLineSeries(input, car, out);
    series.Title = CarSeriesTitle(input, car);
    const std::vector<int64_t>& offsets = run.average.CautionOffsets;
    const bool average = run.reference == GapReference::AverageLap;
    const int64_t lapA = run.average.ReferenceLap;
    int reference = run.initial;
    const auto [first, last] = DrawnLaps(input, car);
    for (qsizetype n = first; n <= last; ++n) {
        const TLapTimes& lap = car.LapTimes.at(n);
        // An untimed lap is left before the reference is looked up, so under "vs Lap Leader" the
        // reference carried forward is that of the last timed lap.
        if (lap.LapTime <= 0)
            continue;
        ChartPoint point;
        point.Colour = -1;
        if (rules.Yellow && lap.TrackStatus == QLatin1String("Y"))
            point.Colour = kCautionPointColour;
        // Tested after the yellow flag on purpose of order: a lap that is both keeps the pit
        // colour, because this assignment overwrites the other.
        if (rules.Pits && lap.Status == QLatin1String("P"))
            point.Colour = kPitPointColour;
        if (run.reference == GapReference::LapLeader)
            reference = run.LapReference(model, n, reference);
        int64_t value = 0;
        // Laps past the end of the offsets, or all laps when the offsets are empty, are measured
        // against the reference car's recorded time instead.
        if (average && n < qsizetype(offsets.size())) {
            // A lapped car takes the caution time up to its class leader's lap.
            const qsizetype k =
                std::min<qsizetype>(n < lap.ClassLeaderLap ? lap.ClassLeaderLap : n, qsizetype(offsets.size()) - 1);
            // Only the caution time is taken at the leader's lap; the lap count stays the car's
            // own. With a reference lap of 90000, n = 10 and a class leader on lap 12, the value
            // is 900000 + offsets[12], since the car's clock has already run through a caution the
            // leader met on lap 12.
            value = lapA * n + offsets[size_t(k)];
        } else {
            const TCompetitorInfo* ref = ViewedCarAt(model, reference);
            // A lap the reference car has not reached, or has no elapsed time for, gives no point.
            // Using its zero would draw the car's whole race time as a gap.
            if (!ref || n >= ref->LapTimes.size() || ref->LapTimes.at(n).ElapsedTime <= 0)
                continue;
            value = ref->LapTimes.at(n).ElapsedTime;
        }
        point.Y = run.Gap(lap.ElapsedTime, value);
        run.Place(point, n, lap.TimeOfDay, lap.ElapsedTime);
        series.Points.push_back(std::move(point));
    }

    // Laps to come at the car's green average.
    const int32_t extra = input.State.ExtrapolateLaps;
    const qsizetype laps = car.Laps;
    // Only an active car with a last lap time is carried forward, and its completed laps must
    // index its own lap list, because the last completed lap is the base of everything below.
    // Extrapolates repeats the first three tests for the virtual lines, so the two should change
    // together.
    if (extra <= 0 || car.LastLapTime <= 0 || car.Status != QLatin1String("Active") || laps < 0 ||
        laps >= car.LapTimes.size())
        return;
    // A series without a colour of its own keeps -1, since there is nothing to brighten.
    const int32_t colour = series.Colour >= 0 ? int32_t(BrightenColour(uint32_t(series.Colour), 50)) : -1;
    const QList<QList<TLapInfo>>& orders = model.LapChartOrders;
    const TLapTimes& lastLap = car.LapTimes.at(laps);
    for (qsizetype n = laps + 1; n <= laps + extra; ++n) {
        if (run.reference == GapReference::LapLeader) {
            if (run.teamClass) {
                // A car that is laps down can still find recorded orders for its coming laps. In
                // the class search the last order in the list is not consulted, and from there on
                // the present class leader stands in.
                reference = n < orders.size() - 1 ? run.LapLeader(model, n) : -1;
                if (reference < 0)
                    reference = run.teamLeader;
            } else if (n < orders.size() && orders.at(n).size() >= 2 && !orders.at(n).at(1).Number.isEmpty()) {
                reference = FindViewedCar(model, orders.at(n).at(1).Number);
            } else {
                // No order has an entry for this lap yet, so the session's present leader is the
                // reference.
                reference = FindViewedCar(model, model.CurrentSession.LeaderNumber);
            }
        }
        // For a car with 20 laps and a green average of 90000, lap 23 lies 3 x 90000 = 270000
        // after its last completed lap. Elapsed time and time of day move on by the same amount.
        const int64_t ahead = (n - laps) * int64_t(car.AverageGreenLap);
        const int64_t elapsed = lastLap.ElapsedTime + ahead;
        int64_t value = 0;
        if (average && n < qsizetype(offsets.size())) {
            value = lapA * n + offsets[size_t(n)];
        } else {
            const TCompetitorInfo* ref = ViewedCarAt(model, reference);
            if (!ref || ref->Laps < 0 || ref->Laps >= ref->LapTimes.size() ||
                ref->LapTimes.at(ref->Laps).ElapsedTime <= 0)
                continue;
            // The reference car is reckoned from its own last completed lap, not from the drawn
            // car's. With the reference on lap 25 and n = 23 the factor is -2, so two green laps
            // are taken off its elapsed time.
            value = ref->LapTimes.at(ref->Laps).ElapsedTime + (n - ref->Laps) * int64_t(ref->AverageGreenLap);
        }
        ChartPoint point;
        point.Colour = colour;
        point.Y = run.Gap(elapsed, value);
        run.Place(point, n, lastLap.TimeOfDay + ahead, elapsed);
        series.Points.push_back(std::move(point));
    }
}

// Starts a refresh and must run before the car series and the finish step. It resets the whole
// plan, so anything put there earlier is lost.
void GapFrame(GapRunCache& cache, const ChartBuildInput& input, ChartPlan& plan)
{
    plan = ChartPlan{};
    QString title;
    // Made anew at every frame, even for the same window, so that changed options, orders and laps
    // reach the series that follow.
    cache.run = NewRun(input, &title);
    const GapRun& run = *cache.run;
    plan.Title = title;
    plan.SubTitle = run.reference == GapReference::AverageLap ? run.average.TitleLine : QString();
    plan.Left = LeftAxisOf(input.State);
    plan.Left.Title = QStringLiteral("Gap");
    const ChartXMode x = run.rules.X;
    plan.Bottom.Title = x == ChartXMode::TimeOfDay ? QStringLiteral("Time Of Day")
                        : x == ChartXMode::Elapsed ? QStringLiteral("Elapsed Time")
                                                   : QStringLiteral("Lap");
    plan.Bottom.Time = x != ChartXMode::Lap;
    plan.Bottom.LabelAngle = plan.Bottom.Time ? 45 : 0;
    plan.Bottom.PointLabels = true;
}

// --- Virtual lines ------------------------------------------------------------------------------

constexpr int32_t kBlackLine = 0x000000;
constexpr int32_t kSilverLine = 0xC0C0C0;

// E*(C, n): the car's elapsed time (or time of day) at lap n reckoned from its last completed lap
// at its green average.
int64_t Ahead(const TCompetitorInfo& car, const TLapTimes& last, qsizetype n, bool timeOfDay)
{
    // Works in both directions: at n = car.Laps it gives the last lap's own time, above that it
    // adds green laps, and below it takes them off.
    return (timeOfDay ? last.TimeOfDay : last.ElapsedTime) + (n - car.Laps) * int64_t(car.AverageGreenLap);
}

// The car's laps completed lie inside its lap list.
const TLapTimes* LastCompleted(const TCompetitorInfo* car)
{
    // Accepts a null car, so callers can pass the result of a lookup directly. The pointer leads
    // into the car's own lap list.
    return car && car->Laps >= 0 && car->Laps < car->LapTimes.size() ? &car->LapTimes.at(car->Laps) : nullptr;
}

bool Extrapolates(const ChartBuildInput& input, const TCompetitorInfo& car)
{
    return input.State.ExtrapolateLaps > 0 && car.LastLapTime > 0 && car.Status == QLatin1String("Active");
}

// The reference value of an extrapolated point against a car: the car's own extrapolation.
std::optional<int64_t> ExtrapolatedReference(const RaceModel& model, int reference, qsizetype n)
{
    // Gives nothing when the car is not in view or has no elapsed time at its last completed lap;
    // the callers then leave the point out.
    const TCompetitorInfo* ref = ViewedCarAt(model, reference);
    const TLapTimes* last = LastCompleted(ref);
    if (!last || last->ElapsedTime <= 0)
        return std::nullopt;
    return Ahead(*ref, *last, n, false);
}

// Draws the lines of cars that do not exist, appending them to the vector that already holds the
// car series. The run, input and model are borrowed for the finish step only. GapVirtualLines has
// to set the three fields below before it calls a line method, because they decide how many lines
// there are and their colour.
struct VirtualLines
{
    const GapRun& run;
    const ChartBuildInput& input;
    const RaceModel& model;
    std::vector<ChartSeries>& out;
    double spread = 0;            // the largest gap of the car series, either side, seconds
    qsizetype mostLapsBehind = 0; // of the drawn laps of the car series
    bool dark = false;

    const std::vector<int64_t>& Offsets() const { return run.average.CautionOffsets; }
    bool Average() const { return run.reference == GapReference::AverageLap; }
    // The lap count n and the caution lap k are separate because a car laps down has run n laps
    // but lived through the cautions up to lap k. There is no bounds test on k here, so InOffsets
    // must be asked first.
    int64_t AverageValue(qsizetype n, qsizetype k) const { return run.average.ReferenceLap * n + Offsets()[size_t(k)]; }
    bool InOffsets(qsizetype k) const { return k >= 0 && k < qsizetype(Offsets().size()); }
    // The reference value at lap n: A x n + O[n], or the reference car's elapsed time at lap n.
    std::optional<int64_t> ReferenceAt(int reference, qsizetype n) const
    {
        // Under the average lap, a lap outside the offsets gives nothing; there is no fallback to
        // a car here, unlike in the car series.
        if (Average())
            return InOffsets(n) ? std::optional<int64_t>(AverageValue(n, n)) : std::nullopt;
        const TCompetitorInfo* ref = ViewedCarAt(model, reference);
        if (!ref || n >= ref->LapTimes.size())
            return std::nullopt;
        return ref->LapTimes.at(n).ElapsedTime;
    }

    // The whole laps the car series span at the car's mean lap, at least the most laps behind.
    qsizetype LineCount(const TCompetitorInfo& car) const
    {
        // Also keeps the mean lap below from dividing by zero.
        if (car.Laps <= 0)
            return 0;
        const int64_t lap = std::llrint(double(car.ElapsedTime) / car.Laps);
        // The division drops the fraction: a spread of 200 s with divisor 1 is 200000 units, which
        // at a mean lap of 90000 spans 2 laps. If some car was counted 3 laps behind, 3 lines are
        // drawn.
        const int64_t spanned = lap > 0 ? std::llrint(spread * 1000 * run.rules.Divisor) / lap : 0;
        return std::max<qsizetype>(qsizetype(spanned), mostLapsBehind);
    }

    // The colour of a car line: the car's own series colour, else black (silver on a dark chart).
    int32_t CarLineColour(const QString& number) const
    {
        // Searches the same vector the virtual lines are added to. The test for a space passes
        // over lap lines such as "12-1 Lap", which carry the same car number.
        for (const ChartSeries& series : out)
            if (series.Car == number && !series.Title.contains(QLatin1Char(' ')) && series.Colour >= 0)
                return series.Colour;
        return dark ? kSilverLine : kBlackLine;
    }

    // Borrows the line style of a real car by building its series in a temporary vector, then
    // replaces title, car and colour. The returned reference points into out and is valid only
    // until the next line is added. Lines behind the leader pass an empty car, so they do not pose
    // as a car's own series.
    ChartSeries& NewLine(const TCompetitorInfo& styleCar, const QString& title, int32_t colour, const QString& car)
    {
        std::vector<ChartSeries> made;
        AddCarLineSeries(input, styleCar, made);
        ChartSeries& line = out.emplace_back(std::move(made.front()));
        line.Title = title;
        line.Car = car;
        line.Colour = colour;
        return line;
    }

    // The times for the x position are separate from the value for the gap, so a point can sit at
    // one moment and show the gap of another.
    void Add(ChartSeries& line, int32_t colour, qsizetype lap, int64_t timeOfDay, int64_t elapsed, int64_t value,
             int64_t reference) const
    {
        ChartPoint point;
        point.Colour = colour;
        point.Y = run.Gap(value, reference);
        run.Place(point, lap, timeOfDay, elapsed);
        line.Points.push_back(std::move(point));
    }

    // "12L": where cars one, two, ... laps behind car 12 would run.
    void LapDownLines(const QString& number)
    {
        const TCompetitorInfo* car = ViewedCarAt(model, FindViewedCar(model, number));
        if (!car || car->Laps <= 0 || car->ElapsedTime <= 0)
            return;
        const qsizetype count = LineCount(*car);
        const int32_t colour = CarLineColour(car->Number);
        const int32_t brighter = int32_t(BrightenColour(uint32_t(colour), 50));
        const qsizetype laps = car->Laps;
        for (qsizetype d = 1; d <= count; ++d) {
            ChartSeries& line =
                NewLine(*car, car->Number + QLatin1Char('-') + QString::number(d) + QStringLiteral(" Lap"), colour,
                        car->Number);
            // Each line starts again from the run's first reference, so that one line's last lap
            // leader does not leak into the next.
            int reference = run.initial;
            // Keeps n + d inside the lap list: with entries 0 to 20, 20 laps completed and d = 2,
            // the last lap drawn is 18.
            const qsizetype last = std::min<qsizetype>(car->LapTimes.size() - 1 - d, laps);
            for (qsizetype n = 1; n <= last; ++n) {
                const TLapTimes& lap = car->LapTimes.at(n);
                if (lap.LapTime <= 0)
                    continue;
                if (run.reference == GapReference::LapLeader)
                    reference = run.LapReference(model, n, reference);
                // A car d laps down finishes lap n when this car finishes lap n + d. If car 12
                // ends lap 12 at 1080 s and the reference ended lap 10 at 900 s, the second line
                // shows 180 s at lap 10.
                const int64_t value = car->LapTimes.at(n + d).ElapsedTime;
                if (value <= 0)
                    continue;
                int64_t referenceValue = 0;
                if (Average()) {
                    if (!InOffsets(n + d))
                        continue;
                    // The clock has run to lap n + d, so the caution time is taken up to there, as
                    // for a lapped car in the car series.
                    referenceValue = AverageValue(n, n + d);
                } else {
                    const TCompetitorInfo* ref = ViewedCarAt(model, reference);
                    const TLapTimes* refLast = LastCompleted(ref);
                    if (!ref || n >= ref->LapTimes.size() || !refLast || refLast->ElapsedTime <= 0)
                        continue;
                    referenceValue = ref->LapTimes.at(n).ElapsedTime;
                }
                Add(line, -1, n, lap.TimeOfDay, lap.ElapsedTime, value, referenceValue);
            }
            const TLapTimes* lastLap = LastCompleted(car);
            if (!lastLap || !Extrapolates(input, *car))
                continue;
            // Starts at the last completed lap itself rather than the one after, because its value
            // belongs to lap n + d and is already a reckoned time.
            for (qsizetype n = laps; n <= laps + input.State.ExtrapolateLaps; ++n) {
                std::optional<int64_t> referenceValue;
                // When the offsets do not reach the lap, the reference car's own extrapolation
                // takes over.
                if (Average() && InOffsets(n))
                    referenceValue = AverageValue(n, n);
                else
                    referenceValue = ExtrapolatedReference(model, reference, n);
                if (!referenceValue)
                    continue;
                Add(line, brighter, n, Ahead(*car, *lastLap, n + d, true), Ahead(*car, *lastLap, n + d, false),
                    Ahead(*car, *lastLap, n + d, false), *referenceValue);
            }
        }
    }

    // "12G2.5": car 12 shifted by 2.5 seconds.
    void ShiftedCar(const QString& number, const QString& parameter)
    {
        const TCompetitorInfo* car = ViewedCarAt(model, FindViewedCar(model, number));
        if (!car)
            return;
        const std::optional<double> seconds = ParseDecimalText(parameter.trimmed());
        // 2.5 seconds become 2500 units with divisor 1, and a positive shift puts the line later
        // than the car. Text that is not a number gives a shift of 0, which lays the line over the
        // car's own.
        const int64_t shift = seconds ? std::llrint(*seconds * 1000 * run.rules.Divisor) : 0;
        const int32_t colour = CarLineColour(car->Number);
        ChartSeries& line =
            NewLine(*car, car->Number + QLatin1Char('-') + parameter + QLatin1Char('s'), colour, car->Number);
        int reference = run.initial;
        const qsizetype laps = car->Laps;
        const qsizetype last = std::min<qsizetype>(car->LapTimes.size() - 1, laps);
        for (qsizetype n = 1; n <= last; ++n) {
            const TLapTimes& lap = car->LapTimes.at(n);
            if (lap.LapTime <= 0)
                continue;
            if (run.reference == GapReference::LapLeader)
                reference = run.LapReference(model, n, reference);
            // The shift goes into the value alone; the point keeps the real car's place on a time
            // axis.
            if (const std::optional<int64_t> referenceValue = ReferenceAt(reference, n))
                Add(line, -1, n, lap.TimeOfDay, lap.ElapsedTime, lap.ElapsedTime + shift, *referenceValue);
        }
        const TLapTimes* lastLap = LastCompleted(car);
        if (!lastLap || !Extrapolates(input, *car))
            return;
        const int32_t brighter = int32_t(BrightenColour(uint32_t(colour), 50));
        for (qsizetype n = laps + 1; n <= laps + input.State.ExtrapolateLaps; ++n) {
            std::optional<int64_t> referenceValue;
            if (Average()) {
                if (!InOffsets(n))
                    continue;
                referenceValue = AverageValue(n, n);
            } else {
                referenceValue = ExtrapolatedReference(model, reference, n);
            }
            if (!referenceValue)
                continue;
            const int64_t elapsed = Ahead(*car, *lastLap, n, false);
            Add(line, brighter, n, Ahead(*car, *lastLap, n, true), elapsed, elapsed + shift, *referenceValue);
        }
    }

    // "L": where cars one, two, ... laps behind the leader would run.
    void LapsBehindLeaderLines(const TCompetitorInfo& overall)
    {
        if (overall.ElapsedTime <= 0)
            return;
        const qsizetype count = LineCount(overall);
        const int32_t colour = dark ? kSilverLine : kBlackLine;
        const int32_t brighter = int32_t(BrightenColour(uint32_t(colour), 50));
        const bool lapStatus = input.Menu.Shown(QStringLiteral("mnuLapStatus")) && MenuOn(input, "mnuLapStatus");
        const QList<QList<TLapInfo>>& orders = model.LapChartOrders;
        // The lines are counted and styled by the overall leader, but the laps drawn end with the
        // leader of the team's class while that class is held.
        const TCompetitorInfo* leader = run.teamClass ? ViewedCarAt(model, run.teamLeader) : &overall;
        for (qsizetype f = 1; f <= count; ++f) {
            ChartSeries& line = NewLine(overall, QString::number(f) + QStringLiteral("-Lap"), colour, QString());
            // The named series has been added by now, so without a class leader it stays in the
            // plan with no points.
            if (!leader)
                continue;
            int reference = run.initial;
            // Declared outside the loop because the extrapolation below carries on from the leader
            // of the last lap visited. It may still be null there, which LastCompleted accepts.
            const TCompetitorInfo* lapCar = nullptr;
            for (qsizetype n = 1; n <= leader->Laps - f; ++n) {
                // The car that led lap n + f supplies both times, its lap n for the place on a
                // time axis and its lap n + f for the gap. For f = 1 at lap 10, that is the moment
                // lap 11 was first completed, measured against the reference at lap 10.
                lapCar = ViewedCarAt(model, run.LapLeader(model, n + f));
                if (!lapCar || n >= lapCar->LapTimes.size() || lapCar->LapTimes.at(n).LapTime <= 0)
                    continue;
                int32_t pointColour = -1;
                // The flag is read from the first entry of the lap's order, whichever class that
                // car belongs to.
                if (lapStatus && n < orders.size() && orders.at(n).size() >= 2 &&
                    orders.at(n).at(1).TrackStatus.startsWith(QLatin1Char('Y')))
                    pointColour = kBlackLine;
                if (run.reference == GapReference::LapLeader)
                    reference = run.LapReference(model, n, reference);
                if (n + f >= lapCar->LapTimes.size())
                    continue;
                const std::optional<int64_t> referenceValue = ReferenceAt(reference, n);
                if (!referenceValue)
                    continue;
                const TLapTimes& lap = lapCar->LapTimes.at(n);
                Add(line, pointColour, n, lap.TimeOfDay, lap.ElapsedTime, lapCar->LapTimes.at(n + f).ElapsedTime,
                    *referenceValue);
            }
            const TLapTimes* lastLap = LastCompleted(lapCar);
            if (!lastLap || !Extrapolates(input, *lapCar) || lapCar->Laps + f >= lapCar->LapTimes.size())
                continue;
            for (qsizetype n = lapCar->Laps + 1; n <= lapCar->Laps + input.State.ExtrapolateLaps; ++n) {
                std::optional<int64_t> referenceValue;
                if (Average() && InOffsets(n)) {
                    referenceValue = AverageValue(n, n);
                } else {
                    const TCompetitorInfo* ref = ViewedCarAt(model, reference);
                    if (ref && ref->Laps + f < ref->LapTimes.size())
                        referenceValue = ExtrapolatedReference(model, reference, n);
                }
                if (!referenceValue)
                    continue;
                const int64_t elapsed = Ahead(*lapCar, *lastLap, n + f, false);
                Add(line, brighter, n, Ahead(*lapCar, *lastLap, n + f, true), elapsed, elapsed, *referenceValue);
            }
        }
    }
};

// The virtual lines of the window's VirtualCarOffsets, after the car series.
void GapVirtualLines(const GapRun& run, const ChartBuildInput& input, ChartPlan& plan)
{
    const RaceModel& model = input.Model;
    const QStringList& entries = input.State.VirtualCarOffsets;
    const TArrayOfScoreboard& order = model.ViewOrder();
    const TCompetitorInfo* overall = order.size() >= 2 ? ViewedCarAt(model, order.at(1).CompetitorIndex) : nullptr;
    // Without an overall leader with a completed lap there is no mean lap to count lines by, so no
    // virtual line is drawn.
    if (entries.isEmpty() || !overall || overall->Laps <= 0)
        return;
    VirtualLines lines{run, input, model, plan.Series};
    lines.dark = MenuOn(input, "mnuDarkMode");
    double largest = 0;
    double smallest = 0;
    // Measures the spread before any virtual line is added, so that the lines do not widen the
    // range that decides their own number. Both sides count because "Leader On Top" turns the gaps
    // negative: gaps from -80 to 12 give 80.
    for (const ChartSeries& series : plan.Series)
        for (const ChartPoint& point : series.Points) {
            largest = std::max(largest, point.Y);
            smallest = std::min(smallest, point.Y);
        }
    lines.spread = std::max(largest, -smallest);
    for (const QString& number : input.State.CarList) {
        const TCompetitorInfo* car = ViewedCarAt(model, FindViewedCar(model, number));
        if (!car)
            continue;
        const auto [first, last] = DrawnLaps(input, *car);
        // The one added makes room for the next line down: a car on lap 10 while its class leader
        // is on lap 12 counts 3, and a car on the leader's lap counts 1.
        for (qsizetype n = first; n <= last; ++n)
            if (car->LapTimes.at(n).LapTime > 0)
                lines.mostLapsBehind =
                    std::max<qsizetype>(lines.mostLapsBehind, car->LapTimes.at(n).ClassLeaderLap - n + 1);
    }
    // The tests are independent of each other. "12L" has its L after the number and gives lap
    // lines, "12G2.5" splits at the G into car and shift, and a lone "L" has its letter at
    // position 0, so it fails the first test and meets the last.
    for (const QString& entry : entries) {
        const qsizetype l = entry.indexOf(QLatin1Char('L'));
        if (l >= 1)
            lines.LapDownLines(entry.left(l).trimmed());
        const qsizetype g = entry.indexOf(QLatin1Char('G'));
        if (g >= 0)
            lines.ShiftedCar(entry.left(g).trimmed(), entry.mid(g + 1));
        if (entry == QLatin1String("L"))
            lines.LapsBehindLeaderLines(*overall);
    }
}

// The bottom axis' range, once every car series is drawn: under "Max Laps" on the lap axis the last
// MaxLapsToGraph laps drawn (and the extrapolated ones under "Extrapolate Laps"), the time range
// on the time axes, else automatic.
void GapBottomRange(const ChartBuildInput& input, ChartPlan& plan)
{
    const RaceModel& model = input.Model;
    const GraphWindowState& state = input.State;
    ChartAxisPlan& bottom = plan.Bottom;
    bottom.Automatic = true;
    if (MenuOn(input, "mnuMaxLaps") && MenuOn(input, "mnuVsLap")) {
        qsizetype lastDrawn = 0;
        for (const QString& number : state.CarList) {
            const TCompetitorInfo* car = ViewedCarAt(model, FindViewedCar(model, number));
            if (!car)
                continue;
            const auto [first, last] = DrawnLaps(input, *car);
            // Looks back from the car's last lap to its latest timed one, and stops early once it
            // can no longer exceed what another car has reached.
            for (qsizetype n = last; n >= first && n > lastDrawn; --n)
                if (car->LapTimes.at(n).LapTime > 0) {
                    lastDrawn = n;
                    break;
                }
        }
        bottom.Automatic = false;
        bottom.Max = double(lastDrawn + (MenuOn(input, "mnuExtrapolateLaps") ? state.ExtrapolateLaps : 0));
        // Matches the first lap of DrawnLaps: with lap 50 drawn last and a limit of 10 the axis
        // starts at 40, and 5 extrapolated laps would end it at 55. It does not go below 0.
        bottom.Min = double(std::max<qsizetype>(0, lastDrawn - state.MaxLapsToGraph));
        return;
    }
    const bool timeOfDay = MenuOn(input, "mnuvsTimeOfDay");
    if ((!timeOfDay && !MenuOn(input, "mnuvsElapsedTime")) || (state.TimeRangeStart <= 0 && state.TimeRangeEnd <= 0))
        return;
    // The range is given in seconds of the day, so the elapsed axis takes off the session's start.
    // With a start at 50400 s and a range from 54000, the minimum is 3600 / 86400, an hour into
    // the session.
    const double start =
        timeOfDay ? 0 : double(model.CurrentSession.StartTimeOfDay) / 1000.0 / SessionTimeDivisor(model.CurrentSession);
    bottom.Automatic = false;
    // Each end is judged alone, so a range with only a start keeps an automatic end.
    bottom.AutoMin = state.TimeRangeStart <= 0;
    bottom.AutoMax = state.TimeRangeEnd <= 0;
    bottom.Min = (state.TimeRangeStart - start) / 86400.0;
    bottom.Max = (state.TimeRangeEnd - start) / 86400.0;
}

} // namespace

// Works in three steps, each using the one before: the green average of the lap leaders, the
// running caution offsets, and the reference lap. Its own GapRun serves only the class search,
// because the caller's run is still being filled when this is called.
GapAverageLap ComputeGapAverageLap(const ChartBuildInput& input)
{
    const RaceModel& model = input.Model;
    GapRun run(input);
    const int teamClassIndex = GapTeamClassIndex(model);
    run.teamClass = teamClassIndex >= 0;
    run.teamClassName = model.ReferenceCompetitor.ClassName;
    const TArrayOfScoreboard& order = model.ViewOrder();
    const int reference = order.size() < 2 ? 0
                          : run.teamClass  ? model.ClassTable.at(teamClassIndex).LeaderIndex
                                           : order.at(1).CompetitorIndex;

    GapAverageLap average;
    const QList<QList<TLapInfo>>& orders = model.LapChartOrders;
    // The lap leader's lap n when it has it.
    const auto leaderLap = [&](qsizetype n) -> const TCompetitorInfo* {
        if (n >= orders.size() || orders.at(n).size() < 2)
            return nullptr;
        // A car returned here has an entry for lap n. Both loops start at lap 1, so its entry n -
        // 1 can be read as well.
        const TCompetitorInfo* leader = ViewedCarAt(model, run.LapLeader(model, n));
        return leader && n < leader->LapTimes.size() ? leader : nullptr;
    };
    // The green laps of the lap leaders: timed, status "T", neither they nor the lap before yellow.
    for (qsizetype n = 1; n < orders.size(); ++n) {
        const TCompetitorInfo* leader = leaderLap(n);
        if (!leader)
            continue;
        const TLapTimes& lap = leader->LapTimes.at(n);
        const bool yellowBefore = leader->LapTimes.at(n - 1).TrackStatus == QLatin1String("Y");
        if (lap.LapTime > 0 && lap.TrackStatus != QLatin1String("Y") && !yellowBefore &&
            lap.Status == QLatin1String("T")) {
            average.GreenSum += lap.LapTime;
            ++average.GreenCount;
        }
    }
    const int64_t greenAverage =
        average.GreenCount > 0 ? std::llrint(double(average.GreenSum) / double(average.GreenCount)) : 0;

    // The caution offsets: a yellow lap (or the lap after one) of the lap leader more than 1.25
    // times its green average adds its extra time over the baseline.
    const int64_t overrideLap = input.State.AverageLapOverride;
    if (orders.size() >= 2) {
        std::vector<int64_t>& offsets = average.CautionOffsets;
        // One entry for each lap order, and more for the laps to be extrapolated. The entries stay
        // 0 while "Caution Offset" is off; with fewer than two orders the vector stays empty and
        // the series fall back to the reference car.
        offsets.assign(size_t(orders.size() + std::max(0, input.State.ExtrapolateLaps)), 0);
        if (MenuOn(input, "mnuCautionOffset")) {
            const int64_t baseline = overrideLap >= 1 ? overrideLap : greenAverage;
            for (size_t n = 1; n < offsets.size(); ++n) {
                // Each entry is a running total, so a lap without a caution, or without a leader
                // yet, carries the earlier caution time forward.
                offsets[n] = offsets[n - 1];
                const TCompetitorInfo* leader = leaderLap(qsizetype(n));
                if (!leader)
                    continue;
                const TLapTimes& lap = leader->LapTimes.at(qsizetype(n));
                const TLapTimes& before = leader->LapTimes.at(qsizetype(n) - 1);
                const double green = leader->AverageGreenLap;
                const bool yellow = lap.TrackStatus == QLatin1String("Y") || before.TrackStatus == QLatin1String("Y");
                if (lap.LapTime <= 0 || !yellow || double(lap.LapTime) <= 1.25 * green)
                    continue;
                // With a green average and baseline of 90000, a yellow lap of 150000 passes the
                // 112500 limit and adds 60000. Above 180000 the difference of the elapsed times is
                // used instead of the lap time, except on lap 1.
                const int64_t extra =
                    n > 1 && double(lap.LapTime) > 2 * green ? lap.ElapsedTime - before.ElapsedTime : lap.LapTime;
                offsets[n] += extra - baseline;
            }
        }
    }

    // The reference lap: the user's, else the reference car's mean lap less the caution time.
    const int32_t divisor = SessionTimeDivisor(model.CurrentSession);
    const int digits = model.CurrentSession.TimeDigits;
    const auto seconds = [divisor](double units) { return units / 1000.0 / divisor; };
    const TCompetitorInfo* car = ViewedCarAt(model, reference);
    // Also taken without a user's lap when there is no green lap or no reference car with laps.
    // The reference lap is then 0 and the reference time consists of the caution offsets alone.
    if (overrideLap > 0 || average.GreenCount == 0 || !car || car->Laps <= 0) {
        average.ReferenceLap = overrideLap > 0 ? overrideLap : 0;
        average.TitleLine = QStringLiteral("(User:") +
                            FixedSignificant(seconds(double(average.ReferenceLap)), 6, digits, ProgramNumberFormat()) +
                            QStringLiteral(" s)");
    } else {
        const int64_t caution = average.CautionOffsets.empty() ? 0 : average.CautionOffsets.back();
        // The caution time is taken out here because the series add it back lap by lap. For 100
        // laps in 9300000 units with 300000 of caution, the lap is 90000, and at lap 100 the
        // reference is 9000000 + 300000, the car's own time. The test above rules out zero laps.
        average.ReferenceLap = (car->ElapsedTime - caution) / car->Laps;
        average.TitleLine = QStringLiteral("(Car ") + car->ActiveNumber + QLatin1Char(':') +
                            FixedSignificant(seconds(double(average.ReferenceLap)), 6, digits, ProgramNumberFormat()) +
                            QStringLiteral(" s, Green Lap Average=") +
                            FixedSignificant(seconds(double(average.GreenSum) / double(average.GreenCount)), 7, digits,
                                             ProgramNumberFormat()) +
                            QStringLiteral(" s)");
    }
    return average;
}

// The three steps share one cache, which lives as long as any copy of them, so copies of the
// builder share it too. The frame fills it, the car series read it, and the finish step comes last
// because the virtual lines need the car series in the plan.
ChartBuilder GapChartBuilder()
{
    auto cache = std::make_shared<GapRunCache>();
    ChartBuilder builder;
    builder.SharedReference = true;
    builder.CarKinds = CarChangeLaps;
    builder.SessionKinds =
        SessionChangeReset | SessionChangeDatabaseReopened | SessionChangeViewReplaced | SessionChangeFlags;
    builder.frame = [cache](const ChartBuildInput& input, ChartPlan& plan) { GapFrame(*cache, input, plan); };
    builder.carSeries = [cache](const ChartBuildInput& input, const TCompetitorInfo& car, int,
                                std::vector<ChartSeries>& out) { GapCarSeries(cache->For(input), input, car, out); };
    builder.finish = [cache](const ChartBuildInput& input, ChartPlan& plan) {
        GapVirtualLines(cache->For(input), input, plan);
        GapBottomRange(input, plan);
    };
    return builder;
}
