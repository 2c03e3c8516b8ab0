/*
 * Turns the race model into the display list of one refresh and finds the car behind a click.
 * BuildLinearMap fixes the layout, picks the reference car, sums the gaps round the track into the
 * zones, and derives the range and from it the signed scale. The drawing steps then append items
 * in paint order: background and axis, bands, cars, and the team's post-pit line last. They share
 * the LinearBuild state and one rule: a gap is drawn at R - gap * Scale, so a positive gap lies
 * behind the reference. LinearMapHitCar later reads the zones the car step left.
 */
#include "trackmap/lineargapmap.h"

#include "model/classes.h"
#include "model/fuelmodel.h"
#include "model/racemodel.h"
#include "model/trackmapstate.h"
#include "shared/colours.h"
#include "shared/rounding.h"
#include "shared/timetext.h"
#include "trackmap/carmarker.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

constexpr uint32_t kLinearRed = 0x0000FF;
constexpr uint32_t kLinearYellow = 0x00FFFF;
constexpr uint32_t kLinearWhite = 0xFFFFFF;
constexpr uint32_t kLinearBlack = 0x000000;
constexpr double kLinearMsPerDay = 86400000.0;

bool LinearInPit(const QString& status)
{
    return status.compare(u"IN PIT", Qt::CaseInsensitive) == 0;
}

int MillisecondOf(double now)
{
    // The day count becomes whole milliseconds and the remainder is the place within the current
    // second, 0 to 999 for a time that is not negative. Marker takes its blink phases from it.
    return int(std::fmod(std::floor(now * kLinearMsPerDay + 1e-6), 1000.0));
}

// The working state of one refresh.
struct LinearBuild
{
    // BuildLinearMap fills these first six members by position, so their order must match its
    // initialiser list. They are references into its arguments and its result, so the struct must
    // not outlive that call.
    const LinearMapFrame& frame;
    const LinearMapOptions& options;
    RaceModel& model;
    const ArrayOfCompetitors& cars;
    LinearMapDisplay& out;
    // Has the same indexes as `cars`. BuildLinearMap resizes it before any step runs, so a checked
    // competitor index is valid for both lists.
    QList<THitZone>& zones;
    double divisor = 1;   // time units per millisecond
    int W = 0;            // label unit
    int CW = 0;
    int CH = 0;
    // Cars sets it to R at its start and Marker moves it one label width for each marker it puts
    // in the pit row, so the result depends on the drawing order.
    int pitRow = 0;       // Q
    uint32_t outline = 0; // the previous car's outline
    int team = -1;        // the team car's index, -1 none

    bool Horizontal() const { return options.Horizontal; }
    double Second() const { return 1000 * divisor; }

    // A point from a place along the axis and one across it.
    QPoint At(int along, int across) const { return Horizontal() ? QPoint(along, across) : QPoint(across, along); }
    int Extent() const { return Horizontal() ? CW : CH; }

    void Line(QPoint from, QPoint to, uint32_t colour, int alpha = 255)
    {
        LinearMapItem item;
        item.Kind = LinearMapItemKind::Line;
        item.From = from;
        item.To = to;
        item.Colour = colour;
        item.Alpha = alpha;
        out.Items.push_back(item);
    }
    // A line across the whole buffer at `along`.
    void Across(int along, uint32_t colour, int alpha = 255)
    {
        Line(At(along, 0), At(along, Horizontal() ? CH : CW), colour, alpha);
    }
    void Text(const QString& text, QPoint at, LinearMapAlign align, uint32_t colour)
    {
        LinearMapItem item;
        item.Kind = LinearMapItemKind::Text;
        item.Text = text;
        item.At = at;
        item.Align = align;
        item.Colour = colour;
        out.Items.push_back(item);
    }

    // Shifts once by the full period of 2 * Range. With Range 45000, a gap of 60000 becomes
    // -30000, meaning ahead instead of behind. Values exactly at either limit stay as they are,
    // and a value more than three ranges from zero is still outside after the shift.
    double Wrap(double t) const
    {
        if (t < -out.Range)
            t += 2 * out.Range;
        if (t > out.Range)
            t -= 2 * out.Range;
        return t;
    }
    // The axis end where the cars ahead of the reference appear.
    int AheadEnd() const
    {
        // Cars ahead have negative gaps, so R - gap * Scale grows with a positive scale and
        // shrinks with a negative one. A1 is the larger coordinate when horizontal but the smaller
        // when vertical, hence the opposite tests.
        const bool a1 = Horizontal() ? out.Scale > 0 : out.Scale < 0;
        return a1 ? out.A1 : out.A0;
    }
    // A0 is greater than A1 in the vertical layout, so the ends are put in order before the test.
    bool OnAxis(int along) const { return along >= std::min(out.A0, out.A1) && along <= std::max(out.A0, out.A1); }

    // True for a car whose current timing line is a pit line or not in the list. ComputeGaps gives
    // such a car gap 0 and leaves its own gap out of the running sum.
    bool Skipped(const TCompetitorInfo& car) const
    {
        const auto& lines = model.TrackModel.TimeLines;
        const int line = car.Telemetry.CurrentTimeLine;
        return line < 0 || line >= lines.size() || lines[line].IsPitLine;
    }
    // The refuelling time of the car's stop; none while the fuel it has used is not known (its
    // post-pit place is then not drawn).
    std::optional<double> FuelTime(const TCompetitorInfo& car) const
    {
        // With no flow rate, or a lap count outside the car's lap list, refuelling counts as zero
        // time and the post-pit line is still drawn. This differs from the empty result below,
        // which suppresses the line.
        if (frame.FuelFlowRate <= 0 || car.Laps < 0 || car.Laps >= car.LapTimes.size())
            return 0.0;
        const std::optional<double> used = KnownFuelUsed(car);
        if (!used)
            return std::nullopt;
        // Seconds of refuelling turned into time units: 12 used at 2 per second is 6 s, or 6000
        // units with a divisor of 1.
        return *used / frame.FuelFlowRate * 1000 * divisor;
    }

    int ChooseReference() const;
    void ComputeGaps();
    void Axis();
    void Bands(const QList<TTimeRange>& ranges);
    void BandPiece(int from, int to, uint32_t colour, int alpha, const QString& failure);
    void Cars();
    QRect Marker(int index, int along, int across, uint32_t& fill);
    void PostPit(int index, double gap, uint32_t fill);
    void TeamPostPit();
};

// The order of preference is the first car of the view order (only with LeaderOnTop in an "R"
// session), then the team car, then the first car again as a fallback. Places count from 1, so the
// list needs more than one entry. The team index must be set before the call.
int LinearBuild::ChooseReference() const
{
    const TArrayOfScoreboard& order = model.ViewOrder();
    auto valid = [&](int index) { return index >= 0 && index < cars.size(); };
    if (options.LeaderOnTop && model.CurrentSession.RunType == u"R" && order.size() > 1 &&
        valid(order[1].CompetitorIndex))
        return order[1].CompetitorIndex;
    if (team >= 0)
        return team;
    if (order.size() > 1 && valid(order[1].CompetitorIndex))
        return order[1].CompetitorIndex;
    return -1;
}

// Walks the track order once round, starting just behind the reference, and gives each car the sum
// of the gaps so far. With gaps of 2000 and 3000 for the two cars behind and 85000 for the
// reference itself, the cars get 2000 and 5000 and the whole circle is 90000. When the reference
// has no valid place in the order, it returns early: the zones keep their earlier gaps and Range
// stays at its starting value.
void LinearBuild::ComputeGaps()
{
    const TArrayOfScoreboard& order = model.LeaderTrackOrder;
    if (out.Reference < 0)
        return;
    const TCompetitorInfo& reference = cars[out.Reference];
    const int k = reference.TrackPosition;
    if (k < 1 || k >= order.size() || order[k].CompetitorIndex < 0 || order[k].CompetitorIndex >= cars.size())
        return;
    double v = 0;
    auto add = [&](int p, double floor) {
        const int c = order[p].CompetitorIndex;
        if (c < 0 || c >= cars.size())
            return;
        const TCompetitorInfo& car = cars[c];
        if (Skipped(car)) {
            zones[c].Gap2Us = 0;
            return;
        }
        // A car that entered its section a whole `floor` or more before the reference adds
        // nothing, so an old gap does not stretch the circle. With the reference at 500000 and a
        // floor of 90000, a car at 410000 or earlier is left out and gets the same sum as the car
        // before it.
        if (double(car.SectionEntryElapsed) > double(reference.SectionEntryElapsed) - floor)
            v += car.GapOnTrack;
        zones[c].Gap2Us = v;
    };
    const double lastLap = double(reference.LastLapTime);
    // Cars after the reference in the order come first, then those from place 1 up to it, so the
    // running sum continues across the end of the list. `floor` has a minimum because the last lap
    // time can be too small to use.
    for (int p = k + 1; p < order.size(); ++p)
        add(p, std::max(lastLap, 60000 * divisor));
    for (int p = 1; p < k; ++p)
        add(p, std::max(lastLap, 10.0));
    const int own = order[k].CompetitorIndex;
    // The reference's own gap closes the circle. It goes into the sum for the range only, because
    // its zone must read 0.
    if (!Skipped(cars[own]))
        v += cars[own].GapOnTrack;
    zones[own].Gap2Us = 0;
    // Range is only ever raised here, from the one second set by BuildLinearMap. A circle of 90000
    // gives 90000 each way in the one-lap mode and 45000 in the half-lap mode, where 2 * Range is
    // then exactly one lap for Wrap.
    if (options.PlusMinusOneLap) {
        if (v > out.Range)
            out.Range = v;
    } else if (v / 2 > out.Range) {
        out.Range = v / 2;
    }
}

void LinearBuild::Axis()
{
    // The fill must be the first item, since it covers whatever was painted before it.
    LinearMapItem fill;
    fill.Kind = LinearMapItemKind::Fill;
    fill.Colour = options.Background;
    out.Items.push_back(fill);
    const uint32_t fg = options.Foreground;
    Line(At(out.A0, out.AxisLine), At(out.A1, out.AxisLine), fg);
    // Three neighbouring lines make the reference mark three pixels wide.
    for (int d = -1; d <= 1; ++d)
        Across(out.R + d, options.TeamColor);

    // End marks and their labels.
    Line(At(out.A0, out.Lo), At(out.A0, out.Hi), fg);
    Line(At(out.A1, out.Lo), At(out.A1, out.Hi), fg);
    const QString L = out.AxisLabel;
    const bool positive = out.Scale > 0;
    const QString zeroOrPlus = options.LeaderOnTop ? QStringLiteral("0") : u'+' + L;
    if (Horizontal()) {
        Text(positive ? u'-' + L : u'+' + L, QPoint(10, CH - W), LinearMapAlign::Left, fg);
        Text(positive ? zeroOrPlus : u'-' + L, QPoint(out.A1, CH - W), LinearMapAlign::Right, fg);
    } else {
        Text(positive ? u'-' + L : zeroOrPlus, QPoint(5, out.A0 - frame.XHeight), LinearMapAlign::Left, fg);
        Text(positive ? u'+' + L : zeroOrPlus, QPoint(5, 10), LinearMapAlign::Left, fg);
    }

    if (!options.Ticks)
        return;
    const double unit = out.TickStep * Second();
    // Number of ticks on each side of the reference. A Range of 45000 with 5 s steps and a divisor
    // of 1 gives 45000 / 5000 = 9.
    const int64_t n = TruncToInt64(out.Range) / std::max<int64_t>(1, TruncToInt64(unit));
    const int every = out.TickStep == 1 ? 5 : 10;
    const int half = RoundToInt(W / 2.0);
    for (int64_t i = 1; i <= n; ++i) {
        const int d = TruncToInt(double(i) * unit * out.Scale);
        // Long ticks fall on every fifth second with 1 s steps and on every tenth with 5 s steps,
        // so in the second case every other tick is long.
        const int reach = (i * out.TickStep) % every == 0 ? W : half;
        for (int along : {out.R - d, out.R + d})
            Line(At(along, out.AxisLine - reach), At(along, out.AxisLine + reach), fg);
    }
}

void LinearBuild::BandPiece(int from, int to, uint32_t colour, int alpha, const QString& failure)
{
    // Callers pass the two ends in either order, because the sign of the scale decides which is
    // smaller; the rectangle needs them sorted.
    const int lo = std::min(from, to);
    const int hi = std::max(from, to);
    LinearMapItem item;
    item.Kind = LinearMapItemKind::Rect;
    item.Rect = Horizontal() ? QRect(QPoint(lo, 0), QPoint(hi, out.AxisLine))
                             : QRect(QPoint(out.AxisLine, lo), QPoint(CW, hi));
    item.Colour = colour;
    item.Alpha = alpha;
    item.FailureText = failure;
    out.Items.push_back(item);
}

void LinearBuild::Bands(const QList<TTimeRange>& ranges)
{
    const int extent = Extent();
    // Tests against the whole client extent, not the axis ends, so a band may cover the margins
    // beyond the axis.
    auto inside = [extent](int p) { return p >= 0 && p < extent; };
    for (const TTimeRange& range : ranges) {
        const double start = Wrap(range.StartTime);
        const double end = Wrap(range.EndTime);
        const int a = out.R - RoundToInt(start * out.Scale);
        const int b = out.R - RoundToInt(end * out.Scale);
        const QString failure = QStringLiteral("ERROR drawing Custom Time Range:") + QString::number(a) + u':' +
                                QString::number(b);
        if (inside(a) && inside(b)) {
            // Wrapping moved the end before the start: the band runs out over both axis ends.
            if (start <= end) {
                BandPiece(a, b, range.Color, 64, failure);
            } else {
                // With Range 45000, Scale 0.01, R 460 and a 920 pixel extent, a band from 40000 to
                // 50000 wraps to 40000 and -40000, at pixels 60 and 860. It is drawn as 0 to 60
                // and 860 to 920.
                BandPiece(0, std::min(a, b), range.Color, 64, failure);
                BandPiece(std::max(a, b), extent, range.Color, 64, failure);
            }
        } else if (inside(a) || inside(b)) {
            const int in = inside(a) ? a : b;
            const int outside = inside(a) ? b : a;
            const int alpha = inside(a) ? 64 : 128;
            // The end that left the window comes back in from the other side. With an extent of
            // 920, a start at 800 and an end at 1000, one piece runs from 800 to 920 and a second
            // from 0 to 80. The second is dropped if the moved end is still outside.
            const int moved = outside >= extent ? outside - extent : outside + extent;
            BandPiece(in, outside >= extent ? extent : 0, range.Color, alpha, failure);
            if (inside(moved))
                BandPiece(outside >= extent ? 0 : extent, moved, range.Color, alpha, failure);
        }
        // The caption stands at the band's start and is added even if no rectangle was, which
        // happens when both ends lie outside.
        if (range.Description.isEmpty())
            continue;
        const uint32_t colour = ContrastColour(range.Color, options.FontColour);
        if (Horizontal())
            Text(range.Description, QPoint(a, out.Lo + 2 * W), LinearMapAlign::Centre, colour);
        else
            Text(range.Description, QPoint(CW - W, a), LinearMapAlign::Right, colour);
    }
}

// Colours, place and shape of one car's marker (the nested marker step); returns its zone.
QRect LinearBuild::Marker(int index, int along, int across, uint32_t& fill)
{
    const TCompetitorInfo& car = cars[index];
    const TSessionInfo& view = model.ViewSession;
    const int r = RoundToInt(0.75 * frame.NumberHeight);
    const int m = MillisecondOf(frame.Now);
    // True while the millisecond is below twice the flash rate. At 300, 450 / 300 / 2 is 0 (first
    // phase) and 700 / 300 / 2 is 1 (second). From a rate of 500 up, the whole second is first
    // phase. The lower limit of 1 prevents a division by zero.
    const bool firstPhase = (m / std::max(1, options.FlashRate)) / 2 == 0;
    const bool teamCar = index == team;
    const bool race = view.RunType == u"R";
    const uint32_t defaultColour = uint32_t(model.DefaultCarColor);

    // 1. Colours.
    uint32_t F = 0;
    // Starts from the outline the previous marker ended with, which the contrast calls take as
    // input. Changing the order of the cars can therefore change outlines.
    uint32_t O = outline;
    if (!teamCar) {
        if (options.HighlightTeamCars && InCarList(model.TeamCars, car.Number)) {
            F = options.HighlightColor;
            O = ContrastColour(F, O);
        } else if (model.ClassTable.size() > 1 && uint32_t(car.CarColor) == defaultColour) {
            F = uint32_t(ClassColour(model, car.ClassName));
            O = uint32_t(car.PenColor);
        } else {
            F = uint32_t(car.CarColor);
            O = uint32_t(car.PenColor);
        }
    } else {
        F = options.TeamColor;
        O = ContrastColour(F, O);
    }
    // Comes after the choice above, so it also replaces the team and highlight colours.
    if (car.Position == 1)
        F = options.LeaderColor;

    // 2. Pit lane.
    bool passAroundAllowed = true;
    if (car.Telemetry.LastLine.startsWith(u'P') || LinearInPit(car.Status)) {
        if (!teamCar) {
            F = uint32_t(frame.Map->PitColor);
            passAroundAllowed = false;
        }
        // A pit car gives up its gap position and joins a row outside the axis. The row starts at
        // R and advances by W: with R 460 and W 24, horizontal cars stand at 460, 436, 412. The
        // team car keeps its own fill here.
        along = pitRow;
        across = Horizontal() ? CH - W : W;
        pitRow += Horizontal() ? -W : W;
        if (car.Position == 1 && model.CurrentSession.RunType == u"R")
            O = options.LeaderColor;
    }
    // 3.
    O = ContrastColour(F, O);

    // 4. Slow in its section: blinks.
    if (options.HighlightSlowCarsInSection && SlowInItsSection(model, car, options.SlowThreshold)) {
        // Overrides the pit and leader colours set above, so this step has to stay after them.
        if (!firstPhase) {
            F = kLinearWhite;
            O = options.SlowCarColor;
        } else {
            F = options.SlowCarColor;
        }
    }

    // 5. Shape.
    bool slow = false;
    if (options.HighlightSlowCars) {
        // What counts as slow depends on the run type: a lap or more behind the leader in "R", and
        // no lap yet or fewer laps than at the last stop in "P". "Q" uses the same lap test, but
        // not on an oval.
        const bool lapsBeforePit = car.Laps < car.LastPitLap || car.Laps == 0;
        if (view.RunType == u"R")
            slow = car.LapsBehindLeader >= 1;
        else if (view.RunType == u"P")
            slow = lapsBeforePit;
        else if (view.RunType == u"Q")
            slow = !model.TrackModel.Oval && lapsBeforePit;
    }
    // A class leader counts as well as the overall one, so several diamonds can appear in one
    // race.
    const bool leader = race && (car.LiveProjectedRank == 1 || car.ProjectedClassRank == 1);
    const bool passAround = passAroundAllowed && options.PassAroundEligible &&
                            model.CurrentSession.RunType == u"R" && model.CurrentSession.TrackStatus == u"Y" &&
                            car.MapHighlight;
    MarkerPaint paint;
    paint.W = r;
    paint.H = r;
    paint.EdgeWidth = options.EdgeWidth;
    paint.FirstHalf = m < 500;
    MarkerShape shape = MarkerShape::Circle;
    const int alpha = std::clamp(options.CarAlpha, 0, 255);
    paint.Alpha = alpha;
    // Slow wins over leader: a leading car marked slow gets a square, and neither the full opacity
    // nor the caution flash.
    if (!slow && leader) {
        shape = MarkerShape::Diamond;
        paint.Alpha = 255;
        if (F != options.LeaderColor)
            O = options.LeaderColor;
        if (options.FlashLeaderUnderCaution && view.TrackStatus.startsWith(u'Y') && firstPhase) {
            F = kLinearRed;
            O = kLinearYellow;
            paint.Flash = true;
        }
    } else {
        if (slow) {
            shape = MarkerShape::Square;
            // Only a car still in the default colour is repainted, so class, team, highlight and
            // leader colours survive. In a race the square alone marks it.
            if (!teamCar && !LinearInPit(car.Status) && F == defaultColour && !race) {
                F = options.SlowCarColor;
                O = kLinearBlack;
            }
        } else if (car.Position == 1 && F != options.LeaderColor) {
            O = options.LeaderColor;
        }
        // Sits in the branch for cars without a diamond, so a leader drawn as a diamond gets no
        // ring. It comes last in order to override the slow colours.
        if (passAround && (slow || car.Position != 1)) {
            F = frame.Map->PassAroundColor;
            paint.Ring = true;
        }
    }
    // Turns the axis-relative place back into screen coordinates; the checks and the zone below
    // work in pixels of the window.
    paint.X = Horizontal() ? along : across;
    paint.Y = Horizontal() ? across : along;
    paint.Fill = F;
    paint.Outline = O;
    outline = O;
    // Handed back so that PostPit can draw the car's line in the colour its marker ended up with.
    fill = F;

    LinearMapItem item;
    item.Kind = LinearMapItemKind::Marker;
    item.Shape = shape;
    item.Paint = paint;
    item.Car = index;
    item.Text = car.Number;
    // The number is written only if the marker's centre lies strictly inside the window; the
    // marker item itself is added either way.
    item.WriteNumber = paint.X > 0 && paint.X < CW && paint.Y > 0 && paint.Y < CH;
    item.NumberColour = ContrastColour(F, uint32_t(car.PenColor));
    out.Items.push_back(item);

    // The zone follows the shape: with r = 12 a circle reaches 6 pixels from its centre and the
    // other shapes 12. Both corners belong to the rectangle, so its sides are 13 or 25 pixels.
    const int half = shape == MarkerShape::Circle ? r / 2 : r;
    return QRect(QPoint(paint.X - half, paint.Y - half), QPoint(paint.X + half, paint.Y + half));
}

void LinearBuild::PostPit(int index, double gap, uint32_t fill)
{
    const TCompetitorInfo& car = cars[index];
    if (LinearInPit(car.Status))
        return;
    // The team test comes first because cars[team] must not be read with an index of -1.
    const bool myClass = options.PostPitForMyClass && team >= 0 && car.ClassName == cars[team].ClassName;
    const bool selected = options.PostPitForSelected && car.Selected;
    if (!myClass && !selected)
        return;
    const std::optional<double> fuel = FuelTime(car);
    if (!fuel)
        return;
    // Place on the track after a stop made now. A gap of 20000, a stop of 30000 and 5000 of
    // refuelling make 55000, which a Range of 45000 wraps to -35000: the car would come out 35 s
    // ahead of the reference, with a divisor of 1.
    const double t = Wrap(gap + frame.PitStopTime + *fuel);
    const int along = out.R - TruncToInt(t * out.Scale);
    Across(along, fill, 128);
    const QString text = QStringLiteral("(#") + car.Number + u')';
    if (Horizontal())
        Text(text, QPoint(along, 10 + W), LinearMapAlign::Centre, fill);
    else
        Text(text, QPoint(CW - W, along), LinearMapAlign::Right, fill);
}

void LinearBuild::TeamPostPit()
{
    if (team < 0 || LinearInPit(cars[team].Status))
        return;
    const TCompetitorInfo& car = cars[team];
    const std::optional<double> fuel = FuelTime(car);
    if (!fuel)
        return;
    const double t = Wrap(frame.PitStopTime + *fuel);
    const QString text = QStringLiteral("PostPit (#") + car.Number + u')';
    auto line = [&](int along) {
        Across(along, options.TeamColor);
        if (Horizontal())
            Text(text, QPoint(along, 10), LinearMapAlign::Centre, options.TeamColor);
        else
            Text(text, QPoint(CW - W, along), LinearMapAlign::Right, options.TeamColor);
    };
    line(out.R - TruncToInt(t * out.Scale));
    if (options.PlusMinusOneLap)
        line(AheadEnd() - RoundToInt(t * out.Scale));
}

// Goes through the cars in track order, because stacking compares each car with the one before it.
// ComputeGaps and the final Scale must come first. Each drawn car's zone is replaced by the
// rectangle of its last marker.
void LinearBuild::Cars()
{
    const TArrayOfScoreboard& order = model.LeaderTrackOrder;
    const double s = out.Scale;
    double previous = out.Range; // P
    int previousAcross = out.AxisLine;
    pitRow = out.R;
    for (int p = 1; p < order.size(); ++p) {
        const int c = order[p].CompetitorIndex;
        if (c < 0 || c >= cars.size())
            continue;
        const TCompetitorInfo& car = cars[c];
        THitZone& zone = zones[c];
        double g = zone.Gap2Us;
        if (Horizontal() && out.Reference >= 0 && zone.Nr == cars[out.Reference].ActiveNumber && g != 0)
            out.Caption = QStringLiteral("Linear Map - Car #") + zone.Nr + QStringLiteral(" Gap2Us: ") +
                          QString::number(g, 'f', 3);
        // In the half-lap mode a car more than half a lap behind is shown as ahead. The one-lap
        // mode keeps the full gap and adds a second marker further down.
        if (!options.PlusMinusOneLap)
            g = Wrap(g);
        const int along = out.R - RoundToInt(g * s);
        uint32_t fill = 0;
        if (!options.PlusMinusOneLap && !OnAxis(along)) {
            // The car is off the axis, for instance with a narrow custom scale. An empty rectangle
            // keeps clicks from finding it at its earlier place, while its post-pit line may still
            // be drawn.
            zone.Zone = QRect();
            zone.Nr = car.ActiveNumber;
            PostPit(c, g, fill);
            continue;
        }
        // Label stacking across the axis.
        const bool collides = (s > 0 && previous - along >= 0 && previous - along < W) ||
                              (s < 0 && along - previous >= 0 && along - previous < W);
        int across = out.AxisLine;
        // Closer than one label width to the previous car, the marker moves one row away from that
        // car's row. With W 24, places 500 and 490 collide and the second goes 24 pixels higher in
        // the horizontal layout. Past the Lo or Hi limit, or for a class leader, it returns to the
        // axis line.
        if (collides) {
            across = previousAcross + (Horizontal() ? -W : W);
            const bool past = Horizontal() ? across < out.Lo : across > out.Hi;
            if (past || car.ProjectedClassRank == 1)
                across = out.AxisLine;
        }
        previousAcross = across;
        previous = along;
        zone.Zone = Marker(c, along, across, fill);
        zone.Nr = car.ActiveNumber;

        if (options.PlusMinusOneLap && ((options.LeaderOnTop && options.ReverseDirection) || c != out.Reference) &&
            !LinearInPit(car.Status)) {
            int second = 0;
            // The copy stands one lap away. With Range 90000, Scale 0.005, R 460 and the ahead end
            // at 910, a gap of 20000 puts the first marker at 360 and the copy at 810, which is
            // the place of -70000.
            if (g > 0) {
                second = AheadEnd() - RoundToInt(g * s);
            } else {
                const int j = Horizontal() ? (options.LeaderOnTop ? 1 : 2) : (c == out.Reference ? 1 : 2);
                g += j * out.Range;
                second = out.R + RoundToInt(g * s);
            }
            // The copy's rectangle replaces that of the first marker, so a click on the first is
            // found only by the shifted search in LinearMapHitCar.
            zone.Zone = Marker(c, second, across, fill);
        }
        PostPit(c, g, fill);
    }
}

} // namespace

LinearMapDisplay BuildLinearMap(const LinearMapFrame& frame, const LinearMapOptions& options,
                                const QList<TTimeRange>& ranges, QList<THitZone>& zones)
{
    LinearMapDisplay out;
    // These early returns leave Draw false and the zones untouched.
    if (!frame.Visible || !frame.Model || !frame.Map)
        return out;
    RaceModel& model = *frame.Model;
    if (model.CompetitorList.isEmpty() || model.CurrentSession.TimeDivisor == 0)
        return out;
    const ArrayOfCompetitors& cars = model.ViewCompetitors();
    zones.resize(cars.size());
    out.Draw = true;

    LinearBuild b{frame, options, model, cars, out, zones};
    // At least 1, since it is later divided by; the check above looks at the current session,
    // while this value comes from the viewed one.
    b.divisor = std::max(model.ViewSession.TimeDivisor, 1);
    b.W = frame.LabelWidth;
    b.CW = frame.Client.width();
    b.CH = frame.Client.height();
    if (model.TeamCarIndex >= 0 && model.TeamCarIndex < cars.size())
        b.team = model.TeamCarIndex;
    out.Reference = b.ChooseReference();
    out.Caption = QStringLiteral("Linear Map - Car ") + (out.Reference >= 0 ? cars[out.Reference].Number : QString());

    const int CW = b.CW;
    const int CH = b.CH;
    const int W = b.W;
    if (options.Horizontal) {
        out.A0 = 10;
        out.A1 = CW - 10;
        // With LeaderOnTop the reference sits on the A1 end and the whole axis serves the cars
        // behind it; otherwise it sits in the middle.
        out.R = options.LeaderOnTop ? CW - 10 : CW / 2;
        out.AxisLine = CH - 2 * W;
        out.Lo = 10;
        out.Hi = CH - W;
    } else {
        out.A0 = CH - 10;
        out.A1 = 10;
        out.R = options.LeaderOnTop ? 10 : CH / 2;
        out.AxisLine = 2 * W;
        out.Lo = W;
        out.Hi = CW - W;
    }

    if (options.DistanceGap) {
        // Drawn as the cleared buffer alone.
        out.Range = options.PlusMinusOneLap ? model.TrackModel.TrackLength : model.TrackModel.TrackLength / 2;
        LinearMapItem fill;
        fill.Kind = LinearMapItemKind::Fill;
        fill.Colour = options.Background;
        out.Items.push_back(fill);
        return out;
    }
    // Lower limit of one second for the range. ComputeGaps can only raise it, so the scale is not
    // divided by zero even when no gap is known.
    out.Range = b.Second();
    b.ComputeGaps();

    // Negative in the vertical layout, where A1 is above A0. The sign passes into Scale and makes
    // gaps behind the reference run downwards.
    const double axis = double(out.A1 - out.A0);
    // The custom value covers half the axis: 30 s on a 900 pixel axis with a divisor of 1 is 450 /
    // 30000 = 0.015 pixels per unit. It replaces the measured range for the scale only; Wrap and
    // the tick count still use Range.
    if (options.CustomScale && options.CustomScaleSeconds > 0)
        out.Scale = (axis / 2) / (options.CustomScaleSeconds * b.Second());
    else if (out.Range > 0)
        out.Scale = options.LeaderOnTop ? axis / out.Range : (axis / 2) / out.Range;
    // With a divisor of 1 the limit means 10 pixels per second: above it there is a tick for each
    // second, at or below it one for every five.
    out.TickStep = std::abs(out.Scale) > 0.01 ? 1 : 5;
    // Changing the sign mirrors every place about R, because each is computed as R - gap * Scale.
    if (options.ReverseDirection)
        out.Scale = -out.Scale;
    // The label tells the gap from the reference to the farther axis end: half the axis, or the whole
    // axis when the reference sits at one end ("Leader On Top").
    const double reach = std::max(std::abs(out.R - out.A0), std::abs(out.A1 - out.R));
    // A 450 pixel reach at 0.01 pixels per unit is 45000 units, or 45 s with a divisor of 1. A
    // zero scale, from an axis without length, leaves the label empty.
    if (out.Scale != 0)
        out.AxisLabel = FormatSeconds(std::abs(reach / out.Scale) / 1000 / b.divisor, true, 0) + u's';

    // The call order is the paint order: bands tint the axis, markers lie over the bands and the
    // team's post-pit line over the markers.
    b.Axis();
    b.Bands(ranges);
    b.Cars();
    b.TeamPostPit();
    return out;
}

int LinearMapHitCar(const QList<THitZone>& zones, QPoint at, QSize client, bool horizontal)
{
    auto find = [&zones](QPoint point) {
        // The lowest index wins when zones overlap. Empty zones, those of cars not placed, are
        // passed over.
        for (int i = 0; i < zones.size(); ++i)
            if (!zones[i].Zone.isEmpty() && zones[i].Zone.contains(point))
                return i;
        return -1;
    };
    if (const int hit = find(at); hit >= 0)
        return hit;
    const int halfWidth = client.width() / 2;
    // In the horizontal one-lap view a car's two markers are half the width less 10 pixels apart.
    // In a 920 pixel window, a click at 360 is tried again at 360 + 460 - 10 = 810, where the zone
    // of the copy lies.
    QPoint shifted(at.x() + halfWidth - 10, at.y());
    if (at.x() > halfWidth)
        shifted = horizontal ? QPoint(at.x() - halfWidth + 10, at.y()) : QPoint(at.x(), at.y() + client.height() / 2 + 10);
    return find(shifted);
}
