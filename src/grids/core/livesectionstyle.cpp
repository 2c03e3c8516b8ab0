/*
 * Turns the text and row data of one live sections cell into a drawing style, consuming the marker
 * characters on the way. The background is settled in layers, where each later assignment replaces
 * the earlier one: banded row, pit-window flash, class colour, car colour, then the marker in the
 * text. The column title picks which marker rules apply, and the stripped copy of the text goes
 * into the finished style. Nothing is kept between calls, so the caller supplies the flash phase
 * and the freshness bar each time.
 */
#include "grids/core/livesectionstyle.h"

#include "grids/core/gridstylesteps.h"
#include "model/rankrules.h"

namespace {

constexpr uint32_t LiveStyleLeaderBlue = RgbColour(176, 224, 230);

// The match is exact and case-sensitive, and the asterisk in "Proj.*" and "Total+*" belongs to the
// title, not to a marker.
bool IsLiveProjectionColumn(const QString& title)
{
    static const QStringList titles = {QStringLiteral("Time"),   QStringLiteral("LastSpeed"), QStringLiteral("Proj."),
                                       QStringLiteral("Proj.*"), QStringLiteral("± FLT"),     QStringLiteral("± P1"),
                                       QStringLiteral("± P6"),   QStringLiteral("P+"),        QStringLiteral("Total+"),
                                       QStringLiteral("Total+*")};
    return titles.contains(title);
}

// Tests and strips in one step, so a chain of calls joined by "else if" or "||" removes one letter
// at most.
bool LiveStyleRemoveLast(QString& text, QChar letter)
{
    // The empty test must come first, because back() needs at least one character.
    if (text.isEmpty() || text.back() != letter)
        return false;
    text.chop(1);
    return true;
}

} // namespace

// With a window at lap 30 the result turns true at 29 laps (30 - 29 = 1) and not at 28. It stays
// true beyond lap 30 until LastPitLap reaches the window, as the difference then only gets
// smaller.
bool TeamCarPitWindowNear(const RaceModel& model)
{
    const TCompetitorInfo& team = model.ReferenceCompetitor;
    const int32_t window = team.PitWindowLaps;
    return IsActiveStatus(team) && IsRaceSession(model.CurrentSession) && window > 0 && window > team.LastPitLap &&
           window - team.Laps < 2;
}

GridCellStyle StyleLiveSectionsCell(const GridStyleEnv& env, const GridColumnStyle& column, const GridRowStyle& row,
                                    int rowIndex, const QString& text, bool bar, bool flashPhase)
{
    namespace gs = gridstyle;
    if (rowIndex <= 0)
        return StyleGridCell(env, column, row, rowIndex, text);
    const GridStyleSettings& settings = env.Settings;
    const QString& title = column.Title;

    gs::Draft draft = gs::BandedRowDraft(settings, row, rowIndex);
    if (row.TeamRank == 1 && flashPhase && env.Model && TeamCarPitWindowNear(*env.Model))
        draft.Background = gs::Plain(settings.Flash);

    const TCompetitorInfo* car = gs::LiveCar(env, row);
    if (car &&
        (title == QLatin1StringView("P") || title == QLatin1StringView("Nr") || title == QLatin1StringView("Name"))) {
        draft.Background = row.ClassColour;
        gs::ApplyTeamCar(draft, settings, row);
    }
    // Replaces the flash and class colours set above. A nonzero pen colour is enough, even when
    // the car has the default colour.
    if (car && settings.CarColorRows && (car->CarColor != settings.DefaultCarColor || car->PenColor != 0))
        draft.Background = gs::Plain(car->CarColor);

    QString drawn = text;
    if (!drawn.trimmed().isEmpty()) {
        const bool race = env.Model && IsRaceSession(env.Model->CurrentSession);
        if (IsLiveProjectionColumn(title)) {
            if (drawn.startsWith(QLatin1Char('-'))) {
                draft.Background = gs::Plain(settings.SessionBest);
            } else if (drawn.startsWith(QLatin1Char('+'))) {
                draft.Background = gs::Plain(settings.SessionBest);
                drawn.remove(0, 1);
            } else if (drawn.startsWith(QLatin1Char('*'))) {
                // "*+12.3" gets the session-best colour, "*12.3" the personal-best one.
                draft.Background =
                    gs::Plain(drawn.contains(QLatin1Char('+')) ? settings.SessionBest : settings.PersonalBest);
                if (drawn.startsWith(QLatin1StringView("**")))
                    draft.Foreground = gs::Red;
            }
            // Markers go wherever they stand in the text, while a leading "-" stays as the sign of
            // the number.
            drawn.remove(QLatin1Char('*'));
            drawn.remove(QLatin1Char('+'));
        } else if (title == QLatin1StringView("Nr")) {
            if (car && car->CarColor != settings.DefaultCarColor) {
                draft.Background = gs::Plain(car->CarColor);
                draft.Foreground = gs::Plain(car->PenColor);
            }
            // The letter is cut off as part of the test, so "12C" is drawn as "12".
            if (LiveStyleRemoveLast(drawn, QLatin1Char('C')) || LiveStyleRemoveLast(drawn, QLatin1Char('K'))) {
                draft.Background = gs::Black;
                draft.Foreground = gs::White;
            } else if (LiveStyleRemoveLast(drawn, QLatin1Char('Y'))) {
                draft.Background = gs::Yellow;
            } else if (LiveStyleRemoveLast(drawn, QLatin1Char('R'))) {
                draft.Background = gs::Red;
                draft.Foreground = gs::White;
            }
        } else if (title == QLatin1StringView("Gap") || title == QLatin1StringView("Lap")) {
            if (race) {
                if (title == QLatin1StringView("Gap")) {
                    draft.Background = gs::Plain(settings.GridColour);
                    draft.Foreground = gs::Plain(settings.FontColour);
                } else {
                    draft.Foreground = gs::Black;
                }
                // "**" must be tested before "*", which would match it too. Outside a race the
                // markers are still stripped but colour nothing.
                if (drawn.startsWith(QLatin1StringView("**")))
                    draft.Background = LiveStyleLeaderBlue;
                else if (drawn.startsWith(QLatin1Char('*')))
                    draft.Background = gs::Plain(settings.LappedCar);
            }
            drawn.remove(QLatin1Char('*'));
            drawn.remove(QLatin1Char('+'));
        } else {
            // Names are exempt, since a name may itself begin with "Y". "Y*12.345" becomes
            // "12.345" in red on yellow.
            if (drawn.startsWith(QLatin1Char('Y')) && title != QLatin1StringView("Name")) {
                draft.Background = gs::Yellow;
                if (drawn.size() > 1 && drawn.at(1) == QLatin1Char('*'))
                    draft.Foreground = gs::Red;
                drawn.remove(QLatin1Char('Y'));
            } else if (drawn.startsWith(QLatin1StringView("**"))) {
                draft.Background = gs::Plain(settings.SessionBest);
            } else if (drawn.startsWith(QLatin1Char('*'))) {
                draft.Background = gs::Plain(settings.PersonalBest);
            }
            drawn.remove(QLatin1Char('*'));
        }
    } else {
        // Text of spaces alone becomes empty, which also suppresses the bar below.
        drawn.clear();
    }

    const bool left = title == QLatin1StringView("Name");
    GridCellStyle style = gs::FinishStyle(draft, drawn, left ? CellPlacement::Left : CellPlacement::Right, true);
    style.KeepInside = false;
    style.RightBorder = settings.GridBorders;
    // Tested on the stripped text, so a cell holding nothing but markers gets no bar.
    style.BottomBar = bar && !drawn.isEmpty();
    return style;
}
