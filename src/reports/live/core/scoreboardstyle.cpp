/*
 * Works out how each scoreboard cell is drawn: background, text, placement and marker. Rebuild()
 * resolves each data row's car and base colours into rows_ and keeps the race flag and the leader.
 * Style() then picks the column's rule by title, starting from those row colours, and hands
 * position cells to PositionStyle() and row 0 to TitleStyle(). The rows hold indexes into the
 * model's view list, and the model is kept by pointer, so it must outlive the styler, and
 * Rebuild() must run again once cars, number cells, settings or paint state change.
 */
#include "reports/live/core/scoreboardstyle.h"

#include "grids/core/gridstyle.h"
#include "grids/core/gridstylesteps.h"
#include "grids/core/resultsgrid.h"
#include "model/racemodel.h"

#include <algorithm>
#include <utility>

namespace {

constexpr uint32_t kScoreboardBlue = RgbColour(0, 0, 255);

// The rows of the two-grid qualifying layout that are through to the next round (or in it).
bool ScoreboardMarkedRow(const TSessionInfo& session, const TCompetitorInfo& car)
{
    const QString& code = session.SessionCode;
    // IQ01 goes by Position, sixth or better, and asks merely that a QRank exists; the other three
    // codes go by QRank itself.
    if (code == QLatin1String("IQ01"))
        return car.QRank > 0 && car.Position < 7 && car.FastTime > 0;
    if (code == QLatin1String("IQ02"))
        return car.QRank >= 1 && car.QRank <= 12 && car.FastTime > 0;
    if (code == QLatin1String("IQ03"))
        return car.QRank >= 1 && car.QRank <= 6 && car.FastTime > 0;
    // Unlike the three codes above, IQ04 does not ask for a FastTime, so a car of rank 1 to 6 is
    // marked before it has set one.
    if (code == QLatin1String("IQ04"))
        return car.QRank >= 1 && car.QRank <= 6;
    return false;
}

bool ScoreboardShadedBand(const GridStyleSettings& settings, int row)
{
    // With RowsToShade 3, rows 1 to 3 give 0 (plain), rows 4 to 6 give 1 (shaded) and rows 7 to 9
    // give 2 (plain again). The test for a positive height comes first because it is the divisor.
    return settings.ShadeRows && settings.RowsToShade > 0 && (row - 1) / settings.RowsToShade % 2 == 1;
}

ScoreboardCellStyle ScoreboardFinished(const gridstyle::Draft& draft, QString text, CellPlacement placement)
{
    // Marker, badge and the At... flags stay at their defaults here; callers set them on the
    // returned style.
    ScoreboardCellStyle style;
    style.Cell = gridstyle::FinishStyle(draft, std::move(text), placement, true);
    return style;
}

} // namespace

uint32_t ScoreboardFlagColour(const QString& trackStatus, bool arrow)
{
    // Only the first letter counts, and in upper case. An empty status is turned into a zero
    // character because front() needs a non-empty string; it ends in the default, lime. For K the
    // square is black but the arrow lime.
    switch (trackStatus.isEmpty() ? u'\0' : trackStatus.front().unicode()) {
    case u'Y':
        return gridstyle::Yellow;
    case u'R':
        return gridstyle::Red;
    case u'C':
        return gridstyle::Black;
    case u'K':
        return arrow ? gridstyle::Lime : gridstyle::Black;
    case u'U':
        return gridstyle::White;
    default:
        return gridstyle::Lime;
    }
}

void ScoreboardCellStyler::Rebuild(RaceModel& model, const GridStyleSettings& settings,
                                   const ScoreboardPaintState& state, const ResultsGrid& grid)
{
    model_ = &model;
    settings_ = settings;
    state_ = state;
    // Assigning fresh rows drops the car indexes of the previous fill, which may point at other
    // cars by now.
    rows_.assign(size_t(std::max(grid.RowCount(), 1)), Row{});
    const TSessionInfo& session = model.ViewSession;
    race_ = session.RunType == QLatin1String("R");
    const ArrayOfCompetitors& cars = model.ViewCompetitors();
    const TArrayOfScoreboard& order = model.ViewOrder();
    // The leader is place 1 of the running order (entry 0 never holds a car).
    leader_ = -1;
    if (PlacesInOrdering(order) > 0 && order[1].CompetitorIndex >= 0 && order[1].CompetitorIndex < cars.size())
        leader_ = order[1].CompetitorIndex;
    const bool numbered = state.NumberColumn >= 0 && state.NumberColumn < grid.ColumnCount();
    const bool markRows = state.AutoDisplayMode && session.RunType == QLatin1String("Q") &&
                          session.Series == QLatin1String("INDY") && !model.TrackModel.Oval;
    const bool longestShown = model.TrackModel.Oval && session.RunName == QLatin1String("Qualifying");
    // The band colours alone; the scoreboard's own team rules follow.
    GridStyleSettings bands = settings;
    // The same condition as in ScoreboardShadedBand(): no shading without a positive band height.
    bands.ShadeRows = settings.ShadeRows && settings.RowsToShade > 0;
    for (int r = 1; r < grid.RowCount(); ++r) {
        Row& row = rows_[size_t(r)];
        // An empty GridRowStyle goes in, so the draft starts without a car; the car's colours are
        // laid over it below, where a later assignment beats an earlier one.
        const gridstyle::Draft draft = gridstyle::BandedRowDraft(bands, GridRowStyle{}, r);
        row.background = draft.Background;
        row.foreground = draft.Foreground;
        // Without a number column the row keeps its band colours and car stays -1.
        if (!numbered)
            continue;
        const QString numberCell = grid.Cell(state.NumberColumn, r);
        const GridRowStyle found = DescribeRow(model, settings, numberCell);
        row.car = found.Competitor;
        row.teamRank = found.TeamRank;
        row.classColour = found.ClassColour;
        if (row.car >= 0 && row.car < cars.size()) {
            const TCompetitorInfo& car = cars[row.car];
            // The banding stays visible on marked rows: a shaded band gets full lime, a plain one
            // the darkened lime.
            if (markRows && ScoreboardMarkedRow(session, car))
                row.background =
                    ScoreboardShadedBand(settings, r) ? gridstyle::Lime : DarkenColour(gridstyle::Lime, 25);
            // A listed team car gets Highlight here and TeamCar straight after, so Highlight
            // remains for cars that are not listed but whose first name starts with "*".
            if (row.teamRank != 0 || car.FirstName.startsWith(QLatin1Char('*')))
                row.background = gridstyle::Plain(settings.Highlight);
            if (row.teamRank != 0)
                row.background = gridstyle::Plain(settings.TeamCar);
            // A car with a colour of its own beats the marked, highlighted and team backgrounds,
            // and it alone brings its own text colour too.
            if (car.CarColor != settings.DefaultCarColor) {
                row.background = gridstyle::Plain(car.CarColor);
                row.foreground = gridstyle::Plain(car.PenColor);
            }
        } else {
            // An index outside the view list becomes -1, the one value that stands for "no car" in
            // a row.
            row.car = -1;
        }
        // Last, so yellow wins over the car's own colour. It stands outside the branch above and
        // therefore needs no known car, just an equal number. The cell is trimmed because numbers
        // may be padded with blanks, and the empty test keeps blank rows from matching an unset
        // car.
        if (longestShown && !state.LongestRunningCar.isEmpty() && numberCell.trimmed() == state.LongestRunningCar)
            row.background = gridstyle::Yellow;
    }
}

ScoreboardCellStyle ScoreboardCellStyler::TitleStyle(const QString& title) const
{
    // Renaming touches the drawn text alone; the sort test below still compares the column's real
    // title, so "QLaps", drawn as "NL", is matched by "QLaps DESC".
    QString shown = title;
    if (title == QLatin1String("OR") || title == QLatin1String("QRank"))
        shown = QStringLiteral("P");
    else if (title == QLatin1String("QLaps"))
        shown = QStringLiteral("NL");
    else if (title == QLatin1String("QTotal") && state_.ShowAsSpeed)
        shown = QStringLiteral("Avg. SPD");
    gridstyle::Draft draft;
    draft.Background = gridstyle::Plain(settings_.Title);
    draft.Foreground = gridstyle::Plain(settings_.FontColour);
    ScoreboardCellStyle style = ScoreboardFinished(draft, shown, CellPlacement::Centre);
    // A "POS" column also carries the arrow when the table is ordered by "P".
    const bool pos = title == QLatin1String("POS");
    const QString& sort = state_.SortFields;
    if (sort == title || (pos && sort == QLatin1String("P"))) {
        style.Marker = ScoreboardMarker::SortUp;
        style.MarkerColour = gridstyle::Silver;
    } else if (sort == title + QLatin1String(" DESC") || (pos && sort == QLatin1String("P DESC"))) {
        style.Marker = ScoreboardMarker::SortDown;
        style.MarkerColour = gridstyle::Silver;
    }
    return style;
}

ScoreboardCellStyle ScoreboardCellStyler::PositionStyle(const Row& row, QString text) const
{
    // The caller must have checked that row.car lies in the view list; it is not tested again
    // here.
    const TCompetitorInfo& car = model_->ViewCompetitors()[row.car];
    // A leading "*" in the cell is a sign for a gained place, not text: "*5" is drawn as 5 and
    // turns the square into an arrow.
    const bool gained = text.startsWith(QLatin1Char('*'));
    if (gained)
        text.remove(0, 1);
    gridstyle::Draft draft;
    draft.Background = row.background;
    draft.Foreground = row.foreground;
    ScoreboardCellStyle style = ScoreboardFinished(draft, text, CellPlacement::Right);
    style.AtPosition = true;
    const TSessionInfo& session = model_->ViewSession;
    // Car times count milliseconds times the divisor, while the session clock counts seconds. With
    // divisor 10, an ElapsedTime of 905000 is 905000 / 10000 = 90.5 s. The lower limit of 1 avoids
    // a division by zero.
    const double units = 1000.0 * std::max(session.TimeDivisor, 1);
    const double now = session.ElapsedSeconds;
    const auto flag = [&] {
        style.Marker = gained ? ScoreboardMarker::Arrow : ScoreboardMarker::Square;
        style.MarkerColour = ScoreboardFlagColour(car.TrackStatus, gained);
    };
    if (race_) {
        const TCompetitorInfo* leader = leader_ >= 0 ? &model_->ViewCompetitors()[leader_] : nullptr;
        // The flag shows on cars whose ElapsedTime has reached the leader's, the leader included;
        // the others are tested for being overdue.
        if (leader && leader->ElapsedTime > 0 && car.ElapsedTime >= leader->ElapsedTime) {
            flag();
        } else if (car.ElapsedTime > 0 && now > (double(car.ElapsedTime) + 1.5 * double(car.LastLapTime)) / units) {
            // With divisor 1, ElapsedTime 600000 and LastLapTime 60000, the dot appears silver
            // after 690 s (one and a half laps) and turns black after 720 s (two laps).
            style.Marker = ScoreboardMarker::Dot;
            style.MarkerColour = now > (double(car.ElapsedTime) + 2.0 * double(car.LastLapTime)) / units
                                     ? gridstyle::Black
                                     : gridstyle::Silver;
        }
    } else {
        // The hold time in time units; below 1 it is a share of the car's last lap (the results
        // grid's rule for the same setting).
        const double hold = settings_.HoldTime < 1 ? settings_.HoldTime * double(car.LastLapTime) : settings_.HoldTime;
        // Both ends are exclusive. With divisor 1, ElapsedTime 600000, LastLapTime 80000 and
        // HoldTime 0.5, hold is 40000 and the flag shows between 600 s and 640 s.
        if (car.ElapsedTime >= 0 && now > double(car.ElapsedTime) / units &&
            now < (double(car.ElapsedTime) + hold) / units)
            flag();
    }
    // Set apart from the marker, so a cell can carry both.
    style.PitBadge = car.Status.toUpper() == QLatin1String("IN PIT");
    return style;
}

ScoreboardCellStyle ScoreboardCellStyler::Style(const ResultsGrid& grid, int column, int row) const
{
    if (column < 0 || column >= grid.ColumnCount() || row < 0 || row >= grid.RowCount())
        return {};
    const QString& title = grid.Title(column);
    // Titles come before the model test, so they are styled even when no Rebuild() has run.
    if (row == 0)
        return TitleStyle(title);
    // Without the number column no data cell is painted.
    if (!model_ || state_.NumberColumn < 0 || state_.NumberColumn >= grid.ColumnCount() || size_t(row) >= rows_.size())
        return {};
    const Row& line = rows_[size_t(row)];
    // Checked against the list as it is now, which may be shorter than at Rebuild(). Columns that
    // need the car fall through to the plain right-aligned style when it is unknown.
    const bool known = line.car >= 0 && line.car < model_->ViewCompetitors().size();
    const QString text = grid.Cell(column, row);
    gridstyle::Draft draft;
    draft.Background = line.background;
    draft.Foreground = line.foreground;

    if (known && (title == QLatin1String("P") || title == QLatin1String("POS") || title == QLatin1String("OR")))
        return PositionStyle(line, text);
    if (title == QLatin1String("Tire")) {
        // front() below needs a non-empty text. An empty cell returns the default style, without
        // the row's background.
        if (text.isEmpty())
            return {};
        switch (text.front().unicode()) {
        case u'A':
            draft.Background = gridstyle::Plain(settings_.AlternateTireColor);
            // The alternate colour is a setting, so its text colour is derived from it instead of
            // being fixed as for the other letters.
            draft.Foreground = ContrastColour(draft.Background, gridstyle::White);
            break;
        case u'P':
            draft.Background = gridstyle::Black;
            draft.Foreground = gridstyle::White;
            break;
        case u'W':
            draft.Background = kScoreboardBlue;
            draft.Foreground = gridstyle::White;
            break;
        default:
            draft.Background = gridstyle::White;
            draft.Foreground = gridstyle::Black;
            break;
        }
        ScoreboardCellStyle style = ScoreboardFinished(draft, text, CellPlacement::Centre);
        style.AtTop = true;
        return style;
    }
    if (known && (title == QLatin1String("P2P") || title == QLatin1String("OT"))) {
        const TCompetitorInfo& car = model_->ViewCompetitors()[line.car];
        QString shown = text;
        // While active, a count of 3 with 45 seconds is drawn as "3/45"; with no count left it is
        // "45". Otherwise the cell text stands.
        if (car.PushToPassActive) {
            draft.Background = gridstyle::Lime;
            const QString seconds = QString::number(car.PushToPassSeconds);
            shown = car.PushToPass > 0 ? QString::number(car.PushToPass) + QLatin1Char('/') + seconds : seconds;
        }
        ScoreboardCellStyle style = ScoreboardFinished(draft, shown, CellPlacement::Centre);
        style.AtTop = true;
        return style;
    }
    if (title == QLatin1String("Status")) {
        if (text == QLatin1String("In Pit")) {
            draft.Background = gridstyle::Red;
            draft.Foreground = gridstyle::White;
        } else if (text != QLatin1String("Active")) {
            draft.Foreground = gridstyle::Silver;
        }
        ScoreboardCellStyle style = ScoreboardFinished(draft, text, CellPlacement::Right);
        style.Cell.KeepInside = false;
        return style;
    }
    if (title == QLatin1String("Name"))
        return ScoreboardFinished(draft, text, CellPlacement::Left);
    if (title == QLatin1String("LD") || title == QLatin1String("LapsDown")) {
        // Blank and "0" keep the row's background; the trimmed copy serves the test, the cell text
        // is drawn as it is.
        const QString laps = text.trimmed();
        if (!laps.isEmpty() && laps != QLatin1String("0"))
            draft.Background = gridstyle::Yellow;
        return ScoreboardFinished(draft, text, CellPlacement::Left);
    }
    if (known && (title == QLatin1String("CLASS") || title == QLatin1String("PIC") || title == QLatin1String("Nr"))) {
        // The class colour gives way to the team colours. Here rank 1 and rank 2 differ, while the
        // row background uses TeamCar for both.
        draft.Background = line.classColour;
        if (line.teamRank == 1)
            draft.Background = gridstyle::Plain(settings_.TeamCar);
        else if (line.teamRank == 2)
            draft.Background = gridstyle::Plain(settings_.Highlight);
        return ScoreboardFinished(draft, text, CellPlacement::Left);
    }
    return ScoreboardFinished(draft, text, CellPlacement::Right);
}
