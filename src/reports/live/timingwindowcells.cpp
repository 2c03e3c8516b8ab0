// The timing window's cell painting, its mouse gestures on the cells and its logo pictures.

#include "reports/live/timingwindow.h"

#include "grids/core/resultsgrid.h"
#include "grids/gridcelldelegate.h"
#include "grids/livesectionsview.h"
#include "grids/resultsmodel.h"
#include "model/competitorregistry.h"
#include "model/racemodel.h"
#include "reports/analyses/reportgrid.h"
#include "reports/live/core/scoreboardtable.h"
#include "shared/apppaths.h"
#include "shared/inifile.h"
#include "ui/filedialogtypes.h"
#include "ui/menuchecks.h"
#include "ui/pickdialogs.h"
#include "ui/uicolours.h"

#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QPolygon>

namespace {

// The marker size of a cell `height` pixels high.
int ScoreboardMarkerSize(int height)
{
    // Integer division drops an odd pixel, so the size is always even and its half is exact: a
    // cell 21 high gives 20 - 4 = 16. Drawn from 2 pixels below the top over 16 + 1 pixels, such a
    // marker ends inside the cell.
    return height / 2 * 2 - 4;
}

// Draws a marker whose square reaches from (left + 2, top + 2) over `s` + 1 pixels.
void DrawScoreboardMarker(QPainter& painter, ScoreboardMarker marker, uint32_t colour, int left, int top, int s)
{
    painter.setPen(QColor(0, 0, 0));
    painter.setBrush(ColourToQColor(colour));
    const QRect square(left + 2, top + 2, s + 1, s + 1);
    switch (marker) {
    case ScoreboardMarker::Square:
        // With a one-pixel pen and no antialiasing Qt draws a rectangle's outline one pixel beyond
        // its width and height, so the rectangle is made one pixel smaller to cover exactly s + 1
        // pixels.
        painter.drawRect(square.adjusted(0, 0, -1, -1));
        break;
    case ScoreboardMarker::Dot:
        painter.drawEllipse(square.adjusted(0, 0, -1, -1));
        break;
    case ScoreboardMarker::Arrow: {
        // An upward arrow, listed clockwise from its tip: the head takes the upper half at full
        // width, the shaft the lower half between the quarter points. For s = 16 the tip is at
        // left + 10, the head's base runs from left + 2 to left + 18 at top + 10, and the shaft
        // from left + 6 to left + 14 down to top + 18.
        const QPolygon arrow{QPoint(left + s / 2 + 2, top + 2),
                             QPoint(left + s + 2, top + s / 2 + 2),
                             QPoint(left + 3 * s / 4 + 2, top + s / 2 + 2),
                             QPoint(left + 3 * s / 4 + 2, top + s + 2),
                             QPoint(left + s / 4 + 2, top + s + 2),
                             QPoint(left + s / 4 + 2, top + s / 2 + 2),
                             QPoint(left + 2, top + s / 2 + 2)};
        painter.drawPolygon(arrow);
        break;
    }
    // The sort markers are not drawn in data cells; InstallCellStyles puts them in the titles as a
    // picture from ScoreboardSortArrow.
    case ScoreboardMarker::SortUp:
    case ScoreboardMarker::SortDown:
    case ScoreboardMarker::None:
        break;
    }
}

// A sort arrow `s` pixels wide for a title cell.
QPixmap ScoreboardSortArrow(ScoreboardMarker marker, int s)
{
    // The polygons use the coordinates 0 to s inclusive, which needs s + 1 pixels each way.
    QPixmap picture(s + 1, s + 1);
    // A new pixmap's contents are undefined, so it is cleared before the arrow is drawn and the
    // title's background shows around it.
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setPen(QColor(0, 0, 0));
    painter.setBrush(QColor(192, 192, 192));
    const QPolygon up{QPoint(s / 2, 0), QPoint(0, s), QPoint(s, s)};
    const QPolygon down{QPoint(s / 2, s), QPoint(0, 0), QPoint(s, 0)};
    // Any marker other than SortUp gives the downward arrow, so the caller has to filter out the
    // rest first.
    painter.drawPolygon(marker == ScoreboardMarker::SortUp ? up : down);
    return picture;
}

// Paints a scoreboard cell: the grid's cell painting, the text placements of its own (at the top,
// or 2 pixels in from the right), then the markers over the text.
class ScoreboardCellDelegate : public GridCellDelegate
{
public:
    using StyleOf = std::function<ScoreboardCellStyle(int column, int row)>;

    ScoreboardCellDelegate(StyleOf styleOf, QObject* parent)
        : GridCellDelegate(GridKind::TimingWindow, parent), styleOf_(std::move(styleOf))
    {
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // The styler counts rows as the grid does, with the titles in row 0, while the model's row
        // 0 is the first data row; hence the + 1.
        const ScoreboardCellStyle style = styleOf_(index.column(), index.row() + 1);
        const QRect cell = option.rect;
        // Only a cell with a placement of its own is painted here. The other branch bypasses the
        // base painting altogether, so it has to fill the background and set font and colours
        // itself.
        if (style.Cell.Failed || (!style.AtTop && !style.AtPosition)) {
            GridCellDelegate::paint(painter, option, index);
        } else {
            painter->save();
            painter->setClipRect(cell);
            // A negative colour means that the style sets none, and the view's palette decides;
            // the sign must be tested before the cast to an unsigned colour.
            painter->fillRect(cell, style.Cell.Background < 0
                                        ? option.palette.color(QPalette::Base)
                                        : ColourToQColor(static_cast<uint32_t>(style.Cell.Background)));
            QFont font = option.font;
            font.setBold(style.Cell.Bold);
            const QFontMetrics metrics(font);
            const int width = metrics.horizontalAdvance(style.Cell.Text);
            // QRect::right() is the last pixel inside the cell, so + 1 gives its edge. In a cell
            // at 100, 50 wide, a text 20 wide starts at 149 + 1 - 20 - 2 = 128 and ends 2 pixels
            // before the edge; at the top it is centred and starts at 115. When both placements
            // are set, the top one wins.
            const int x = style.AtTop ? cell.left() + (cell.width() - width) / 2 : cell.right() + 1 - width - 2;
            const int y = style.AtTop ? cell.top() : cell.top() + (cell.height() - metrics.height()) / 2;
            painter->setFont(font);
            painter->setPen(style.Cell.TextColour < 0 ? option.palette.color(QPalette::Text)
                                                      : ColourToQColor(static_cast<uint32_t>(style.Cell.TextColour)));
            // drawText takes the baseline, not the top of the text, so the ascent is added to y.
            painter->drawText(QPoint(x, y + metrics.ascent()), style.Cell.Text);
            painter->restore();
        }
        if (style.Marker == ScoreboardMarker::None && !style.PitBadge)
            return;
        painter->save();
        painter->setClipRect(cell);
        painter->setRenderHint(QPainter::Antialiasing, false);
        const int s = ScoreboardMarkerSize(cell.height());
        DrawScoreboardMarker(*painter, style.Marker, style.MarkerColour, cell.left(), cell.top(), s);
        // The badge fills the same square as a marker and is drawn after it, so it covers the
        // marker of a cell that has both.
        if (style.PitBadge) {
            painter->setPen(QColor(0, 0, 255));
            painter->setBrush(QColor(0, 0, 255));
            painter->drawRect(QRect(cell.left() + 2, cell.top() + 2, s + 1, s + 1).adjusted(0, 0, -1, -1));
            painter->setPen(QColor(255, 255, 255));
            const QFontMetrics metrics(option.font);
            painter->setFont(option.font);
            painter->drawText(QPoint(cell.left() + 2, cell.top() + 2 + metrics.ascent()), QStringLiteral("P"));
        }
        painter->restore();
    }

private:
    StyleOf styleOf_;
};

} // namespace

// Connects each grid with its own styler. The model and the delegate keep pointers to the styler
// and the grid, not copies, so RestyleGrids can rebuild the stylers in place without installing
// anything again; both objects must outlive the view's use of them.
void TTimingWindow::InstallCellStyles()
{
    for (ReportGrid* grid : {&First(), second_.get()}) {
        ScoreboardCellStyler* styler = grid == second_.get() ? &styler2_ : &styler_;
        ResultsModel& model = grid->Model();
        // The colours follow the clock (the overdue dots) and the cars, not only the texts.
        model.SetStylesFollowTheClock(true);
        model.SetTitlesAsStyled(true);
        const ResultsGrid* cells = &grid->Grid();
        // The model receives only the general cell part of the style; the delegate asks the same
        // styler again for placement, marker and badge.
        model.SetCellStyler(
            [styler](const ResultsGrid& g, int column, int row) { return styler->Style(g, column, row).Cell; });
        model.SetTitleDecoration([styler, cells, view = &grid->View()](int column) -> QVariant {
            // Row 0 is the title row. An empty variant leaves the title without a picture.
            const ScoreboardCellStyle style = styler->Style(*cells, column, 0);
            if (style.Marker != ScoreboardMarker::SortUp && style.Marker != ScoreboardMarker::SortDown)
                return {};
            // A header not yet laid out can have no height, so 24 stands in: its marker size is
            // 20, the arrow half of that, 10. The minimum of 4 keeps the arrow visible in a very
            // low header.
            const int height = view->horizontalHeader()->height() > 0 ? view->horizontalHeader()->height() : 24;
            return ScoreboardSortArrow(style.Marker, std::max(ScoreboardMarkerSize(height) / 2, 4));
        });
        auto* delegate = new ScoreboardCellDelegate(
            [styler, cells](int column, int row) { return styler->Style(*cells, column, row); }, &grid->View());
        // setItemDelegate does not take ownership; the view deletes the delegate because it was
        // passed as its parent.
        grid->View().setItemDelegate(delegate);
    }
}

ScoreboardPaintState TTimingWindow::PaintState() const
{
    ScoreboardPaintState state;
    state.NumberColumn = numberColumn_;
    // The table's sort fields are the ones in effect; the window's own record serves only while
    // there is no table.
    state.SortFields = table_ ? table_->SortFields : sort_.Fields;
    state.AutoDisplayMode = Checked(QStringLiteral("mnuAutoDisplayMode"));
    state.ShowAsSpeed = Checked(QStringLiteral("mnuShowSpeed"));
    if (table_)
        state.LongestRunningCar = table_->LongestRunningCar();
    return state;
}

void TTimingWindow::RestyleGrids()
{
    if (!timing_.Model)
        return;
    GridStyleSettings settings = timing_.styleSettings ? timing_.styleSettings() : GridStyleSettings();
    // The settings are a local copy, so the window's menu check and its own colours replace the
    // program's values for this window alone.
    settings.ShadeRows = Checked(QStringLiteral("mnuShadeRows"));
    if (background_)
        settings.GridColour = int32_t(*background_);
    if (fontColour_)
        settings.FontColour = int32_t(*fontColour_);
    const ScoreboardPaintState state = PaintState();
    // Both stylers are rebuilt from the same settings and state, so the two grids differ only by
    // their texts.
    styler_.Rebuild(*timing_.Model, settings, state, First().Grid());
    styler2_.Rebuild(*timing_.Model, settings, state, second_->Grid());
}

void TTimingWindow::CellReleased(const ResultsGrid& grid, int column, int row, Qt::MouseButton button,
                                 Qt::KeyboardModifiers modifiers)
{
    // Row 0 is the title row and -1 lies outside the cells, so only data rows pass.
    if (column < 0 || row <= 0 || button != Qt::LeftButton || !timing_.Model)
        return;
    const bool ctrl = modifiers.testFlag(Qt::ControlModifier);
    const bool shift = modifiers.testFlag(Qt::ShiftModifier);
    const QString title = grid.Title(column);
    if (title == QLatin1String("Nr") && row <= timing_.Model->ViewOrder().size()) {
        const QString number = grid.Cell(column, row).trimmed();
        if (!number.isEmpty() && FindCompetitor(*timing_.Model, number, false) >= 0) {
            // Ctrl is tested first, so with both keys held the colours are changed and the check
            // mark stays. Ctrl on "Nr" also goes on to the time card step below.
            if (ctrl && timing_.changeCarColours) {
                timing_.changeCarColours(number, [this](const QColor& initial, const QString& caption) {
                    setWindowTitle(caption);
                    return PickColour(initial, this);
                });
                // The caption the dialogs borrowed comes back.
                setWindowTitle(QStringLiteral("F7 - Scoreboard"));
                First().Model().Restyle();
                second_->Model().Restyle();
            } else if (shift && timing_.toggleSelected) {
                timing_.toggleSelected(number);
            }
        }
    }
    // The number comes from the number column whichever cell was hit. One index serves both grids,
    // so it is checked against the columns of the grid that was clicked.
    if (ctrl && numberColumn_ >= 0 && numberColumn_ < grid.ColumnCount() && timing_.addCarToTimeCard) {
        const QString number = grid.Cell(numberColumn_, row).trimmed();
        if (!number.isEmpty()) {
            try {
                timing_.addCarToTimeCard(number);
            } catch (...) {
                // A card that cannot open is left unopened.
            }
        }
    }
}

void TTimingWindow::ReadCreationDefaults(const IniFile& ini)
{
    const QString section = QStringLiteral("F7");
    move(ini.ReadInteger(section, QStringLiteral("Left"), 0), ini.ReadInteger(section, QStringLiteral("Top"), 0));
    // Missing size keys keep the present size, whereas a missing position means 0, 0.
    resize(ini.ReadInteger(section, QStringLiteral("Width"), width()),
           ini.ReadInteger(section, QStringLiteral("Height"), height()));
    const QString logo = ini.ReadString(section, QStringLiteral("Logo1"), QString());
    // A file that is gone or does not load leaves the logo label as it was.
    if (!logo.isEmpty() && QFileInfo::exists(logo)) {
        const QPixmap picture(logo);
        if (!picture.isNull())
            logo_->setPixmap(picture);
    }
    logo2_->hide();
    LoadMenuChecks(Popup(), ini, section);
}

// A cancelled dialog and a picture that does not load both return false and leave the label and
// the stored path unchanged.
bool TTimingWindow::ChangeLogo(int which)
{
    const QString key = which == 2 ? QStringLiteral("Logo2") : QStringLiteral("Logo1");
    const QString file = timing_.settingsFile ? timing_.settingsFile() : ProgramSettingsToRead();
    IniFile ini(file);
    const QString current = ini.ReadString(QStringLiteral("F7"), key, QString());
    FileDialogRequest request;
    request.title = QStringLiteral("Open Picture");
    // The dialog opens in the folder of the current logo, or in the data folder's images when none
    // is stored.
    request.folder = current.isEmpty() ? DataFolder + QStringLiteral("images/") : QFileInfo(current).absolutePath();
    request.proposed = current;
    request.filter = QStringLiteral("Pictures|*.png *.bmp *.jpg *.jpeg|All Files|*.*");
    const QString chosen = PickFile(request, this);
    bool loaded = false;
    if (!chosen.isEmpty()) {
        const QPixmap picture(chosen);
        if (!picture.isNull()) {
            QLabel* image = which == 2 ? logo2_ : logo_;
            image->setPixmap(picture);
            image->resize(picture.size());
            ini.WriteString(QStringLiteral("F7"), key, chosen);
            loaded = true;
        }
    }
    ini.UpdateFile();
    return loaded;
}
