/*
 * Picks the two laps an overlay compares and turns section times into the colours, texts and
 * positions of the map's labels. ChooseOverlayLaps hands the request to an OverlayChooser, which
 * finds the reference lap, copies both laps, computes their delta and fills an OverlayChoice with
 * the caption. The colour and text functions take laps A and B and a section index, and the
 * geometry functions work on plain metres or pixels without the model. Times are in session units,
 * so SessionTimeDivisor enters wherever they are turned into seconds or speeds.
 */
#include "trackmap/comparemap.h"

#include "model/bestsections.h"
#include "model/competitorregistry.h"
#include "model/deltas.h"
#include "model/racemodel.h"
#include "model/rankrules.h"
#include "model/timeunits.h"
#include "shared/gaptext.h"
#include "shared/rounding.h"

#include <algorithm>
#include <cstdlib>
#include <optional>

namespace {

constexpr double kKphPerMph = 1.609344;
constexpr double kMillisecondsPerHour = 3600000.0;

} // namespace

// The time must not be 0, so callers check it first. With a divisor of 1, half a mile in 9000
// units is 0.5 × 3600000 / 9000 = 200 mph, or about 321.87 km/h in a metric session.
double SectionSpeed(const TSessionInfo& session, double miles, double time)
{
    const double speed = miles * kMillisecondsPerHour * SessionTimeDivisor(session) / time;
    return session.Metric ? speed * kKphPerMph : speed;
}

// The index is tested before the list is read, so a negative index or one past the end gives
// false. Callers use this as the guard for dividing by a section time.
bool LapHasSectionTime(const TLapTimes& lap, qsizetype i)
{
    return i >= 0 && i < lap.Sections.size() && lap.Sections[i].SectionTime > 0;
}

// The delta is used only when it has a record for every track section, because its ranks order the
// losses. A rank other than 1 to 3 falls to the common loss colour.
uint32_t CompareSectionColour(const TLapTimes& a, const TLapTimes& b, const TLapTimes& delta, qsizetype i,
                              qsizetype trackSections, const DeltaColours& colours, uint32_t trackColour, bool label)
{
    if (delta.Sections.size() == trackSections && i >= 0 && i < trackSections) {
        const TSectionTimes& loss = delta.Sections[i];
        if (loss.SectionTime > 0) {
            switch (loss.SectionRank) {
            case 1:
                return colours.DeltaR1;
            case 2:
                return colours.DeltaR2;
            case 3:
                return colours.DeltaR3;
            default:
                return colours.DeltaR;
            }
        }
        return label || (LapHasSectionTime(a, i) && LapHasSectionTime(b, i)) ? colours.DeltaG : trackColour;
    }
    // Without a full delta the two times are compared directly. There are no ranks then, so a loss
    // gets DeltaR whatever its size, and equal times count as no loss.
    if (i >= 0 && i < a.Sections.size() && LapHasSectionTime(b, i))
        return a.Sections[i].SectionTime > b.Sections[i].SectionTime ? colours.DeltaR : colours.DeltaG;
    return trackColour;
}

// The rank of the loss plays no part here, unlike in CompareSectionColour. Without a delta record
// for the section the result is a fixed red or green, whatever colours are passed in.
uint32_t CompareTrapColour(const TLapTimes& a, const TLapTimes& b, const TLapTimes& delta, qsizetype i,
                           const DeltaColours& colours, uint32_t trackColour)
{
    if (i >= 0 && i < delta.Sections.size())
        return delta.Sections[i].SectionTime > 0 ? colours.DeltaR : colours.DeltaG;
    if (i >= 0 && i < a.Sections.size() && LapHasSectionTime(b, i))
        return a.Sections[i].SectionTime > b.Sections[i].SectionTime ? 0x0000FFu : 0x008000u;
    return trackColour;
}

namespace {

// Callers cap the decimals with their own upper limit; a negative setting is raised to 0 here.
QString Fixed(double value, int decimals)
{
    return FormatFixedPoint(value, 6, std::max(decimals, 0));
}

// The sign is turned so that a slower A reads negative: 10200 against 10000 gives -2. The caller
// must have checked that b is above 0.
QString PercentText(double a, double b, int reportDigits)
{
    return Fixed((a - b) / b * -100.0, std::min(reportDigits, 2));
}

// (1 / a − 1 / b) × length in mph or km/h: above 0 when A is faster.
double SpeedDifference(const TSessionInfo& session, double miles, double a, double b)
{
    const double perTime = (1.0 / a - 1.0 / b) * miles * kMillisecondsPerHour * SessionTimeDivisor(session);
    return session.Metric ? perTime * kKphPerMph : perTime;
}

} // namespace

// The index must be a valid track section, as it is used without a check, while the laps may have
// fewer sections. The name and A's rank are written first, so a section without both times still
// gets a first line and leaves the second empty.
CompareLabelText CompareSectionText(const RaceModel& model, const TLapTimes& a, const TLapTimes& b,
                                    const TLapTimes& delta, qsizetype i, const CompareMapOptions& options)
{
    const TSectionData& section = model.TrackModel.Sections[i];
    const TSessionInfo& session = model.ViewSession;
    CompareLabelText text;
    text.Caption = options.AlternateSectionNames ? section.Alias : section.Name;
    text.First = text.Caption;
    if (i < a.Sections.size() && a.Sections[i].SectionRank > 0)
        text.First += QStringLiteral(" [") + QString::number(a.Sections[i].SectionRank) + QLatin1Char(']');
    if (!LapHasSectionTime(a, i) || !LapHasSectionTime(b, i))
        return text;
    const double at = a.Sections[i].SectionTime;
    const double bt = b.Sections[i].SectionTime;
    // A time difference is positive when A is slower, but a speed difference is then negative.
    // With a divisor of 1, 10200 against 10000 units is 0.2 seconds. The digits are capped at 3
    // for a speed and at the session's own digits for a time.
    text.Second = options.ShowSpeed
                      ? Fixed(SpeedDifference(session, section.Length, at, bt), std::min(options.ReportDigits, 3))
                      : Fixed((at - bt) / 1000.0 / SessionTimeDivisor(session),
                              std::min(options.ReportDigits, session.TimeDigits));
    if (!options.HidePercent) {
        text.First += QLatin1Char(' ') + PercentText(at, bt, options.ReportDigits) + QLatin1Char('%');
        // The share is written only when the lap as a whole is lost, which also keeps the division
        // off 0. A section loss of 200 in a lap loss of 800 reads -25%.
        if (delta.LapTime > 0 && i < delta.Sections.size())
            text.Second += QLatin1Char('/') +
                           Fixed(double(delta.Sections[i].SectionTime) / double(delta.LapTime) * -100.0,
                                 std::min(options.ReportDigits, 2)) +
                           QLatin1Char('%');
    }
    return text;
}

// An empty alias falls back to the trap's own name. The percent comes from the times and not from
// the speeds, but both numbers are negative when A is slower: 10000 against 9000 units gives
// -11.11%.
CompareLabelText CompareTrapText(const RaceModel& model, const TSectionData& trap, const TLapTimes& a,
                                 const TLapTimes& b, qsizetype i, const CompareMapOptions& options)
{
    const TSectionData& section = model.TrackModel.Sections[i];
    const TSessionInfo& session = model.ViewSession;
    CompareLabelText text;
    text.Caption = options.AlternateSectionNames && !section.Alias.isEmpty() ? section.Alias : trap.Name;
    text.First = text.Caption;
    if (!LapHasSectionTime(a, i) || !LapHasSectionTime(b, i))
        return text;
    const double at = a.Sections[i].SectionTime;
    const double bt = b.Sections[i].SectionTime;
    text.Second =
        Fixed(SpeedDifference(session, section.Length, at, bt), std::min(options.ReportDigits, session.TimeDigits));
    if (!options.HidePercent)
        text.Second += QLatin1Char('/') + PercentText(at, bt, options.ReportDigits) + QLatin1Char('%');
    return text;
}

SectionSpan SectionSpanOf(const TSectionData& section, double trackLengthMiles, bool wrapped)
{
    const double lap = trackLengthMiles * MetresPerMile;
    SectionSpan span;
    span.End = TruncToInt(section.EndDistance);
    // An end distance of 0 stands for the control line, so the section ends at the full lap length
    // instead.
    if (span.End == 0)
        span.End = TruncToInt(lap);
    span.Start = TruncToInt(span.End - section.Length * MetresPerMile);
    // Take a lap of 4023 m and a section of 402 m that ends at 100 m. Its start is about -302,
    // which wraps to about 3721. That lies after the end, so the end moves to 3721 too and the
    // span shrinks to one point. Mid is computed afterwards so that it follows the moved values.
    if (wrapped) {
        if (span.Start < 0)
            span.Start = TruncToInt(span.Start + lap);
        if (span.Start > span.End)
            span.End = span.Start;
    }
    span.Mid = span.Start + (span.End - span.Start) / 2;
    return span;
}

// A span from 100 to 350 with step 100 has 250 / 100 + 1 = 3 points: 100, 200 and 300, and the
// last is then replaced by 350. A span shorter than the step gives its end point alone.
QList<QPoint> SpanPoints(const QList<QPoint>& screen, const SectionSpan& span, int step)
{
    QList<QPoint> points;
    if (screen.isEmpty())
        return points;
    // A step of 0 would divide by zero below.
    step = std::max(step, 1);
    const qsizetype last = screen.size() - 1;
    // A negative index also ends up at the last screen point, so an unwrapped span that starts
    // before the control line does not read outside the list.
    const auto at = [&](qsizetype index) { return index >= 0 && index <= last ? screen[index] : screen[last]; };
    const int count = std::abs(span.End - span.Start) / step + 1;
    points.reserve(count);
    for (int k = 0; k < count; ++k)
        points.push_back(at(qsizetype(span.Start) + qsizetype(k) * step));
    // The count is at least 1, so there is a last point to overwrite.
    points.back() = at(span.End);
    return points;
}

QPoint ClearOfLabels(const QRect& box, const QList<QRect>& placed, const QRect& area)
{
    constexpr int kGap = 2;
    // Growing the other box by the gap on each side makes a candidate that only comes close count
    // as an overlap.
    const auto overlapsNone = [&](const QRect& candidate) {
        for (const QRect& other : placed)
            if (candidate.intersects(other.adjusted(-kGap, -kGap, kGap, kGap)))
                return false;
        return true;
    };
    // A box off the others stays, also where it was kept inside the map only in part.
    if (overlapsNone(box))
        return box.topLeft();
    const auto clear = [&](const QRect& candidate) { return area.contains(candidate) && overlapsNone(candidate); };
    // Rings of places a quarter of the box's height apart around its own corner, the nearest ring
    // first; on the first ring with a free place, the place nearest to the box's own.
    const int step = std::max(box.height() / 4, 4);
    // Enough rings to cross the longer side of the area: with a step of 10, an area of 800 × 600
    // is searched for 81 rings.
    const int reach = std::max(area.width(), area.height()) / step + 1;
    for (int ring = 1; ring <= reach; ++ring) {
        std::optional<QPoint> best;
        int bestDistance = 0;
        // Offsets and distances are counted in steps. The distance is compared before the costlier
        // overlap test, and a tie keeps the place tried first, so straight up wins over straight
        // down.
        const auto consider = [&](int dx, int dy) {
            const int distance = dx * dx + dy * dy;
            const QRect candidate = box.translated(dx * step, dy * step);
            if ((!best || distance < bestDistance) && clear(candidate)) {
                best = candidate.topLeft();
                bestDistance = distance;
            }
        };
        // The top and bottom rows include the corners and the side columns below leave them out,
        // so no place on the ring is tried twice.
        for (int d = -ring; d <= ring; ++d) {
            consider(d, -ring);
            consider(d, ring);
        }
        for (int d = -ring + 1; d < ring; ++d) {
            consider(-ring, d);
            consider(ring, d);
        }
        // The search ends at the first ring with a free place. Rings are square, so a corner of
        // ring 3 (squared distance 18) is taken before the middle of a side of ring 4 (16) is
        // looked at.
        if (best)
            return *best;
    }
    return box.topLeft();
}

QPoint KeepLabelInside(QPoint topLeft, int width, int lineHeight, int areaWidth, int areaHeight)
{
    int left = topLeft.x();
    int top = topLeft.y();
    if (left + width > areaWidth - 1)
        left = areaWidth - width - 1;
    if (left < 0)
        left = 0;
    if (top + 2 * lineHeight > areaHeight - 5)
        top = areaHeight - 2 * lineHeight - 5;
    if (top < 0)
        top = 0;
    return QPoint(left, top);
}

QString OverlayTimeText(const TSessionInfo& session, int64_t time)
{
    // A best not yet run holds one hour: it is no time.
    if (time >= OneHourTime(session))
        time = 0;
    // With a divisor of 1, 83456 units become 83.456 seconds before formatting.
    return FormatFixedPoint(double(time) / 1000.0 / SessionTimeDivisor(session), 6, session.TimeDigits);
}

// A lap time of 0 or less is written as speed 0 and never reaches the division in SectionSpeed.
QString OverlayLapSpeedText(const TSessionInfo& session, double trackLengthMiles, int64_t lapTime)
{
    return FormatFixedPoint(lapTime > 0 ? SectionSpeed(session, trackLengthMiles, double(lapTime)) : 0.0, 6,
                            session.TimeDigits);
}

// The result refers into the car's own record, so it stays usable only as long as that record
// does.
const TLapTimes& OverlayLapOf(const TCompetitorInfo& car, MapOverlay overlay)
{
    switch (overlay) {
    case MapOverlay::BestLap:
        return car.BestLap;
    case MapOverlay::BestSplits:
        return car.BestSections;
    case MapOverlay::BestRollingLap:
        break;
    }
    return car.BestRollingLap;
}

// The section count must match the track exactly, so a lap recorded with another set of sections
// is refused even when its lap time is usable.
bool OverlayLapHasData(const RaceModel& model, const TLapTimes& lap)
{
    // A best not yet run holds one hour (or more): that is no lap to compare.
    return lap.LapTime >= 1 && lap.LapTime < OneHourTime(model.CurrentSession) &&
           lap.Sections.size() == model.TrackModel.Sections.size();
}

QString OverlayNoDataText(MapOverlay overlay, const QString& teamNumber)
{
    const char* head = overlay == MapOverlay::BestLap      ? "Best LapTimes"
                       : overlay == MapOverlay::BestSplits ? "Best Splits"
                                                           : "Best Rolling Lap";
    return QLatin1String(head) + QStringLiteral(": Car #") + teamNumber + QStringLiteral(" data not available.");
}

namespace {

// The working state of one overlay choice.
struct OverlayChooser
{
    RaceModel& model;
    const OverlayOptions& options;
    MapOverlay overlay;
    OverlayChoice choice;

    const ArrayOfCompetitors& cars() const { return model.ViewCompetitors(); }
    // Lookups here use -1 for no car, so an index has to pass this test before it is used on
    // cars().
    bool Valid(int index) const { return index >= 0 && index < cars().size(); }
    const TCompetitorInfo& team() const { return model.ReferenceCompetitor; }
    QString TeamNumber() const { return team().Number; }
    const TSessionInfo& session() const { return model.ViewSession; }

    bool HasData(const TLapTimes& lap) const { return OverlayLapHasData(model, lap); }

    const TLapTimes& LapOf(const TCompetitorInfo& car) const { return OverlayLapOf(car, overlay); }

    QString ShortCaption() const
    {
        switch (overlay) {
        case MapOverlay::BestLap:
            return QStringLiteral("Best LapTimes");
        case MapOverlay::BestSplits:
            return QStringLiteral("Best Splits");
        case MapOverlay::BestRollingLap:
            break;
        }
        return QStringLiteral("Best Rolling Lap");
    }

    QString T(const TLapTimes& lap) const { return OverlayTimeText(session(), lap.LapTime); }

    void SetCaption(const QString& shortCaption, const QString& longCaption)
    {
        choice.Caption = options.Docked ? shortCaption : longCaption;
    }

    // The laps are taken by value, so clearing the one-hour times leaves the model's records as
    // they are. The delta must come after the clearing. Captions are set after this call because
    // they read the times from choice.A and choice.B, where a cleared lap no longer counts as an
    // hour.
    void Compare(TLapTimes a, TLapTimes b)
    {
        choice.What = OverlayChoice::Draw::Compare;
        // Bests not yet run hold one hour: compared as no time, not as a loss of an hour.
        const int32_t noTime = OneHourTime(model.CurrentSession);
        ClearNoTimes(a, noTime);
        ClearNoTimes(b, noTime);
        choice.A = std::move(a);
        choice.B = std::move(b);
        ComputeLapDelta(model, choice.Delta, choice.A, choice.B, model.SectionRankByPercent);
    }

    // The team car has no lap of this kind to compare (there is no team car, or it has run none
    // yet): the default map, on paper as on screen.
    void NoData()
    {
        choice.What = OverlayChoice::Draw::DefaultMap;
        SetCaption(ShortCaption(), OverlayNoDataText(overlay, TeamNumber()));
    }

    // The choosers read the first car at position 1 and the second at position 2, not from 0. A
    // list that is too short gives -1, which Valid refuses.
    int At(const TArrayOfScoreboard& order, qsizetype position) const
    {
        return position < order.size() ? order[position].CompetitorIndex : -1;
    }

    // The range test on ClassIndex matters beyond the filter itself: BestSplits indexes ClassTable
    // with it once this returns true.
    bool ClassFilter() const
    {
        return model.ExcludeOtherClasses && team().ClassIndex >= 0 && team().ClassIndex < model.ClassTable.size();
    }

    // The first valid car of the team car's class in the order; none: -1 on screen, the car at
    // the last position on paper (the optimal lap when that index is not valid either).
    int FirstOfClass(const TArrayOfScoreboard& order) const
    {
        for (qsizetype k = 1; k < order.size(); ++k) {
            const int index = order[k].CompetitorIndex;
            if (Valid(index) && cars()[index].ClassName == team().ClassName)
                return index;
        }
        return options.Printed && order.size() > 1 ? order.back().CompetitorIndex : -1;
    }

    // Only the cars are checked here, not their laps: a car without a lap of this kind still goes
    // through Compare. When both numbers are unknown, both messages are added.
    void TwoCars()
    {
        // Looked up without creating a record for an unknown number.
        const int car1 = FindCompetitor(model, options.RegNr1, false);
        const int car2 = FindCompetitor(model, options.RegNr2, false);
        if (!Valid(car1) || !Valid(car2)) {
            choice.What = options.Printed ? OverlayChoice::Draw::Nothing : OverlayChoice::Draw::DefaultMap;
            if (!Valid(car1))
                choice.Messages << QStringLiteral("Car #1:") + options.RegNr1 +
                                       QStringLiteral(" not valid for comparison");
            if (!Valid(car2))
                choice.Messages << QStringLiteral("Car #2:") + options.RegNr2 +
                                       QStringLiteral(" not valid for comparison");
            choice.UncheckCompare2Cars = true;
            return;
        }
        Compare(LapOf(cars()[car1]), LapOf(cars()[car2]));
        SetCaption(ShortCaption(), ShortCaption() + QStringLiteral(": Car #") + options.RegNr1 + QStringLiteral(" (") +
                                       T(choice.A) + QStringLiteral(") vs. Car #") + options.RegNr2 +
                                       QStringLiteral(" (") + T(choice.B) + QStringLiteral(")"));
    }

    // The reference car of the best lap; -1: the optimal lap.
    int BestLapReference() const
    {
        const TArrayOfScoreboard& overall = model.OverallRankOrder;
        const TArrayOfScoreboard& running = model.ViewOrder();
        if (overall.size() > 1 && IsRaceRunType(session()) && Valid(At(overall, 1))) {
            if (ClassFilter())
                return FirstOfClass(overall);
            if (team().OverallRank == 1 && overall.size() > 2 && Valid(At(overall, 2)))
                return At(overall, 2);
            return At(overall, 1);
        }
        // Three entries are needed so that positions 1 and 2 both exist; a shorter order leads to
        // the optimal lap.
        if (running.size() >= 3 && Valid(At(running, 1))) {
            if (ClassFilter())
                return FirstOfClass(running);
            if (team().Position == 1 && !IsRaceRunType(session()) && Valid(At(running, 2)))
                return At(running, 2);
            return At(running, 1);
        }
        return -1;
    }

    void BestLap()
    {
        if (!HasData(team().BestLap))
            return NoData();
        const int reference = BestLapReference();
        const bool againstCar = Valid(reference);
        // The optimal lap is the session's best sections put together, used when no reference car
        // was found.
        Compare(team().BestLap, againstCar ? cars()[reference].BestLap : model.SessionBestSections);
        const QString t = TeamNumber();
        const QString car = againstCar ? QStringLiteral("Car #") + cars()[reference].Number : QString();
        QString longCaption;
        if (!options.ShowSpeed) {
            longCaption = QStringLiteral("Best LapTimes: Car #") + t + QStringLiteral(" (") + T(choice.A) +
                          QStringLiteral(") vs. ") + (againstCar ? car : QStringLiteral("Optimal Lap")) +
                          QStringLiteral(" (") + T(choice.B) + QStringLiteral(")");
        } else {
            const QString unit = session().Metric ? QStringLiteral("Kph") : QStringLiteral("mph");
            // Both speeds are averages over the whole track length, worked out from the laps as
            // Compare left them.
            const double miles = model.TrackModel.TrackLength;
            longCaption = QStringLiteral("Best Lap Speeds: Car #") + t + QStringLiteral(" (") +
                          OverlayLapSpeedText(session(), miles, choice.A.LapTime) + unit + QStringLiteral(") vs. ") +
                          (againstCar        ? car
                           : options.Printed ? QStringLiteral("Optimal Lap")
                                             : QStringLiteral("Optimal Lap Speed")) +
                          QStringLiteral(" (") + OverlayLapSpeedText(session(), miles, choice.B.LapTime) + unit +
                          QStringLiteral(")");
        }
        SetCaption(againstCar || options.Printed ? QStringLiteral("Best LapTimes") : QStringLiteral("Best Lap Speeds"),
                   longCaption);
    }

    void BestSplits()
    {
        if (!HasData(team().BestSections))
            return NoData();
        // The class leader takes the place of the running order's first car only when the filter
        // applies and the team car has a number. Otherwise leader stays null, and the code below
        // tests it before each use.
        const bool classes = ClassFilter() && !TeamNumber().isEmpty();
        const TClassLeader* leader = classes ? &model.ClassTable[team().ClassIndex] : nullptr;
        int candidate = -1;
        if (leader) {
            candidate = leader->LeaderIndex;
        } else {
            const int first = At(model.ViewOrder(), 1);
            // On screen the first car must also have usable best sections; on paper being a valid
            // car is enough.
            if (model.ViewOrder().size() >= 2 && Valid(first) &&
                (options.Printed || HasData(cars()[first].BestSections)))
                candidate = first;
        }
        const QString head = QStringLiteral("Best Splits: Car #") + TeamNumber() + QStringLiteral(" (");
        // The optimal lap is used when "vs P1" is off and also when it is on but no car was found.
        // On screen a class leader's record with a time comes first, then the session's best
        // sections. With neither, nothing is drawn and the old caption stays.
        if (!Valid(candidate) || !options.VsP1) {
            // On paper the optimal lap is always the session's.
            const TLapTimes* optimal = nullptr;
            if (leader && !options.Printed && leader->BestSections.LapTime >= 1)
                optimal = &leader->BestSections;
            else if (HasData(model.SessionBestSections))
                optimal = &model.SessionBestSections;
            if (!optimal) {
                choice.What = OverlayChoice::Draw::Nothing;
                choice.KeepCaption = true;
                return;
            }
            Compare(team().BestSections, *optimal);
            SetCaption(ShortCaption(),
                       head + T(choice.A) + QStringLiteral(") vs. Optimal Lap (") + T(choice.B) + QStringLiteral(")"));
            return;
        }
        Compare(team().BestSections, cars()[candidate].BestSections);
        SetCaption(ShortCaption(), head + T(choice.A) + QStringLiteral(") vs. P1 - #") + cars()[candidate].Number +
                                       QStringLiteral(" (") + T(choice.B) + QStringLiteral(")"));
    }

    void BestRollingLap()
    {
        if (!HasData(team().BestRollingLap))
            return NoData();
        const TArrayOfScoreboard& running = model.ViewOrder();
        int first = At(running, 1);
        // P1 needs an order of at least three entries, a valid index and a usable rolling lap. On
        // screen, failing one of them gives the default map.
        if (running.size() < 3 || !Valid(first) || !HasData(cars()[first].BestRollingLap)) {
            if (!options.Printed)
                return NoData();
            // On paper the first car of the list stands in for P1; an empty list draws nothing.
            first = (running.size() >= 3 && Valid(first)) ? first : 0;
            // On paper a valid P1 is kept even without a usable rolling lap. Index 0 is the
            // substitute, and it fails this test only when there are no cars at all.
            if (!Valid(first)) {
                choice.What = OverlayChoice::Draw::Nothing;
                choice.KeepCaption = true;
                return;
            }
        }
        Compare(team().BestRollingLap, cars()[first].BestRollingLap);
        SetCaption(ShortCaption(), QStringLiteral("Best Rolling Lap: Car #") + TeamNumber() + QStringLiteral(" (") +
                                       T(choice.A) + QStringLiteral(") vs. P1 - Car #") + cars()[first].Number +
                                       QStringLiteral(" (") + T(choice.B) + QStringLiteral(")"));
    }
};

} // namespace

// Comparing two chosen cars goes before the overlay's own rules, so "vs P1" and the class filter
// have no effect then; the overlay still decides which kind of lap is taken from each car.
OverlayChoice ChooseOverlayLaps(RaceModel& model, MapOverlay overlay, const OverlayOptions& options)
{
    OverlayChooser chooser{model, options, overlay, {}};
    if (options.Compare2Cars)
        chooser.TwoCars();
    else if (overlay == MapOverlay::BestLap)
        chooser.BestLap();
    else if (overlay == MapOverlay::BestSplits)
        chooser.BestSplits();
    else
        chooser.BestRollingLap();
    // A member of a local object is not moved by a plain return, so the explicit move avoids
    // copying the three lap records.
    return std::move(chooser.choice);
}
