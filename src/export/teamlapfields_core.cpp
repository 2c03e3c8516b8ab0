/*
 * Turns one lap of the team car into the cell for a chosen field. TeamLapFieldValue checks the lap
 * number, gathers the model, the car, the lap and the session's time format in a LapContext, and
 * picks the field; simple values come straight from the lap record, the rest from helpers that
 * take the same context. The gaps are read from LapChartOrders, which is indexed by lap number and
 * then by position, with index 0 left out. The title and caption tables are indexed by the enum's
 * values, so they must change together with it.
 */
#include "export/teamlapfields.h"

#include "model/competitorregistry.h"
#include "model/lapleaders.h"
#include "model/racemodel.h"
#include "model/timeunits.h"
#include "shared/gaptext.h"
#include "shared/texttokens.h"
#include "shared/timetext.h"

#include <cmath>

namespace {

// Colours hold red in the lowest byte, then green, then blue: 65535 is 0x00FFFF, red and green
// together, hence yellow.
constexpr uint32_t kGreenColour = 65280;
constexpr uint32_t kYellowColour = 65535;
constexpr uint32_t kRed = 255;
constexpr uint32_t kWhiteColour = 16777215;
// Section times at or above an hour are no speed-trap times.
constexpr int64_t kHour = 3600000;
// Significant digits of a fixed-point text.
constexpr int kFixedPrecision = 15;

TeamLapCell Text(const QString& text, std::optional<uint32_t> fill = std::nullopt)
{
    TeamLapCell cell;
    cell.What = TeamLapCell::Kind::Text;
    cell.Text = text;
    cell.Fill = fill;
    return cell;
}

TeamLapCell Whole(int64_t value)
{
    TeamLapCell cell;
    cell.What = TeamLapCell::Kind::Whole;
    cell.Number = double(value);
    return cell;
}

TeamLapCell Seconds(double seconds)
{
    TeamLapCell cell;
    cell.What = TeamLapCell::Kind::Seconds;
    cell.Number = seconds;
    return cell;
}

// A null text gives a cell of kind Nothing, while "" gives a Text cell that happens to be empty;
// callers rely on the difference.
TeamLapCell Missing(const char* text, bool progress)
{
    TeamLapCell cell = text ? Text(QString::fromLatin1(text)) : TeamLapCell();
    cell.Progress = progress;
    return cell;
}

// What one field needs of the model, the team car and its lap.
struct LapContext
{
    // The context holds references only, so it must not outlive the call that built it.
    RaceModel& model;
    const TCompetitorInfo& team;
    const TLapTimes& lap;
    int32_t lapNumber;
    const TeamLapOptions& options;
    double divisor;
    int digits;

    // With a divisor of 1 the stored times are milliseconds: 90500 gives 90.5. A divisor of 10
    // means units ten times finer, so the same number gives 9.05.
    double seconds(int64_t time) const { return double(time) / 1000.0 / divisor; }
    QString clock(int64_t time) const { return FormatSeconds(seconds(time), false, digits); }
    QString fixed(double seconds) const { return FormatFixedPoint(seconds, kFixedPrecision, digits); }

    bool sameClass(const TLapInfo& entry) const
    {
        if (entry.Number.isEmpty())
            return false;
        // An entry whose competitor cannot be found counts as another class. A true result
        // therefore also promises that the same lookup gives a valid index, which DiffOnTrack
        // builds on.
        const int index = FindCompetitor(model, entry.Number, false);
        return index >= 0 && index < model.CompetitorList.size() &&
               model.CompetitorList.at(index).ClassName == team.ClassName;
    }

    // The crossing of the pit-lane line `index`/`name` on this lap, when it was crossed in the pit.
    const TCrossingInfo* pitCrossing(int32_t index, const QString& name) const
    {
        const QList<TTimeLine>& lines = model.TrackModel.TimeLines;
        // The index counts only if the line there also bears the expected name, so an index that
        // no longer fits the track's lines is not taken for the pit line. A lap may also hold
        // fewer crossings than the track has lines.
        if (index < 0 || index >= lines.size() || lines.at(index).Name != name || index >= lap.Crossings.size())
            return nullptr;
        const TCrossingInfo& crossing = lap.Crossings.at(index);
        if (crossing.ElapsedTime > 0 && crossing.CrossingStatus.text() == QLatin1String("P"))
            return &crossing;
        return nullptr;
    }
};

QString DriverText(const LapContext& c)
{
    QString name = c.lap.DriverName;
    // Without a driver on the lap, the car's own name fields stand in, in full even when initials
    // are asked for.
    if (name.isEmpty())
        return QString(c.team.FirstName + QLatin1Char(' ') + c.team.LastName).trimmed();
    if (!c.options.Initials)
        return name;
    QString rest = name;
    const QString first = NextToken(QStringLiteral(" "), rest);
    // A name of a single word has no second initial and stays whole.
    if (first.isEmpty() || rest.isEmpty())
        return name;
    return QString(first.at(0)) + rest.at(0);
}

QString TopSpeedText(const LapContext& c)
{
    const QList<TSectionData>& sections = c.model.TrackModel.Sections;
    double top = 0;
    // The lap may have recorded fewer sections than the track defines, or more; only pairs present
    // in both are used.
    const qsizetype count = std::min(c.lap.Sections.size(), sections.size());
    for (qsizetype i = 0; i < count; ++i) {
        const TSectionData& section = sections.at(i);
        const int32_t time = c.lap.Sections.at(i).SectionTime;
        // Length per hour: 0.5 in 10000 ms with divisor 1 is 0.5 / 10000 * 3600000 = 180. A time
        // of 0 is left out, as it would divide by zero. If no section qualifies, the speed stays 0
        // and is written as such.
        if (section.Length > 0 && section.Kind.contains(QLatin1Char('T')) && time > 0 && time < kHour)
            top = std::max(top, section.Length / time * double(kHour) * c.divisor);
    }
    if (c.model.CurrentSession.Metric)
        top *= 1.609344;
    return c.fixed(top);
}

TeamLapCell DiffOnTrack(const LapContext& c)
{
    // The cell stays empty on a pit lap and for the overall or class leader; "<= 1" also catches a
    // position of 0.
    if (c.lap.Status == QLatin1String("P") || c.lap.Position <= 1 || c.lap.ClassPosition <= 1)
        return {};
    const std::optional<int32_t> classLeaderLap = ClassLeaderLapAt(c.model, c.team, c.lapNumber);
    if (!classLeaderLap)
        return {};
    const int32_t leaderLap = *classLeaderLap;
    if (leaderLap < 0 || leaderLap >= c.model.LapChartOrders.size())
        return {};
    const QList<TLapInfo>& order = c.model.LapChartOrders.at(leaderLap);
    // The first entry of the team car's class in this order is taken as the class leader.
    for (qsizetype i = 1; i < order.size(); ++i) {
        if (!c.sameClass(order.at(i)))
            continue;
        const int index = FindCompetitor(c.model, order.at(i).Number, false);
        const QList<TLapTimes>& laps = c.model.CompetitorList.at(index).LapTimes;
        if (leaderLap >= laps.size())
            return {};
        // The two cars are compared on different laps: if the team ends lap 48 at 5000000 and the
        // leader ended lap 50 at 4988000, the result is 12 seconds (divisor 1). Unlike the gaps
        // below, it is written as text.
        return Text(c.fixed(c.seconds(c.lap.ElapsedTime - laps.at(leaderLap).ElapsedTime)));
    }
    return {};
}

// Gap Behind, Diff and Gap Ahead from the lap order of the lap.
TeamLapCell LapOrderField(const LapContext& c, TeamLapField field)
{
    const int32_t L = c.lapNumber;
    const bool orderExists = L >= 0 && L < c.model.LapChartOrders.size();
    // Lets `order` refer to an empty list when the lap has no order, so n is 0 and no position is
    // valid.
    static const QList<TLapInfo> none;
    const QList<TLapInfo>& order = orderExists ? c.model.LapChartOrders.at(L) : none;
    const qsizetype n = order.size();
    const qsizetype p = c.lap.Position;
    const int32_t cls = c.lap.ClassPosition;
    // Position p doubles as the index of the team car's entry; index 0 is never a position.
    auto valid = [&](qsizetype i) { return i >= 1 && i < n; };
    auto E = [&](qsizetype i) { return int64_t{order.at(i).ElapsedTime}; };
    // Elapsed time of a minus that of b, so the car further back goes first to give a positive
    // gap.
    auto gap = [&](qsizetype a, qsizetype b) { return Seconds(c.seconds(E(a) - E(b))); };
    const bool byClass = c.options.ByClass;

    switch (field) {
    case TeamLapField::GapBehind:
        if (byClass) {
            // The class leader has nobody in front, so an empty cell is expected here and not
            // reported as progress.
            if (!(cls > 1 && orderExists && p < n))
                return {};
            // Walks forward through the field to the nearest car of the class: with the team at 5,
            // entries 4 and 3 of other classes and 2 of its own, the gap is E(5) - E(2).
            for (qsizetype i = p - 1; valid(p) && i >= 1; --i)
                if (c.sameClass(order.at(i)))
                    return gap(p, i);
            return Missing("", true);
        }
        if (p > 1 && orderExists && p < n && E(p) > 0)
            return gap(p, p - 1);
        // Position 1 has no car in front, so only the other cases are reported.
        return Missing("", p != 1);
    case TeamLapField::Diff:
        if (byClass) {
            if (!(cls > 0 && orderExists))
                return Missing(nullptr, true);
            // The search may stop at the team car itself, so a class leader gets 0 and not an
            // empty cell.
            for (qsizetype i = 1; valid(p) && i < n; ++i)
                if (c.sameClass(order.at(i)))
                    return gap(p, i);
            return Missing("", true);
        }
        if (p > 0 && orderExists && n > 1 && E(1) > 0 && valid(p))
            return gap(p, 1);
        return Missing("-", true);
    case TeamLapField::GapAhead:
        if (byClass) {
            // The last car of the order has nobody behind it, and unlike in GapBehind this is
            // reported.
            if (!(cls > 0 && orderExists && p + 1 < n))
                return Missing(nullptr, true);
            for (qsizetype i = p + 1; valid(p) && i < n; ++i)
                if (c.sameClass(order.at(i)))
                    return gap(i, p);
            return Missing("", true);
        }
        // The time of the next car minus that of the team car; an elapsed time of 0 counts as not
        // yet known.
        if (p > 0 && orderExists && p + 1 < n && E(p + 1) > 0)
            return gap(p + 1, p);
        return Missing("-", true);
    default:
        return {};
    }
}

} // namespace

const std::array<TeamLapField, kTeamLapFields>& TeamLapTitleOrder()
{
    using F = TeamLapField;
    // Differs from the enum's order: the gaps follow Position here, for instance. Each field must
    // appear exactly once.
    static const std::array<TeamLapField, kTeamLapFields> order = {
        F::Lap,      F::Driver,    F::LapTime,    F::TrackStatus, F::TimeOfDay,  F::ElapsedTime,
        F::Position, F::GapBehind, F::Diff,       F::GapAhead,    F::TopSpeed,   F::StartFinishStatus,
        F::PitLap,   F::PitInTime, F::PitOutTime, F::LapsDown,    F::DiffOnTrack};
    return order;
}

QString TeamLapFieldTitle(TeamLapField field, bool byClass)
{
    // In the order of the enum: GapBehind has the value 14 and so finds "Behind". A field added to
    // the enum needs its text at the same place here and in the captions.
    static const char* const titles[kTeamLapFields] = {
        "LAP", "Driver", "Time",    "Flag", "TOD",         "Top Speed", "Elapsed", "P",    "S/F",
        "Pit", "Pit In", "Pit Out", "LD",   "DiffOnTrack", "Behind",    "Diff",    "Ahead"};
    if (field == TeamLapField::Diff && byClass)
        return QStringLiteral("CLS Diff");
    return QString::fromLatin1(titles[int(field)]);
}

QString TeamLapFieldCaption(TeamLapField field)
{
    static const char* const captions[kTeamLapFields] = {
        "Lap",          "Driver",        "Lap Time",   "Track Status",  "TOD",         "Top Speed",
        "Elapsed Time", "Position",      "S/F Status", "Pit Lap (0/1)", "Pit In Time", "Pit Out Time",
        "Laps Down",    "Diff On Track", "Gap Behind", "Diff",          "Gap Ahead"};
    return QString::fromLatin1(captions[int(field)]);
}

TeamLapCell TeamLapFieldValue(RaceModel& model, TeamLapField field, int32_t lap, const TeamLapOptions& options)
{
    const TCompetitorInfo& team = model.ReferenceCompetitor;
    // The lap number is used directly as the index into the lap list.
    if (lap < 0 || lap >= team.LapTimes.size())
        return {};
    const TSessionInfo& session = model.CurrentSession;
    const LapContext c{
        model, team, team.LapTimes.at(lap), lap, options, double(SessionTimeDivisor(session)), session.TimeDigits};
    const TLapTimes& record = c.lap;
    const bool colour = options.ColourCells;

    switch (field) {
    case TeamLapField::Lap:
        return Whole(lap);
    case TeamLapField::Driver:
        return Text(DriverText(c));
    case TeamLapField::LapTime:
        return Text(options.LapTimeMinutes ? c.clock(record.LapTime) : c.fixed(c.seconds(record.LapTime)));
    case TeamLapField::TrackStatus: {
        const QString& flag = record.TrackStatus;
        // Only the first letter counts; any other flag, even an empty one, gets white rather than
        // no fill.
        const uint32_t fill = flag.startsWith(QLatin1Char('G'))   ? kGreenColour
                              : flag.startsWith(QLatin1Char('Y')) ? kYellowColour
                                                                  : kWhiteColour;
        return Text(flag, colour ? std::optional<uint32_t>(fill) : std::nullopt);
    }
    case TeamLapField::TimeOfDay:
        // Rounded first, as the text has no decimals.
        return Text(FormatSeconds(std::round(c.seconds(record.TimeOfDay)), false, 0));
    case TeamLapField::TopSpeed:
        return Text(TopSpeedText(c));
    case TeamLapField::ElapsedTime:
        return Text(options.ElapsedTimeMinutes ? c.clock(record.ElapsedTime) : c.fixed(c.seconds(record.ElapsedTime)));
    case TeamLapField::Position:
        if (options.ByClass)
            return record.ClassPosition >= 1 ? Whole(record.ClassPosition) : Missing(nullptr, true);
        return record.Position >= 1 ? Whole(record.Position) : TeamLapCell();
    case TeamLapField::StartFinishStatus: {
        const bool pit = record.Status == QLatin1String("P");
        return Text(record.Status, colour ? std::optional<uint32_t>(pit ? kRed : kWhiteColour) : std::nullopt);
    }
    case TeamLapField::PitLap: {
        // Either sign is enough: the lap's own status, or a crossing of the pit-in line in the
        // pit. Other laps get an empty cell, not "0".
        const bool pit =
            record.Status == QLatin1String("P") || c.pitCrossing(model.PitInLineIndex, model.PitInLineName) != nullptr;
        if (!pit)
            return {};
        return Text(QStringLiteral("1"), colour ? std::optional<uint32_t>(kRed) : std::nullopt);
    }
    case TeamLapField::PitInTime:
    case TeamLapField::PitOutTime: {
        const bool in = field == TeamLapField::PitInTime;
        const TCrossingInfo* crossing = in ? c.pitCrossing(model.PitInLineIndex, model.PitInLineName)
                                           : c.pitCrossing(model.PitOutLineIndex, model.PitOutLineName);
        return crossing ? Text(c.clock(crossing->ElapsedTime)) : TeamLapCell();
    }
    case TeamLapField::LapsDown: {
        // Counted from the lap chart: the lap's own ClassLeaderLap is only stamped on request.
        const std::optional<int32_t> classLeaderLap = ClassLeaderLapAt(c.model, c.team, lap);
        // A leader on lap 52 while the team is on lap 50 gives "2".
        return classLeaderLap ? Text(QString::number(int64_t{*classLeaderLap} - lap)) : TeamLapCell{};
    }
    case TeamLapField::DiffOnTrack:
        return DiffOnTrack(c);
    case TeamLapField::GapBehind:
    case TeamLapField::Diff:
    case TeamLapField::GapAhead:
        return LapOrderField(c, field);
    }
    return {};
}
