// The results grid's column rules: what each column's markers look like.

#include "grids/core/gridstyle.h"
#include "grids/core/gridstylesteps.h"
#include "grids/core/heatmapscale.h"

#include <cmath>

namespace gridstyle {

namespace {

// Callers test "**" before the single star, because a text that leads with two stars also leads
// with one.
bool Leads(const QString& text, QLatin1StringView marker)
{
    return text.startsWith(marker);
}

// Takes off at most one marker per call, and only from the very front, so a run of calls peels
// markers in the order of the calls. The text is changed only when true is returned.
bool TakeLeading(QString& text, QChar marker)
{
    if (!text.startsWith(marker))
        return false;
    text.remove(0, 1);
    return true;
}

// A number read from a cell; 0 when the text holds none.
double NumberOrZero(const QString& text)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    return ok && std::isfinite(value) ? value : 0;
}

// The view session's clock in race-time units.
double SessionTime(const RaceModel& model)
{
    // Seconds become milliseconds and then session units, so that the result compares directly
    // with ElapsedTime and LastLapTime: 12.5 s with a TimeDivisor of 10 gives 125000.
    return model.ViewSession.ElapsedSeconds * 1000.0 * model.ViewSession.TimeDivisor;
}

// A qualifying session of the "INDY" series (the run type is tested first: it rules out most
// sessions at once).
bool IndyQualifying(const RaceModel& model)
{
    const TSessionInfo& session = model.ViewSession;
    return session.RunType == QLatin1StringView("Q") && !session.SessionCode.isEmpty() &&
           session.Series == QLatin1StringView("INDY");
}

// Oval qualifying: the car on its run aqua, a car qualifying or running lime.
void ApplyOvalQualifying(const GridStyleEnv& env, const GridRowStyle& row, const TCompetitorInfo* car, Draft& draft)
{
    // The car is tested first, so the model is dereferenced only once a car was found.
    if (!car || !IndyQualifying(*env.Model) || !env.Model->TrackModel.Oval)
        return;
    if (car->QualifyingHighlight)
        draft.Background = Aqua;
    // Lime is set after aqua and so wins when both apply. The column rules run later and may still
    // paint over either.
    if (row.QualifyingStatus == QLatin1StringView("Qualifying"))
        draft.Background = Lime;
    if (car->Status == QLatin1StringView("Active"))
        draft.Background = Lime;
}

// Road qualifying: the top six of the "P" and "CK" columns aqua.
void ApplyRoadQualifying(const GridStyleEnv& env, const GridColumnStyle& column, const TCompetitorInfo* car,
                         Draft& draft)
{
    if (!car || (column.Title != QLatin1StringView("P") && column.Title != QLatin1StringView("CK")))
        return;
    // The lower bound keeps a car without a position (0) out of the top six.
    if (IndyQualifying(*env.Model) && !env.Model->TrackModel.Oval && car->Position >= 1 && car->Position <= 6)
        draft.Background = Aqua;
}

// The Name cell turns over (grid font colour behind grid colour text) for a while after the car
// crossed the line: H above 1 is a time in race-time units, H below 1 a share of a lap.
bool HoldInverted(const GridStyleEnv& env, const TCompetitorInfo& car)
{
    // Works in session units throughout. A hold of exactly 1 fits neither reading and leaves the
    // cell as it is.
    const double hold = env.Settings.HoldTime;
    const double now = SessionTime(*env.Model);
    if (!(now > hold))
        return false;
    const double rounded = std::nearbyint(now);
    const double crossed = static_cast<double>(car.ElapsedTime);
    // With a hold of 5000 and a crossing at 100000, the cell stays turned until the rounded clock
    // reaches 105000.
    if (hold > 1)
        return crossed + hold > rounded;
    // The share is taken of the leader's last lap and of the car's own, and the longer window
    // counts: a hold of 0.1 with laps of 60000 and 70000 lasts 7000 units.
    if (hold < 1)
        return crossed + hold * static_cast<double>(env.Model->LeaderLastLap.LapTime) > rounded ||
               crossed + hold * static_cast<double>(car.LastLapTime) > rounded;
    return false;
}

void ApplyFuelBands(const GridStyleEnv& env, const GridRowStyle& row, const QString& text, Draft& draft)
{
    const double used = NumberOrZero(text);
    const TCompetitorInfo* car = LiveCar(env, row);
    // The live car's own tank size goes first; the setting stands in when the row has no live car.
    const double capacity = car ? car->FuelCapacity : env.Settings.FuelCapacity;
    // The highest band is tested first, since a value above it also passes the lower limits. With
    // a capacity of 20, red starts above 19.5, orange above 19 and yellow above 18; exactly 18 is
    // still white.
    if (used > 0.975 * capacity) {
        draft.Background = Red;
        draft.Foreground = White;
    } else if (used > 0.95 * capacity) {
        draft.Background = Orange;
        draft.Foreground = Black;
    } else if (used > 0.9 * capacity) {
        draft.Background = Yellow;
        draft.Foreground = Black;
    } else {
        draft.Background = White;
        draft.Foreground = Black;
    }
}

void ApplyTire(const QString& text, uint32_t alternate, Draft& draft)
{
    // An empty cell keeps the colours of the draft; it must leave here because front() needs at
    // least one character.
    if (text.isEmpty())
        return;
    switch (text.front().unicode()) {
    case 'A':
        draft.Background = alternate;
        draft.Foreground = White;
        break;
    case 'P':
        draft.Background = Black;
        draft.Foreground = White;
        break;
    case 'W':
        draft.Background = Silver;
        draft.Foreground = Black;
        break;
    default:
        draft.Background = White;
        draft.Foreground = Black;
        break;
    }
}

// A car late at the line, measured in its own last laps: one lap yellow, one and a half orange,
// two red.
void ApplyOverdue(const GridStyleEnv& env, const TCompetitorInfo* car, Draft& draft)
{
    // A last lap of 0 would put all three limits at the crossing itself and turn the car red at
    // once.
    if (!car || car->Status != QLatin1StringView("Active") || car->LastLapTime <= 0)
        return;
    const double now = SessionTime(*env.Model);
    const double crossed = static_cast<double>(car->ElapsedTime);
    const double lap = static_cast<double>(car->LastLapTime);
    // For a crossing at 100000 and a last lap of 60000, yellow starts after 160000, orange after
    // 190000 and red after 220000. The largest limit has to be tested first.
    if (now > crossed + 2 * lap)
        draft.Background = Red;
    else if (now > crossed + 1.5 * lap)
        draft.Background = Orange;
    else if (now > crossed + lap)
        draft.Background = Yellow;
}

void ApplySectionFlags(const GridStyleSettings& settings, QString& text, Draft& draft)
{
    const bool sessionBest = text.startsWith(QLatin1StringView("**"));
    // The double star is ruled out here, so at most one of the two flags is set.
    const bool personalBest = !sessionBest && text.startsWith(QLatin1Char('*'));
    // A flag letter takes the background, so a best time moves to the text colour. Y is looked for
    // before R and decides when both are present.
    if (text.contains(QLatin1Char('Y'))) {
        draft.Background = Yellow;
        if (sessionBest)
            draft.Foreground = Plain(settings.SessionBest);
        else if (personalBest)
            draft.Foreground = Plain(settings.PersonalBest);
        RemoveFirst(text, u"Y");
    } else if (text.contains(QLatin1Char('R'))) {
        draft.Background = Red;
        if (sessionBest)
            draft.Foreground = Yellow;
        else if (personalBest)
            draft.Foreground = Lime;
        RemoveFirst(text, u"R");
    } else if (sessionBest) {
        draft.Background = Plain(settings.SessionBest);
    } else if (personalBest) {
        draft.Background = Plain(settings.PersonalBest);
    }
    // These letters carry no colour in this rule; they are only kept out of the drawn text.
    for (const char16_t* marker : {u"G", u"K", u"C", u"U"})
        RemoveFirst(text, marker);
}

// A best-lap or best-section cell against the leader's time of the same section (the class
// leader's with "Exclude Other Classes"), coloured by the heat-map band of the difference.
void ApplyHeatMap(const GridStyleEnv& env, const GridColumnStyle& column, const GridRowStyle& row, const QString& text,
                  bool bestLap, Draft& draft)
{
    if (text.contains(QLatin1Char('<')))
        return;
    // A starred best shows its own colour and skips the comparison with the leader.
    if (text.startsWith(QLatin1StringView("**"))) {
        draft.Background = Plain(env.Settings.SessionBest);
        return;
    }
    if (text.startsWith(QLatin1Char('*'))) {
        draft.Background = Plain(env.Settings.PersonalBest);
        return;
    }
    const RaceModel& model = *env.Model;
    const int section = column.HeatSection;
    const ArrayOfCompetitors& cars = model.CompetitorList;
    // Answers 0 for an index outside the list and for a section the lap doesn't hold, so the
    // callers treat a missing car and a missing time alike. The section must already be known not
    // to be negative.
    auto timeOf = [&](int index) -> int64_t {
        if (index < 0 || index >= cars.size())
            return 0;
        const TLapTimes& lap = bestLap ? cars[index].BestLap : cars[index].BestSections;
        return section < lap.Sections.size() ? lap.Sections[section].SectionTime : 0;
    };
    // Entry 0 of the order is not read; the leader is entry 1, so an order of one entry has no
    // leader.
    if (section < 0 || model.MainOrder.size() <= 1)
        return;
    const int leader = model.MainOrder[1].CompetitorIndex;
    if (leader < 0 || leader >= cars.size())
        return;
    // A divisor of 0 or less counts as 1, which keeps the divisions below defined.
    const int64_t divisor = model.CurrentSession.TimeDivisor > 0 ? model.CurrentSession.TimeDivisor : 1;
    const int64_t leaderTime = timeOf(leader);
    // An hour or more doesn't serve as a reference: with a divisor of 10 the limit is 36000000
    // units. A blank cell gets no band either.
    if (leaderTime <= 0 || leaderTime >= 3600000 * divisor || text.trimmed().isEmpty())
        return;
    const int64_t ownTime = timeOf(row.Competitor);
    // A positive time also proves that row.Competitor lies inside the list, which the direct
    // indexing below relies on.
    if (ownTime <= 0)
        return;
    int64_t referenceTime = leaderTime;
    if (env.Settings.ExcludeOtherClasses) {
        const int32_t classIndex = cars[row.Competitor].ClassIndex;
        if (classIndex >= 0 && classIndex < model.ClassTable.size()) {
            const int64_t classTime = timeOf(model.ClassTable[classIndex].LeaderIndex);
            // A class leader without a time for this section leaves the overall leader as the
            // reference.
            if (classTime > 0)
                referenceTime = classTime;
        }
    }
    // Both times go to the band search in seconds: 612345 units with a divisor of 10 are 61.2345.
    const double reference = static_cast<double>(referenceTime) / divisor / 1000.0;
    const double own = static_cast<double>(ownTime) / divisor / 1000.0;
    const int entry = HeatMapBandOf(model.HeatMaps, reference, own);
    // A negative entry means that no band fits, and the background stays.
    if (entry >= 0)
        draft.Background = Plain(model.HeatMaps[entry].Colour);
}

} // namespace

// Starts from the caller's draft, taken by value, and lets the column's rule change it. Rules read
// their markers from the text and strip them from the copy to be drawn. Cases that return choose
// their own placement; those that break share the ending, which removes the remaining stars and
// aligns right.
GridCellStyle StyleResultsCell(const GridStyleEnv& env, const GridColumnStyle& column, const GridRowStyle& row,
                               const QString& text, Draft draft)
{
    const GridStyleSettings& settings = env.Settings;
    const TCompetitorInfo* car = ViewCar(env, row);
    ApplyOvalQualifying(env, row, car, draft);

    ResultsRule rule = column.Rule;
    const bool heatRule = rule == ResultsRule::BestLapHeat || rule == ResultsRule::BestSectionHeat;
    // A rule that cannot apply is replaced before the switch: an empty fuel cell, or a heat column
    // while the heat map is off or there is no model. A section column then still gets its flag
    // colours, and other columns keep the draft.
    if ((rule == ResultsRule::FuelUsed && text.isEmpty()) || (heatRule && !settings.HeatMap) ||
        (heatRule && !env.Model))
        rule = column.Section >= 0 ? ResultsRule::Section : ResultsRule::Other;

    QString drawn = text;
    switch (rule) {
    case ResultsRule::Tire:
        ApplyTire(text, Plain(settings.AlternateTireColor), draft);
        return FinishStyle(draft, drawn, CellPlacement::Centre, false);
    case ResultsRule::Position:
        ApplyRoadQualifying(env, column, car, draft);
        // The three markers are peeled in this order and the last one found sets the colour:
        // "-+*12" draws "12" on lime.
        if (TakeLeading(drawn, QLatin1Char('-')))
            draft.Background = Red;
        if (TakeLeading(drawn, QLatin1Char('+')))
            draft.Background = Yellow;
        if (TakeLeading(drawn, QLatin1Char('*')))
            draft.Background = Lime;
        return FinishStyle(draft, drawn, CellPlacement::Centre, true);
    case ResultsRule::Name:
        if (car)
            draft.Background = row.ClassColour;
        ApplyTeamCar(draft, settings, row);
        // The inversion comes last so that it covers the class and team colours for as long as it
        // holds.
        if (car && HoldInverted(env, *car)) {
            draft.Background = Plain(settings.FontColour);
            draft.Foreground = Plain(settings.GridColour);
        }
        return FinishStyle(draft, drawn, CellPlacement::Left, true);
    case ResultsRule::LeftText:
        return FinishStyle(draft, drawn, CellPlacement::Left, true);
    case ResultsRule::FuelUsed:
        ApplyFuelBands(env, row, text, draft);
        return FinishStyle(draft, drawn, CellPlacement::Left, false);
    case ResultsRule::Number:
        if (car) {
            draft.Background = row.ClassColour;
            ApplyTeamCar(draft, settings, row);
            // Only a colour that differs from the default counts as the car's own; it then
            // replaces the class and team colours, text colour included.
            if (car->CarColor != settings.DefaultCarColor) {
                draft.Background = Plain(car->CarColor);
                draft.Foreground = Plain(car->PenColor);
            }
        }
        // Markers are read in the order C, K, Y, R, each painting over the ones before. "C12"
        // gives aqua on black.
        if (TakeLeading(drawn, QLatin1Char('C'))) {
            draft.Background = Black;
            draft.Foreground = Aqua;
        }
        if (TakeLeading(drawn, QLatin1Char('K'))) {
            // Must be read before the background is overwritten. "CK12" finds black from the C and
            // turns to black on white; "K12" on any other background gives white on black.
            const bool onBlack = draft.Background == Black;
            draft.Background = onBlack ? White : Black;
            draft.Foreground = onBlack ? Black : White;
        }
        if (TakeLeading(drawn, QLatin1Char('Y')))
            draft.Background = Yellow;
        if (TakeLeading(drawn, QLatin1Char('R'))) {
            draft.Background = Red;
            draft.Foreground = White;
        }
        break;
    case ResultsRule::Class:
        if (car)
            draft.Background = row.ClassColour;
        if (row.TeamRank == 1) {
            draft.FontGrow = settings.GrowFont;
            if (settings.BoldFont)
                draft.Bold = true;
        }
        break;
    case ResultsRule::Status:
        if (text == QLatin1StringView("In Pit"))
            draft.Background = Red;
        break;
    case ResultsRule::ThisPit:
        // "12" turns red while "12.3" does not; the empty cell is tested apart because it holds no
        // point either.
        if (!text.isEmpty() && !text.contains(QLatin1Char('.')))
            draft.Background = Red;
        break;
    case ResultsRule::LapsSinceTyres: {
        // Parentheses are dropped for the comparison only: "(12)" counts as 12 and is still drawn
        // as "(12)".
        QString number = text;
        number.remove(QLatin1Char('('));
        number.remove(QLatin1Char(')'));
        const double laps = NumberOrZero(number);
        // The alert limit is tested first, so it wins where both limits are reached.
        if (laps >= settings.AlertThreshold)
            draft.Background = Plain(settings.Alert);
        else if (laps >= settings.WarnThreshold)
            draft.Background = Plain(settings.Warn);
        break;
    }
    case ResultsRule::Lapped:
        if (text.startsWith(QLatin1Char('*')))
            draft.Background = Plain(settings.LappedCar);
        break;
    case ResultsRule::TimeRemaining:
        if (Leads(text, QLatin1StringView("**")))
            draft.Background = Red;
        else if (text.startsWith(QLatin1Char('*')))
            draft.Background = Plain(settings.LappedCar);
        // The P mark changes only the text colour and the slant, so a background set by the stars
        // above remains.
        if (text.contains(QLatin1Char('P'))) {
            draft.Foreground = Plain(settings.PitColor);
            draft.Italic = true;
            drawn.remove(QLatin1Char('P'));
        }
        break;
    case ResultsRule::Improvement: {
        const QString number = text.trimmed();
        if (number.isEmpty())
            break;
        bool ok = false;
        const int gained = number.toInt(&ok);
        if (!ok) {
            // A text that is not a whole number leaves with a fresh style marked as failed;
            // nothing of the draft is kept.
            GridCellStyle failed;
            failed.Failed = true;
            return failed;
        }
        const QList<int32_t>& table = env.ImprovementTable;
        // The limits are read as ascending. In a table of 1, 2, 3, 5, 8 a gain of 8 or more is
        // lime and one of 2 to 7 yellow, 2 being the fourth from the end. A shorter table than
        // four has no yellow.
        if (gained > 0 && !table.isEmpty()) {
            if (gained >= table.last())
                draft.Background = Lime;
            else if (table.size() >= 4 && gained >= table[table.size() - 4])
                draft.Background = Yellow;
        }
        break;
    }
    case ResultsRule::ProjectedRank:
        if (text.startsWith(QLatin1Char('*'))) {
            draft.Background = Lime;
        } else if (text.startsWith(QLatin1Char('-'))) {
            draft.Background = Red;
            drawn.remove(QLatin1Char('-'));
        }
        break;
    case ResultsRule::BestLapHeat:
    case ResultsRule::BestSectionHeat:
        ApplyHeatMap(env, column, row, text, rule == ResultsRule::BestLapHeat, draft);
        break;
    case ResultsRule::Projection:
        if (Leads(text, QLatin1StringView("**")))
            draft.Background = Plain(settings.SessionBest);
        else if (text.startsWith(QLatin1Char('*')))
            draft.Background = Plain(settings.PersonalBest);
        break;
    case ResultsRule::ElapsedTime:
        if (env.Model)
            ApplyOverdue(env, car, draft);
        break;
    case ResultsRule::Section:
        // Gets the copy to be drawn, still equal to the text here, so that the flag letters vanish
        // from the cell as they are read.
        ApplySectionFlags(settings, drawn, draft);
        break;
    case ResultsRule::Other:
        break;
    }
    // Comes after the switch because the rules above still need the stars to choose a colour.
    drawn.remove(QLatin1Char('*'));
    return FinishStyle(draft, drawn, CellPlacement::Right, true);
}

} // namespace gridstyle
