/*
 * Works out how many laps and fuel stops a race takes, once all green and once with yellow laps,
 * and runs the page's "Calc" around that. Calculate parses the texts, asks for missing figures,
 * converts them to miles, gallons and time units, and hands them to PlanRaceFuel; only a finished
 * plan is stored in the model, the settings and the result texts. PlanRaceFuel picks one of three
 * cases by whether laps, duration or both are given. Laps and stops depend on each other, since
 * stops take time and laps take fuel, so PlannerFormulas repeats its formulas up to a fixed number
 * of rounds.
 */
#include "reports/pitfuel/core/racefuelplanner.h"

#include "app/core/appsettings.h"
#include "model/fuelunits.h"
#include "model/lapspeed.h"
#include "model/racemodel.h"
#include "model/timeunits.h"
#include "reports/pitfuel/core/pitstopsform.h"
#include "shared/gaptext.h"
#include "shared/timetext.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

namespace {

// Lap counts stay far inside 64 bits whatever the inputs (a duration of years over a lap of a
// millisecond is still a count, not an overflow).
constexpr double kPlannerLapLimit = 1e12;

// Converting a double that is NaN or out of range to an integer is undefined, and zero divisors
// can produce both NaN and infinity. NaN becomes 0 here, and infinity becomes the limit.
int64_t PlannerLaps(double value)
{
    if (std::isnan(value))
        return 0;
    return static_cast<int64_t>(std::clamp(value, -kPlannerLapLimit, kPlannerLapLimit));
}

class PlannerFormulas
{
public:
    explicit PlannerFormulas(const RaceFuelInputs& in) : in_(in) {}

    // A race that one tank lasts needs no stop: the count never goes below 0 (a negative count
    // would also take pit time off the race).
    double Stops(int64_t n) const
    {
        // Laps over economy times track length is the fuel burnt, and dividing by the capacity
        // gives tanks; the first tank is aboard at the start, hence the minus 1. With 200 laps of
        // 2.5 miles at 5 miles per gallon, no pace laps and 20 gallons: 100 gallons, 5 tanks, 4
        // stops. Since 0.0 is the first argument of std::max, a NaN also comes out as 0.
        return std::max(0.0, (double(n) / in_.GreenEconomy + double(in_.PaceLaps) / in_.YellowEconomy) *
                                     in_.TrackLength / in_.Capacity -
                                 1);
    }
    double Check(int64_t n) const
    {
        // The same count by way of laps per tank, with the pace laps at the green economy and no
        // lower bound. In the example above a tank lasts 40 laps, so 194 laps give 3.85.
        return double(n + in_.PaceLaps) / (in_.Capacity / (in_.TrackLength / in_.GreenEconomy)) - 1;
    }
    double StopsY(int64_t n) const
    {
        // Here n counts green laps only; yellow and pace laps burn at the yellow economy. With 180
        // green laps and 20 yellow at 10 miles per gallon, the example needs 95 gallons, which is
        // 3.75 stops.
        return std::max(0.0,
                        (double(n) / in_.GreenEconomy + double(in_.YellowLaps + in_.PaceLaps) / in_.YellowEconomy) *
                                in_.TrackLength / in_.Capacity -
                            1);
    }
    int64_t Laps(double stops) const
    {
        // A started stop costs a whole pit time, and a started lap is counted. A duration of 7200
        // with 4 stops of 60 and laps of 36 leaves 6960, or 193.3 laps, so 194.
        return PlannerLaps(std::ceil((in_.Duration - std::ceil(stops) * in_.PitTime) / in_.GreenLap));
    }
    double YellowRaceTime(int64_t green, double stops) const
    {
        return double(green) * in_.GreenLap + double(in_.YellowLaps) * in_.YellowLap + std::ceil(stops) * in_.PitTime;
    }

    // Case A steps 1 and 2: the lap count at which both stop counts agree.
    void Search(RaceFuelPlan& plan, int64_t& n, double& stops) const
    {
        // The first guess ignores the pits. In the example: 200 laps, 4 stops, then 194 laps;
        // Check gives 3.85, which rounds up to 4 as well, so the loop is not entered.
        n = PlannerLaps(std::ceil(in_.Duration / in_.GreenLap));
        stops = Stops(n);
        n = Laps(stops);
        std::unordered_set<int64_t> seen;
        int rounds = 0;
        // Only whole stops are compared. A race shorter than a tank gives a Check between -1 and
        // 0, which rounds up to a negative zero and still equals the 0 of Stops.
        while (std::ceil(stops) != std::ceil(Check(n))) {
            // The counts can swing between the same values, since fewer laps need fewer stops and
            // fewer stops leave time for more laps. A lap count met before means it will repeat;
            // the last pair is then kept and marked as not settled.
            if (++rounds > MaxPlannerRounds || !seen.insert(n).second) {
                plan.Settled = false;
                return;
            }
            stops = Stops(n);
            n = Laps(stops);
        }
    }

    // Adds green laps until the race with the yellow laps fills the duration.
    void FillDuration(RaceFuelPlan& plan, int64_t& green, double& stops) const
    {
        int rounds = 0;
        // Laps are only added here, so the caller has to start with an estimate that is not too
        // high. A further lap can also bring a further stop, so the stops are recomputed on each
        // round.
        while (YellowRaceTime(green, stops) < in_.Duration) {
            // Bounds the loop when a very short lap time would need a huge number of added laps.
            if (++rounds > MaxPlannerRounds) {
                plan.Settled = false;
                return;
            }
            ++green;
            stops = StopsY(green);
        }
    }

private:
    // A reference, not a copy: the inputs must outlive this object.
    const RaceFuelInputs& in_;
};

} // namespace

std::optional<RaceFuelPlan> PlanRaceFuel(const RaceFuelInputs& in)
{
    const PlannerFormulas f(in);
    RaceFuelPlan plan;
    const double ny = double(in.YellowLaps);
    // With no lap count, the duration alone decides the length.
    if (in.TotalLaps == 0 && in.Duration >= 1) {
        plan.Case = RaceFuelCase::Timed;
        int64_t n = 0;
        double stops = 0;
        f.Search(plan, n, stops);
        plan.RaceLaps = n;
        plan.Stops = stops;
        plan.GreenTime = double(n) * in.GreenLap + std::ceil(stops) * in.PitTime;
        // A first estimate of all laps: the pit time, counted in green laps, is taken off, and
        // each yellow lap is exchanged for the green laps it displaces. With 194 laps, 4 stops and
        // 20 yellow laps of 72: 194 - 6.67 - 40 + 20 gives 167, so 147 are green.
        const int64_t both = PlannerLaps(std::trunc(double(n) - (in.PitTime / in.GreenLap) * std::ceil(stops) -
                                                    (in.YellowLap / in.GreenLap) * ny + ny));
        int64_t green = both - in.YellowLaps;
        double stopsY = f.StopsY(green);
        // In the example 147 green laps take only 6912 of 7200. The fourth stop becomes necessary
        // at 151, and 154 green laps fill 7224, giving 174 laps in all.
        f.FillDuration(plan, green, stopsY);
        plan.LapsWithYellow = green + in.YellowLaps;
        plan.StopsWithYellow = stopsY;
        plan.YellowTime = f.YellowRaceTime(green, stopsY);
        return plan;
    }
    // Taken when there is no duration or no green lap time to weigh against the lap count.
    if (!(in.TotalLaps > 0 && in.Duration > 0 && in.GreenLap > 0)) {
        if (in.TotalLaps < 1)
            return std::nullopt;
        plan.Case = RaceFuelCase::Laps;
        plan.RaceLaps = in.TotalLaps;
        plan.Stops = f.Stops(in.TotalLaps);
        plan.GreenTime = double(in.TotalLaps) * in.GreenLap + std::ceil(plan.Stops) * in.PitTime;
        // Yellow laps are part of the given distance, so 200 laps with 20 yellow leave 180 green.
        const int64_t green = in.TotalLaps - in.YellowLaps;
        plan.StopsWithYellow = f.StopsY(green);
        plan.YellowTime = f.YellowRaceTime(green, plan.StopsWithYellow);
        plan.LapsWithYellow = in.TotalLaps;
        return plan;
    }
    plan.Case = RaceFuelCase::Both;
    int64_t n = 0;
    double stops = 0;
    f.Search(plan, n, stops);
    // The race ends at whichever comes first, distance or time. When the distance does, the stops
    // must be recomputed for the smaller lap count.
    if (n > in.TotalLaps) {
        n = in.TotalLaps;
        stops = f.Stops(n);
    }
    plan.RaceLaps = n;
    plan.Stops = stops;
    plan.GreenTime = double(n) * in.GreenLap + std::trunc(stops + 1) * in.PitTime;
    const double yellowTime = ny * in.YellowLap;
    // Two passes: first without pit time, to get a stop count, then with it. In the example 160
    // green laps give 3.25 stops, which cost 195 and leave 155 laps; FillDuration then checks the
    // result against whole stops.
    int64_t green = PlannerLaps(std::ceil((in.Duration - yellowTime) / in.GreenLap));
    double stopsY = f.StopsY(green);
    green = PlannerLaps(std::ceil((in.Duration - yellowTime - std::ceil(stopsY * in.PitTime)) / in.GreenLap));
    stopsY = f.StopsY(green);
    f.FillDuration(plan, green, stopsY);
    // The distance limits green and yellow laps together, so any excess comes off the green ones.
    if (green + in.YellowLaps > in.TotalLaps) {
        green = in.TotalLaps - in.YellowLaps;
        stopsY = f.StopsY(green);
    }
    plan.LapsWithYellow = green + in.YellowLaps;
    plan.StopsWithYellow = stopsY;
    plan.YellowTime = f.YellowRaceTime(green, stopsY);
    return plan;
}

// --- "Calc" on the page ---------------------------------------------------------------------------

namespace {

// A planner input of the page: empty reads as 0.
struct PlannerReader
{
    const NumberFormat& format;

    std::optional<double> Decimal(const QString& typed) const
    {
        const QString text = typed.trimmed();
        if (text.isEmpty())
            return 0.0;
        std::optional<double> value = ParseDecimalText(text, format);
        if (!value)
            value = ParseDecimalText(text, NumberFormat::Point());
        // Infinity and NaN would slip past the callers' tests for negative values.
        if (value && !std::isfinite(*value))
            return std::nullopt;
        return value;
    }
    std::optional<int64_t> Whole(const QString& typed) const
    {
        const QString text = typed.trimmed();
        if (text.isEmpty())
            return 0;
        // Read as 32 bits and returned as 64, which leaves room for the planner's sums of lap
        // counts.
        const std::optional<int> value = ParseInt32Text(text);
        if (!value)
            return std::nullopt;
        return *value;
    }
    // A time text in time units.
    std::optional<double> Time(const QString& typed, int32_t divisor) const
    {
        const QString text = typed.trimmed();
        if (text.isEmpty())
            return 0.0;
        std::optional<int32_t> ms = ReadTimeTextMs(text, format);
        if (!ms)
            ms = ReadTimeTextMs(text, NumberFormat::Point());
        if (!ms)
            return std::nullopt;
        // Multiplied as a double, because milliseconds times the divisor can exceed 32 bits.
        return double(*ms) * divisor;
    }
};

} // namespace

bool PitStopsForm::Calculate()
{
    if (!c_.Model || !c_.Settings)
        return false;
    RaceModel& model = *c_.Model;
    TSessionInfo& session = model.CurrentSession;
    const bool metric = Metric();
    const int32_t divisor = SessionTimeDivisor(session);
    const PlannerReader read{c_.Format};
    // Clears the results of an earlier run so that they do not stand beside an error; the input
    // texts stay for correction. It returns false so that a caller can leave with it directly.
    const auto fail = [this](const QString& text) {
        Message(text);
        Texts.StopsRequired.clear();
        Texts.EtaGreen.clear();
        Texts.EtaYellow.clear();
        Texts.LapsWithYellow.clear();
        return false;
    };
    const auto bad = [&fail](const char* caption, const QString& text) {
        return fail(QStringLiteral("Invalid ") + QString::fromLatin1(caption) + QLatin1Char(' ') + text);
    };
    // A dismissed prompt yields the value it was opened with. For the figures that start at "0.0",
    // the check that follows then ends the calculation.
    const auto ask = [this](const char* caption, const char* usUnit, const char* metricUnit, const QString& value) {
        const QString prompt = QString::fromLatin1(caption) + QStringLiteral(" (") +
                               QString::fromLatin1(Metric() ? metricUnit : usUnit) + QLatin1Char(')');
        return AskInput(c_.Prompts, QString::fromLatin1(caption), prompt, value).value_or(value);
    };
    // Gives miles per gallon in both unit systems. A 0 remains 0, so the tests for a missing
    // economy work on the converted figure.
    const auto economy = [&](const QString& text) -> std::optional<double> {
        const std::optional<double> value = read.Decimal(text);
        if (!value)
            return std::nullopt;
        return metric ? ConvertEconomy(*value) : *value;
    };

    // 1. The inputs, every one read before anything is written.
    RaceFuelInputs in;
    in.TrackLength = session.TrackLength;
    in.PaceLaps = session.PaceLaps;
    const std::optional<double> capacity = read.Decimal(Texts.Capacity);
    // Only negative values are refused here; 0 or a blank means missing and is asked for in step
    // 2.
    if (!capacity || *capacity < 0)
        return bad("Fuel Tank Capacity", Texts.Capacity);
    in.Capacity = ToGallons(*capacity);
    std::optional<double> green = economy(Texts.Green);
    if (!green || *green < 0)
        return bad("Green Fuel Economy", Texts.Green);
    std::optional<double> yellow = economy(Texts.Yellow);
    if (!yellow || *yellow < 0)
        return bad("Yellow Fuel Economy", Texts.Yellow);
    std::optional<double> duration = read.Time(Texts.Duration, divisor);
    if (!duration)
        return bad("Race Duration", Texts.Duration);
    std::optional<double> greenLap = read.Time(Texts.GreenLapTime, divisor);
    if (!greenLap)
        return bad("Green Lap Time", Texts.GreenLapTime);
    const std::optional<double> yellowLap = read.Time(Texts.YellowLapTime, divisor);
    if (!yellowLap)
        return bad("Yellow Lap Time", Texts.YellowLapTime);
    const std::optional<int64_t> yellowLaps = read.Whole(Texts.YellowLaps);
    if (!yellowLaps || *yellowLaps < 0)
        return bad("Yellow Laps", Texts.YellowLaps);
    std::optional<int64_t> totalLaps = read.Whole(Texts.TotalLaps);
    if (!totalLaps || *totalLaps < 0)
        return bad("Race Laps", Texts.TotalLaps);
    const std::optional<double> pitTime = read.Time(Texts.PitTime, divisor);
    if (!pitTime)
        return bad("Pit Time", Texts.PitTime);

    // 2. The missing figures, asked for one after another.
    bool lengthAsked = false;
    if (!(in.TrackLength > 0)) {
        const QString typed = ask("Track Length", "miles", "km", QStringLiteral("0.0"));
        const std::optional<double> value = read.Decimal(typed);
        if (!value || !(*value > 0))
            return bad("Track Length", typed);
        in.TrackLength = ToMiles(*value);
        Texts.TrackLength = Fixed(*value, 3);
        // Remembered so that the session's track length is overwritten only when the user supplied
        // it here.
        lengthAsked = true;
    }
    if (!(in.Capacity > 0)) {
        const QString typed = ask("Fuel Tank Capacity", "gallons", "L", QStringLiteral("0.0"));
        const std::optional<double> value = read.Decimal(typed);
        if (!value || !(*value > 0))
            return bad("Fuel Tank Capacity", typed);
        in.Capacity = ToGallons(*value);
        Texts.Capacity = typed.trimmed();
    }
    if (!(*green > 0)) {
        Texts.Green = ask("Green Fuel Economy", "mpg", "L/100Km", QStringLiteral("0.0"));
        green = economy(Texts.Green);
        if (!green || !(*green > 0))
            return bad("Green Fuel Economy", Texts.Green);
    }
    if (!(*yellow > 0)) {
        Texts.Yellow = ask("Yellow Fuel Economy", "mpg", "L/100Km", QStringLiteral("0.0"));
        yellow = economy(Texts.Yellow);
        if (!yellow || !(*yellow > 0))
            return bad("Yellow Fuel Economy", Texts.Yellow);
    }
    in.GreenEconomy = *green;
    in.YellowEconomy = *yellow;
    // One of the two is enough, so the lap count is asked for only if the duration is still 0
    // after its own prompt.
    if (*duration == 0 && *totalLaps == 0) {
        Texts.Duration = ask("Race Duration", "hh:mm:ss", "hh:mm:ss", Texts.Duration);
        duration = read.Time(Texts.Duration, divisor);
        if (!duration)
            return bad("Race Duration", Texts.Duration);
        if (*duration == 0) {
            Texts.TotalLaps = ask("Race Length", "Laps", "Laps", Texts.TotalLaps);
            totalLaps = read.Whole(Texts.TotalLaps);
            if (!totalLaps || *totalLaps < 0)
                return bad("Race Laps", Texts.TotalLaps);
        }
        if (*duration == 0 && *totalLaps == 0)
            return fail(QStringLiteral("Race Distance or Duration must be entered"));
    }
    // A race given in laps can be planned without a lap time, but a timed race divides its
    // duration by it.
    if (*totalLaps == 0 && *greenLap == 0) {
        Texts.GreenLapTime = ask("Green Lap Time", "m:ss.zzz", "m:ss.zzz", Texts.GreenLapTime);
        greenLap = read.Time(Texts.GreenLapTime, divisor);
        if (!greenLap || *greenLap < 1)
            return fail(QStringLiteral("Green Lap Time must be entered"));
    }
    in.Duration = *duration;
    in.GreenLap = *greenLap;
    in.YellowLap = *yellowLap;
    in.YellowLaps = *yellowLaps;
    in.TotalLaps = *totalLaps;
    in.PitTime = *pitTime;

    // 3. The plan, then every value it changes.
    const std::optional<RaceFuelPlan> plan = PlanRaceFuel(in);
    if (!plan)
        return fail(QStringLiteral("TotalLaps or Race Duration Required"));
    {
        // Taken only now, so no prompt is open while the lock is held, and released before the
        // settings and texts are written.
        const auto lock = Lock();
        model.DefaultFuelCapacity = in.Capacity;
        if (lengthAsked)
            session.TrackLength = in.TrackLength;
        // In the laps case the count is the user's own input, so the session is left alone.
        // Otherwise the planned count may reach the planner's limit of 1e12 and is clamped to fit
        // 32 bits.
        if (plan->Case != RaceFuelCase::Laps)
            session.TotalLaps = static_cast<int32_t>(std::clamp<int64_t>(plan->RaceLaps, 0, INT32_MAX));
    }
    // Clamped before the conversion, since a double outside the range of int has no defined
    // result. This is the setting PostPitForm shows as its Start.
    c_.Settings->PitStopTime = static_cast<int>(std::clamp(in.PitTime, 0.0, double(INT32_MAX)));
    Texts.TotalLaps = QString::number(plan->RaceLaps);
    Texts.StopsRequired = FormatFixedPoint(plan->Stops, 3, 1, c_.Format) + QStringLiteral(" stops");
    if (!plan->Settled)
        Texts.StopsRequired += QStringLiteral(" (estimate: the lap count did not settle)");
    // Back from time units to seconds: 7224000 units with a divisor of 1 are 7224 seconds.
    const auto eta = [&](double time) { return FormatSeconds(time / 1000.0 / divisor, true, 3, c_.Format); };
    Texts.EtaGreen = eta(plan->GreenTime);
    Texts.EtaYellow = eta(plan->YellowTime);
    Texts.LapsWithYellow = QString::number(plan->LapsWithYellow) + QStringLiteral("L (") +
                           FormatFixedPoint(plan->StopsWithYellow, 2, 1, c_.Format) + QStringLiteral(" PS)");
    return true;
}
