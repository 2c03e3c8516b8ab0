/*
 * Serves the line chart's crossings and lap index to table views and paints the crossing cells and
 * their title row. The table models keep no texts, only the row and column counts they last
 * announced; Sync compares those with the chart and announces the difference, and data() then asks
 * the chart for each cell. Looks are worked out per cell from the style last set. The delegate and
 * the header paint from what the models return through their roles, so a colour change needs only
 * a new style and a repaint.
 */
#include "reports/live/linechartgrid.h"

#include "model/racemodel.h"
#include "reports/live/core/linechartmodel.h"
#include "ui/gridcells.h"
#include "ui/uicolours.h"

#include <QFont>
#include <QPainter>
#include <QTableView>

#include <algorithm>

// --- The crossing grid ---------------------------------------------------------------------------

LineChartTableModel::LineChartTableModel(const LineChartModel& chart, RaceModel& model, QObject* parent)
    : QAbstractTableModel(parent), chart_(chart), model_(model), generation_(chart.Generation()),
      n_(chart.TimeLineCount()), rows_(ChartRows()), columns_(ChartColumns())
{
}

// One less than the chart's own count, because the chart's row 0 is shown as the horizontal
// header. A chart without laps counts as empty whatever size it reports.
int LineChartTableModel::ChartRows() const
{
    return chart_.Laps().isEmpty() ? 0 : chart_.RowCount() - 1;
}

int LineChartTableModel::ChartColumns() const
{
    return chart_.Laps().isEmpty() ? 0 : chart_.ColumnCount();
}

// Announces growth as insertions, columns before rows, and falls back to a reset when the chart
// was rebuilt, its number of timing lines changed or it shrank. The stored counts change between
// the begin and end calls, as Qt requires, because views read rowCount and columnCount during
// them. A view keeps its selection through insertions but loses it in a reset.
bool LineChartTableModel::Sync(int firstChangedGroup)
{
    const int rows = ChartRows();
    const int columns = ChartColumns();
    if (chart_.Generation() != generation_ || chart_.TimeLineCount() != n_ || rows < rows_ || columns < columns_) {
        beginResetModel();
        generation_ = chart_.Generation();
        n_ = chart_.TimeLineCount();
        rows_ = rows;
        columns_ = columns;
        endResetModel();
        return true;
    }
    // Kept from before the insertion, to tell the older columns from those just added.
    const int oldColumns = columns_;
    if (columns > columns_) {
        beginInsertColumns(QModelIndex(), columns_, columns - 1);
        columns_ = columns;
        endInsertColumns();
    }
    if (rows > rows_) {
        beginInsertRows(QModelIndex(), rows_, rows - 1);
        rows_ = rows;
        endInsertRows();
    }
    if (firstChangedGroup >= 0 && n_ > 0 && rows_ > 0) {
        // Column 0 holds the row numbers, so group g starts at g * n_ + 1: with 5 timing lines,
        // group 2 starts at column 11. With 16 older columns, 11 to 15 are announced.
        const int from = std::clamp(firstChangedGroup * n_ + 1, 1, columns_);
        // Columns inserted just now were read fresh; the older ones from the first changed group on
        // may have changed.
        const int to = oldColumns - 1;
        if (from <= to) {
            emit dataChanged(index(0, from), index(rows_ - 1, to));
            emit headerDataChanged(Qt::Horizontal, from, to);
        }
    }
    return false;
}

void LineChartTableModel::SetStyle(const LineChartCrossingStyle& style)
{
    style_ = style;
    Restyle();
}

// Views ask for colours again only after a change is announced, so one range over the whole table
// is enough. An empty table is skipped because it has no valid corner indexes.
void LineChartTableModel::Restyle()
{
    if (rows_ > 0 && columns_ > 0)
        emit dataChanged(index(0, 0), index(rows_ - 1, columns_ - 1));
}

int LineChartTableModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : rows_;
}

int LineChartTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : columns_;
}

// Answers every role from the chart's text and the current style. The plain text is returned first
// because it needs no look; the other roles depend on whether the cell is a row number, a
// timing-line name or a crossing.
QVariant LineChartTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    const int column = index.column();
    const int row = index.row() + 1; // the chart's grid row
    if (role == Qt::DisplayRole)
        return chart_.CellText(column, row);
    const bool title = row == 1 || column == 0;
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(title ? Qt::Alignment(Qt::AlignCenter) : Qt::AlignRight | Qt::AlignVCenter);
    LineChartCellLook look;
    if (column == 0)
        look.Background = style_.Colours.Title;
    else if (row == 1)
        look = LineChartLineTitleLook(chart_, column, style_.Colours);
    else {
        const QString text = chart_.CellText(column, row);
        // Empty crossing cells answer only for their background, which spares working out a look
        // for the many other roles a view asks about.
        if (text.isEmpty() && role != Qt::BackgroundRole)
            return {};
        const int n = chart_.TimeLineCount();
        // Row 1 of a column names its timing line, so comparing it with the track's SFLine tells
        // whether this crossing was made there.
        const bool sf = n > 0 && chart_.CellText(column, 1) == model_.TrackModel.SFLine;
        look = LineChartCrossingLook(text, row, sf, style_);
        // Empty cells carry the row banding: even chart rows are shaded, odd ones take the window
        // colour.
        if (text.isEmpty())
            return ColourToQColor(row % 2 == 0 ? style_.Colours.Shaded : style_.Colours.Window);
    }
    switch (role) {
    // The text to paint, which the look may give differently from the stored text under
    // DisplayRole.
    case ShownTextRole:
        return column == 0 ? chart_.CellText(column, row) : look.Text;
    case Qt::BackgroundRole:
        return ColourToQColor(look.Background);
    case Qt::ForegroundRole:
        return ColourToQColor(look.Foreground);
    case Qt::FontRole:
        if (look.Bold) {
            QFont font;
            font.setBold(true);
            return font;
        }
        return {};
    case LineChartPitFrameRole:
        return look.PitFrame;
    default:
        return {};
    }
}

// The titles are the chart's row 0, the row that the table rows leave out.
QVariant LineChartTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= columns_)
        return {};
    if (role == Qt::DisplayRole)
        return chart_.CellText(section, 0);
    if (role == Qt::BackgroundRole)
        return ColourToQColor(style_.Colours.Title);
    return {};
}

// --- The lap index -------------------------------------------------------------------------------

LineChartIndexModel::LineChartIndexModel(const LineChartModel& chart, const RaceModel& model, QObject* parent)
    : QAbstractTableModel(parent), chart_(chart), model_(model), rows_(int(chart.Laps().size()))
{
}

// A rebuilt or shortened list is reset; otherwise new laps are inserted at the end. The older rows
// are then announced as changed in both columns, since their colours can change without their
// texts changing.
void LineChartIndexModel::Sync(bool reset)
{
    const int rows = int(chart_.Laps().size());
    if (reset || rows < rows_) {
        beginResetModel();
        rows_ = rows;
        endResetModel();
        return;
    }
    const int old = rows_;
    if (rows > rows_) {
        beginInsertRows(QModelIndex(), rows_, rows - 1);
        rows_ = rows;
        endInsertRows();
    }
    if (old > 0)
        emit dataChanged(index(0, 0), index(old - 1, 1));
}

int LineChartIndexModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : rows_;
}

int LineChartIndexModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : 2;
}

// The brush is looked up by lap number, so a lap text that is not a number gets no brush and the
// row stays blank in every role.
QVariant LineChartIndexModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    const QString lap = chart_.IndexLap(index.row());
    bool number = false;
    const int lapNumber = lap.trimmed().toInt(&number);
    const std::optional<uint32_t> brush =
        number ? LineChartIndexBrush(model_, lapNumber, colours_.Window) : std::optional<uint32_t>();
    // A row whose lap has no order yet is left blank.
    if (!brush)
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return index.column() == 0 ? lap : chart_.IndexTime(index.row());
    case Qt::BackgroundRole:
        return ColourToQColor(*brush);
    case Qt::ForegroundRole:
        // The text colour is chosen against the brush, so it stays readable on whatever colour the
        // lap has.
        return ColourToQColor(ContrastColour(*brush, ColourBlack));
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter));
    default:
        return {};
    }
}

QVariant LineChartIndexModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section > 1)
        return {};
    if (role == Qt::DisplayRole)
        return section == 0 ? QStringLiteral("LAP") : QStringLiteral("TOD");
    if (role == Qt::BackgroundRole)
        return ColourToQColor(colours_.Title);
    return {};
}

// --- Drawing -------------------------------------------------------------------------------------

LineChartHeader::LineChartHeader(QWidget* parent) : QHeaderView(Qt::Horizontal, parent)
{
    setSectionsClickable(true);
}

// Draws one section at a time, as QHeaderView asks for them. A label wider than a column therefore
// has to be drawn in pieces, one by each section of its group.
void LineChartHeader::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const
{
    if (!rect.isValid())
        return;
    painter->save();
    const QColor title = ColourToQColor(TitleColour);
    painter->fillRect(rect, title);
    painter->setPen(palette().color(QPalette::Mid));
    painter->drawRect(rect.adjusted(0, 0, -1, -1));
    const auto* table = qobject_cast<const LineChartTableModel*>(model());
    const int n = table ? table->LineCount() : 0;
    if (n > 0 && logicalIndex > 0) {
        // The group's label starts at its first column and runs across its n columns; each section
        // draws its own slice of it.
        const int first = (logicalIndex - 1) / n * n + 1;
        const QString label = model()->headerData(first, Qt::Horizontal).toString();
        if (!label.isEmpty()) {
            QRect across = rect;
            across.setLeft(sectionViewportPosition(first));
            across.setWidth(rect.width() * n);
            // Without the clip each section would draw the whole label over its neighbours.
            painter->setClipRect(rect);
            painter->setPen(ColourToQColor(ContrastColour(TitleColour, ColourBlack)));
            painter->drawText(across.adjusted(2, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, label);
        }
    }
    painter->restore();
}

void LineChartCellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                  const QModelIndex& index) const
{
    painter->save();
    const QRect rect = option.rect;
    const QVariant background = index.data(Qt::BackgroundRole);
    if (background.isValid())
        painter->fillRect(rect, background.value<QColor>());
    const QVariant foreground = index.data(Qt::ForegroundRole);
    painter->setPen(foreground.isValid() ? foreground.value<QColor>() : option.palette.color(QPalette::Text));
    // Only the weight is taken from the cell's font; family and size stay those of the view, so a
    // font the user sets still applies.
    QFont font = option.font;
    if (const QVariant cellFont = index.data(Qt::FontRole); cellFont.isValid())
        font.setBold(cellFont.value<QFont>().bold());
    painter->setFont(font);
    const QVariant shown = index.data(ShownTextRole);
    // Models that do not answer ShownTextRole are painted with their display text.
    const QString text = shown.isValid() ? shown.toString() : index.data(Qt::DisplayRole).toString();
    const QVariant align = index.data(Qt::TextAlignmentRole);
    const Qt::Alignment alignment =
        align.isValid() ? align.value<Qt::Alignment>() : Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter);
    painter->drawText(alignment & Qt::AlignRight ? rect.adjusted(0, 0, -5, 0) : rect, int(alignment), text);
    if (index.data(LineChartPitFrameRole).toBool()) {
        painter->setPen(QPen(Qt::blue, 1));
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(rect.adjusted(0, 0, -1, -1));
    }
    // The selected crossing's frame.
    const auto* view = qobject_cast<const QTableView*>(option.widget);
    // The title row and the row-number column get no frame, nor does an empty cell, even when one
    // of them is the current cell.
    if (view && view->currentIndex() == index && index.row() >= 1 && index.column() >= 1 && !text.isEmpty()) {
        painter->setPen(QPen(Qt::blue, 2));
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(rect.adjusted(1, 1, -1, -1));
    }
    painter->restore();
}
