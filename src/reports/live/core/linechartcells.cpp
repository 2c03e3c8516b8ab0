/*
 * Turns the line chart's crossing table and cell texts into plain values for drawing and
 * scrolling: cell looks, the detail strip's labels and view positions. The functions keep no
 * state; what they need comes in as arguments, and the table is reached through LineChartEntry,
 * which answers null for an index outside it. A cell's text carries status markers after the car
 * number, so the look functions and the detail look-up strip them before using the number. A
 * refresh takes two calls: LineChartFollowBefore with the counts before the read, then
 * LineChartFollowAfter with its result and the counts after it.
 */
#include "reports/live/core/linechartcells.h"

#include "grids/core/gridstylesteps.h"
#include "model/competitorregistry.h"
#include "model/racemodel.h"
#include "model/timeunits.h"
#include "reports/live/core/linechartmodel.h"
#include "shared/timetext.h"

#include <algorithm>

namespace {

constexpr uint32_t kLineChartNavy = RgbColour(0, 0, 128);
constexpr uint32_t kLineChartLappedGrey = 11119017;

// Removes every occurrence of `marker`; true when there was one.
bool TakeLineChartMarker(QString& text, QChar marker)
{
    const qsizetype before = text.size();
    text.remove(marker);
    return text.size() != before;
}

// A time of the session in its units as the detail strip shows it.
QString LineChartTimeText(const TSessionInfo& session, int64_t units)
{
    // Dividing as double keeps fractions of a second: 125000 units at 10 units per millisecond
    // give 12.5 seconds.
    return FormatSeconds(double(units) / 1000.0 / SessionTimeDivisor(session), true, session.TimeDigits);
}

} // namespace

LineChartCellLook LineChartLineTitleLook(const LineChartModel& chart, int column, const LineChartColours& colours)
{
    LineChartCellLook look;
    look.Background = colours.Title;
    const int n = chart.TimeLineCount();
    // Without timing lines the division below would be by zero, and column 0 belongs to no timing
    // line; both keep the plain title colour.
    if (n == 0 || column < 1)
        return look;
    look.Text = chart.CellText(column, 1);
    // With 3 timing lines, column 5 gives group (5 - 1) / 3 = 1 and line (5 - 1) % 3 = 1.
    const LineChartLine* entry = LineChartEntry(chart.Laps(), (column - 1) / n, (column - 1) % n);
    // The tests run from the outside in, since front() may not be called on an empty list or an
    // empty text.
    if (entry && !entry->Crossings.isEmpty() && !entry->Crossings.front().TrackStatus.text().isEmpty()) {
        switch (entry->Crossings.front().TrackStatus.text().front().unicode()) {
        case 'R': look.Background = gridstyle::Red; break;
        case 'C': look.Background = kLineChartNavy; break;
        case 'G': look.Background = gridstyle::Lime; break;
        case 'K': look.Background = gridstyle::Black; break;
        case 'U': look.Background = gridstyle::Aqua; break;
        case 'Y': look.Background = gridstyle::Yellow; break;
        default: break;
        }
    }
    if (look.Text == QLatin1String("SF")) {
        look.Text = QStringLiteral("S/F");
        look.Bold = true;
    }
    // Chosen last, because the text colour has to suit the brush the status letter left.
    look.Foreground = ContrastColour(look.Background, ColourBlack);
    return look;
}

LineChartCellLook LineChartCrossingLook(const QString& cellText, int row, bool startFinishColumn,
                                        const LineChartCrossingStyle& style)
{
    LineChartCellLook look;
    look.Background = row % 2 == 0 ? style.Colours.Shaded : style.Colours.Window;
    look.Foreground = ColourBlack;
    QString text = cellText;
    // The markers are tried in a fixed order and a later one overwrites the brush of an earlier
    // one: a text with both "Y" and "R" ends red.
    if (TakeLineChartMarker(text, u'U'))
        look.Background = gridstyle::Aqua;
    if (TakeLineChartMarker(text, u'Y'))
        look.Background = gridstyle::Yellow;
    if (TakeLineChartMarker(text, u'K')) {
        look.Background = ContrastColour(ColourBlack, ResolveColour(style.Colours.Window));
        look.Foreground = ContrastColour(look.Background, ColourBlack);
    }
    if (TakeLineChartMarker(text, u'*'))
        look.Background = gridstyle::Lime;
    if (TakeLineChartMarker(text, u'R')) {
        look.Background = gridstyle::Red;
        look.Foreground = ColourWhite;
    }
    // Only noted here: the lapped colours depend on the final background, which the class colour
    // and the highlight can still change.
    const bool lapped = TakeLineChartMarker(text, u'-');
    look.PitFrame = TakeLineChartMarker(text, u'P');
    look.Text = text;
    // The look-up needs the bare car number, so it follows the removal of all markers. A colour
    // found replaces the flag's brush.
    if (style.UseClassColours && style.classColour)
        if (const std::optional<uint32_t> colour = style.classColour(text))
            look.Background = *colour;
    // Comes after the class colour so that the highlight wins over it. The empty test keeps blank
    // cells from matching when no car is highlighted.
    if (!style.HighlightedCar.isEmpty() && style.HighlightedCar == text)
        look.Background = style.Colours.Highlight;
    look.Bold = startFinishColumn;
    // Resolved before the comparisons with yellow and white below, which need the actual colour.
    look.Background = ResolveColour(look.Background);
    if (!lapped)
        look.Foreground = ContrastColour(look.Background, look.Foreground);
    else if (look.Background == gridstyle::Yellow)
        look.Foreground = gridstyle::Red;
    else if (look.Background == gridstyle::White) {
        // Yellow text would hardly show on white, so the cell itself is darkened.
        look.Background = kLineChartLappedGrey;
        look.Foreground = gridstyle::Yellow;
    } else
        look.Foreground = gridstyle::Yellow;
    return look;
}

std::optional<uint32_t> LineChartIndexBrush(const RaceModel& model, int lap, uint32_t gridColour)
{
    // The leader is read from index 1, so an order with fewer than two entries counts as none.
    if (lap < 0 || lap >= model.LapChartOrders.size() || model.LapChartOrders[lap].size() < 2)
        return std::nullopt;
    const QString& status = model.LapChartOrders[lap][1].TrackStatus;
    if (status.startsWith(QLatin1Char('G')))
        return gridstyle::Lime;
    if (status.startsWith(QLatin1Char('Y')))
        return gridstyle::Yellow;
    if (status.startsWith(QLatin1Char('U')))
        return gridstyle::Aqua;
    return gridColour;
}

QString LineChartCarNumber(QString text, QStringView markers)
{
    // `text` is the function's own copy. With the select markers, "12YP-" loses "Y", "P" and "-"
    // and becomes "12"; a second "Y" would stay.
    for (const QChar marker : markers)
        if (const qsizetype at = text.indexOf(marker); at >= 0)
            text.remove(at, 1);
    return text;
}

LineChartDetail LineChartDetailOf(const LineChartModel& chart, RaceModel& model, int column, int row,
                                  const QString& cellText)
{
    LineChartDetail detail;
    // An empty string is still a set value and blanks its label, whereas an unset optional leaves
    // the old text standing.
    const QString none;
    if (column < 1 || row < 2) {
        detail.Nr = detail.Driver = detail.Lap = detail.ElapsedTime = detail.TimeOfDay = detail.GapLead =
            detail.GapBehind = none;
        detail.ScrollToTop = row == 0;
        return detail;
    }
    if (cellText.isEmpty()) {
        detail.Nr = detail.Driver = detail.Lap = detail.ElapsedTime = detail.TimeOfDay = detail.CarInFront =
            detail.GapBehind = detail.CarBehind = detail.GapLead = none;
        return detail;
    }
    // The pace car is recognised by its prefix and skips the competitor look-up.
    if (cellText.startsWith(QLatin1String("PC"))) {
        detail.Nr = cellText;
        detail.Driver = QStringLiteral("Pace Car");
    } else {
        // A negative index leaves Nr and Driver unset; the crossing's times and gaps are still
        // filled in below.
        const int index = FindCompetitor(model, LineChartCarNumber(cellText, kLineChartSelectMarkers), false);
        if (index >= 0) {
            const TCompetitorInfo& car = model.CompetitorList.at(index);
            detail.Nr = car.Number;
            detail.Driver = car.FirstName + QLatin1Char(' ') + car.LastName;
        }
    }
    const int n = chart.TimeLineCount();
    const int g = n > 0 ? (column - 1) / n : 0;
    const int t = n > 0 ? (column - 1) % n : 0;
    const int d = row - 2;
    const LineChartLine* entry = LineChartEntry(chart.Laps(), g, t);
    // The cell showed a text but the table holds no crossing there; the lap label then names the
    // group by its index, such as "[1]".
    if (!entry || d >= entry->Crossings.size()) {
        detail.Lap = QLatin1Char('[') + QString::number(g) + QLatin1Char(']');
        detail.ElapsedTime = detail.TimeOfDay = QStringLiteral("N/A");
        detail.CarInFront = detail.GapBehind = detail.CarBehind = detail.GapLead = none;
        return detail;
    }
    const TSessionInfo& session = model.CurrentSession;
    const QList<TCrossingInfo>& list = entry->Crossings;
    const TCrossingInfo& e = list.at(d);
    detail.Lap = QString::number(e.Lap) + QStringLiteral(" - ") + e.TimeLine.text();
    // Under "U" the elapsed clock stands still: the time since the start by the time of day.
    const int64_t elapsed = e.TrackStatus.text() == QLatin1String("U")
                                ? int64_t(e.TimeOfDay) - session.StartTimeOfDay - session.TimeOfDayOffset
                                : int64_t(e.ElapsedTime);
    detail.ElapsedTime = LineChartTimeText(session, elapsed);
    detail.TimeOfDay = LineChartTimeText(session, e.TimeOfDay);

    // Looks at the same timing line in another group; a group before the first or after the last
    // yields null through LineChartEntry.
    const auto lastOf = [&](int group) -> const TCrossingInfo* {
        const LineChartLine* other = LineChartEntry(chart.Laps(), group, t);
        return other && !other->Crossings.isEmpty() ? &other->Crossings.back() : nullptr;
    };
    const auto firstOf = [&](int group) -> const TCrossingInfo* {
        const LineChartLine* other = LineChartEntry(chart.Laps(), group, t);
        return other && !other->Crossings.isEmpty() ? &other->Crossings.front() : nullptr;
    };
    // The first crossing of a group follows on from the last one of the group before. With 1 unit
    // per millisecond, 50000 after 48500 gives a gap of 1.5 seconds, shown with a minus beside the
    // car in front.
    const TCrossingInfo* before = d > 0 ? &list.at(d - 1) : lastOf(g - 1);
    if (before) {
        detail.GapBehind = QLatin1Char('-') + LineChartTimeText(session, int64_t(e.ElapsedTime) - before->ElapsedTime);
        detail.CarInFront = QStringLiteral("# ") + before->Number.text();
    } else
        detail.CarInFront = detail.GapBehind = none;
    // The mirror case: the last crossing of a group looks ahead to the first one of the next
    // group.
    const TCrossingInfo* after = d + 1 < list.size() ? &list.at(d + 1) : firstOf(g + 1);
    if (after) {
        detail.GapLead = QLatin1Char('+') + LineChartTimeText(session, int64_t(after->ElapsedTime) - e.ElapsedTime);
        detail.CarBehind = QStringLiteral("# ") + after->Number.text();
    } else
        detail.CarBehind = detail.GapLead = none;
    return detail;
}

LineChartFollow LineChartFollowBefore(const LineChartViewport& view, int rowCount, int columnCount, int n,
                                      bool paused)
{
    LineChartFollow follow;
    // Needs the row count before the read, as added rows would make a view at the bottom look
    // scrolled up. With top row 2 and 10 visible, 20 rows keep the position (13 < 20), while 13
    // rows follow.
    if (view.TopRow + view.VisibleRows + 1 < rowCount)
        follow.KeepTopRow = view.TopRow;
    // With left column 10, 6 visible and 3 timing lines, 25 columns keep the position (19 < 25)
    // and 19 columns follow.
    if (paused || view.LeftColumn + view.VisibleColumns + n < columnCount)
        follow.KeepLeftColumn = view.LeftColumn;
    return follow;
}

LineChartViewport LineChartFollowAfter(const LineChartFollow& follow, LineChartViewport view, int rowCount,
                                       int columnCount)
{
    // Following 30 rows with 10 visible puts row 20 on top. The lower bounds, 2 here and 1 for the
    // columns, keep the view off the heading rows and the number column.
    view.TopRow = follow.KeepTopRow.value_or(std::max(2, rowCount - view.VisibleRows));
    view.LeftColumn = follow.KeepLeftColumn.value_or(std::max(1, columnCount - view.VisibleColumns));
    return view;
}

int LineChartPageLeft(const LineChartViewport& view)
{
    // Pages overlap by one column: from left column 10 with 6 visible the view goes to 5, and
    // column 10 becomes the last one shown.
    return std::max(view.LeftColumn - view.VisibleColumns + 1, 0);
}

int LineChartPageRight(const LineChartViewport& view, int columnCount)
{
    // From left column 5 with 6 visible the step leads to 10, the last column shown before; with
    // 12 columns the limit 12 - 6 + 1 stops it at 7.
    return std::min(columnCount - view.VisibleColumns + 1, view.LeftColumn + view.VisibleColumns - 1);
}
