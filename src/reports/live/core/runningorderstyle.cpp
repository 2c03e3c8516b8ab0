/*
 * Turns the marked-up text of a grid cell into the text and colours to draw. RunningOrderCellStyle
 * carries one background and one foreground through a chain of rules in which later ones overwrite
 * earlier ones, so the order of the steps is the order of precedence. It finds the row's car
 * through the number in the "Nr" cell and takes further values from the board's row of the same
 * index, so grid and DisplayOrder must be in step. StripRunningOrderMarkers does the marker part,
 * changing the text and both colours in place.
 */
#include "reports/live/core/runningorderstyle.h"

#include "grids/core/gridstylesteps.h"
#include "grids/core/resultsgrid.h"
#include "model/racemodel.h"
#include "reports/live/core/runningorderboard.h"

namespace {

using gridstyle::Aqua;
using gridstyle::Black;
using gridstyle::Lime;
using gridstyle::Red;
using gridstyle::White;
using gridstyle::Yellow;
constexpr uint32_t kRunningOrderFuchsia = RgbColour(255, 0, 255);
constexpr uint32_t kRunningOrderBlue = RgbColour(0, 0, 255);

// Looks the two columns up by title, since their place in the grid is not fixed; a negative index
// means the column is absent.
struct RunningOrderColumnsSeen
{
    explicit RunningOrderColumnsSeen(const ResultsGrid& grid)
        : Nr(grid.FindExactTitle(QStringLiteral("Nr"))), Cls(grid.FindExactTitle(QStringLiteral("CLS")))
    {
    }
    int Nr;
    int Cls;
};

} // namespace

// Takes off the letters in any order and number, unlike StripRunningOrderMarkers: "GK7" and "KG7"
// both give "7".
QString RunningOrderRowNumber(const QString& text)
{
    qsizetype i = 0;
    while (i < text.size() && QStringView(u"GKRUY*P").contains(text[i]))
        ++i;
    return text.mid(i).trimmed();
}

bool RunningOrderTeamListed(const QString& teamCars, const QString& number)
{
    // Commas around both sides make it match whole entries: "1" is not found in "11,21". A blank
    // after a comma counts as part of the entry, so "7" is not found in "5, 7".
    return (QLatin1Char(',') + teamCars + QLatin1Char(',')).contains(QLatin1Char(',') + number + QLatin1Char(','));
}

// The comparison is exact, so the frozen columns such as "Nr-" and "Gap-" do not count as marked.
bool RunningOrderMarkedColumn(const QString& title)
{
    return title == QLatin1String("Nr") || title == QLatin1String("Line") || title == QLatin1String("Elapsed") ||
           title == QLatin1String("Gap") || title == QLatin1String("P");
}

// Each marker is tested once, so their order in the text matters: "YG5" loses both letters and
// ends on lime, while "GY5" loses only the "G" and stays "Y5". A colour is written only when its
// marker is found; otherwise the caller's value stands.
bool StripRunningOrderMarkers(QString& text, bool lineColumn, const RunningOrderMarkerRules& rules,
                              uint32_t& background, uint32_t& foreground)
{
    bool pit = false;
    if (text.startsWith(QLatin1Char('R'))) {
        background = Red;
        foreground = White;
        text.remove(0, 1);
    }
    // Only the "*" goes here. The "P" of "*P12" stays for the pit test below, which then reports
    // the pit mark and leaves "12". A minus sign is kept as part of the value.
    if (text.startsWith(QLatin1String("*P")) || (rules.NegativeIsRed && text.startsWith(QLatin1Char('-')))) {
        background = Red;
        foreground = White;
        gridstyle::RemoveFirst(text, u"*");
    }
    if (text.startsWith(QLatin1Char('Y'))) {
        background = Yellow;
        text.remove(0, 1);
    }
    if (text.startsWith(QLatin1Char('U'))) {
        background = Aqua;
        text.remove(0, 1);
    }
    if (text.startsWith(QLatin1Char('G'))) {
        background = Lime;
        text.remove(0, 1);
    }
    if (text.startsWith(QLatin1Char('*'))) {
        foreground = Red;
        text.remove(0, 1);
    }
    if (rules.Fuchsia && text.startsWith(QLatin1Char('O'))) {
        background = kRunningOrderFuchsia;
        text.remove(0, 1);
    }
    // In "Line" a "P" at the end is cut off; in other columns it stays in the text and only sets
    // the mark.
    if (rules.PitAtEnd && text.endsWith(QLatin1Char('P'))) {
        pit = true;
        if (lineColumn)
            text.chop(1);
    } else if (text.startsWith(QLatin1Char('P'))) {
        pit = true;
        if (!lineColumn)
            text.remove(0, 1);
    }
    gridstyle::RemoveFirst(text, u"K");
    gridstyle::RemoveFirst(text, u"*");
    return pit;
}

GridCellStyle RunningOrderCellStyle(const RaceModel& model, const RunningOrderBoard& board, const ResultsGrid& grid,
                                    const RunningOrderPaintState& state, int column, int row)
{
    GridCellStyle style;
    if (column < 0 || column >= grid.ColumnCount())
        return style;
    const QString title = grid.Title(column);
    QString text = grid.Cell(column, row);
    if (row == 0) {
        const uint32_t background = gridstyle::Plain(state.Settings.Title);
        style.Background = int32_t(background);
        style.TextColour = int32_t(ContrastColour(background, gridstyle::Plain(state.FontColour)));
        style.Placement = CellPlacement::Centre;
        style.Text = title;
        return style;
    }
    style.Text = text;
    // The grid can have more rows than the order, so this test must come before the row is read.
    if (row >= board.DisplayOrder.size())
        return style;
    const TRunningOrderDetail& detail = board.DisplayOrder[row];
    const TSessionInfo& session = model.ViewSession;
    const bool yellow = session.TrackStatus == QLatin1String("Y");
    const bool race = session.RunType == QLatin1String("R");
    const RunningOrderColumnsSeen seen(grid);
    const QString number = seen.Nr >= 0 ? RunningOrderRowNumber(grid.Cell(seen.Nr, row)) : QString();
    const bool teamRow = !number.isEmpty() && number == state.TeamNumber;
    const QString className = seen.Cls >= 0 ? grid.Cell(seen.Cls, row).trimmed() : QString();
    // Without a callback the classes are drawn white.
    const auto classColour = [&]() -> uint32_t {
        return state.classColour ? gridstyle::Plain(state.classColour(className)) : White;
    };

    uint32_t background = gridstyle::Plain(state.WindowColour);
    uint32_t foreground = gridstyle::Plain(state.FontColour);
    if (detail.LineTrackStatus == QLatin1String("Y")) {
        background = Yellow;
        foreground = Black;
    }
    if (teamRow)
        background = gridstyle::Plain(state.Settings.TeamCar);
    else if (state.HighlightTeamCars && !number.isEmpty() && RunningOrderTeamListed(state.Settings.TeamCars, number))
        background = gridstyle::Plain(state.Settings.Highlight);

    bool pit = false;
    if (RunningOrderMarkedColumn(title)) {
        RunningOrderMarkerRules rules;
        rules.NegativeIsRed = yellow;
        rules.Fuchsia = true;
        rules.PitAtEnd = true;
        pit = StripRunningOrderMarkers(text, title == QLatin1String("Line"), rules, background, foreground);
    }

    const bool lapColumns = title == QLatin1String("LSP") || title == QLatin1String("LD");
    if (state.HighlightLeadLap && race && lapColumns && (!state.CautionOnly || yellow))
        if (const TCompetitorInfo* car = RunningOrderViewCar(model, number);
            car && car->ClassDiffInLaps == 0 && (!state.TeamClassOnly || car->ClassName == state.TeamClass))
            background = Lime;

    if (state.ShadedRows && !teamRow) {
        // With RowsToShade 2, rows 1 and 2 form band 0, rows 3 and 4 the darkened band 1, and rows
        // 5 and 6 band 2. The max() prevents a division by zero.
        const int band = (row - 1) / std::max(state.Settings.RowsToShade, 1);
        if (band % 2 == 1)
            background = DarkenColour(background, 25);
    }

    // TeamClassLeaderOnly still lets the car at overall position 1 through, whatever its class.
    if (detail.ClassPosition == 1 &&
        (!state.TeamClassLeaderOnly || detail.Position == 1 || detail.ClassName == state.TeamClass))
        background = seen.Cls >= 0 ? classColour() : Aqua;
    if (seen.Cls >= 0 &&
        (title == QLatin1String("PIC") || title == QLatin1String("CLS") || title == QLatin1String("Nr")))
        background = classColour();
    // Shortens only the text drawn, "LMP2" to "P2"; the class colour is looked up with the name
    // from the grid cell.
    if (title == QLatin1String("CLS"))
        gridstyle::RemoveFirst(text, u"LM");

    if (state.HighlightLsp && race && title == QLatin1String("LSP"))
        if (const TCompetitorInfo* car = RunningOrderViewCar(model, number);
            car && car->ClassIndex >= 0 && car->ClassIndex < model.ClassTable.size()) {
            // A threshold of 0 gives white. With 30, a car 30 laps after its stop is still lime
            // and at 31 it turns red.
            const int32_t threshold = model.ClassTable[car->ClassIndex].LSPThreshold;
            background = threshold == 0 ? White : threshold < detail.LapsSincePit ? Red : Lime;
        }

    // The second test finds "SC" behind one leading character that the number has kept.
    if (number.startsWith(QLatin1String("SC")) || number.mid(1).startsWith(QLatin1String("SC"))) {
        background = Red;
        foreground = Yellow;
    }

    if (title == QLatin1String("Gap2Us") || title == QLatin1String("BehindUs")) {
        if (text.startsWith(QLatin1String("--"))) {
            background = Red;
            text.remove(0, 2);
        } else if (text.startsWith(QLatin1Char('+'))) {
            background = Lime;
            text.remove(0, 1);
        }
    }

    // Comes after the other background rules so that a pit cell is blue even in a class leader's
    // or safety car's row.
    if (pit) {
        background = kRunningOrderBlue;
        style.Frame = int32_t(kRunningOrderBlue);
    }
    style.Background = int32_t(background);
    // Must follow the last change of background, because the text colour is adjusted to it.
    style.TextColour = int32_t(ContrastColour(background, foreground));
    style.Placement = CellPlacement::Right;
    style.Text = text;
    return style;
}
