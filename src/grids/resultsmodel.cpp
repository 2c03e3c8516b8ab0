/*
 * Serves a ResultsGrid to Qt's views, with the grid's title row as header and each later row moved
 * up by one. The published row and column counts are what the views have been told, so they change
 * only inside a model reset, insertion or removal, even if the grid has already changed. Cell and
 * title looks are made on first request and kept in one cache that starts with the title row. Each
 * change clears that cache before its closing signal, because views ask for the new looks while
 * handling the signal.
 */
#include "grids/resultsmodel.h"

#include "grids/core/entrantpictures.h"
#include "grids/core/resultsgrid.h"
#include "ui/gridcells.h"
#include "ui/pictureimages.h"
#include "ui/uicolours.h"

#include <QBrush>
#include <QColor>
#include <QFont>
#include <QImage>
#include <QTableView>

#include <algorithm>

ResultsModel::ResultsModel(ResultsGrid& grid, QObject* parent) : QAbstractTableModel(parent), grid_(grid)
{
    // A grid without even a title row gives 0 data rows, not -1.
    rows_ = std::max(grid_.RowCount() - 1, 0);
    columns_ = grid_.ColumnCount();
    ResetStyles();
}

void ResultsModel::SetCellStyler(CellStyler styler)
{
    styler_ = std::move(styler);
    Restyle();
}

void ResultsModel::SetFont(const QFont& font)
{
    // Cached styles hold no font, only boldness and growth; StyleRole applies them to this font on
    // each request.
    font_ = font;
    Restyle();
}

void ResultsModel::SetTitles(const QStringList& titles)
{
    // Equal titles skip the reset, which would cost the views their selection.
    if (titles == grid_.Titles())
        return;
    beginResetModel();
    grid_.SetTitles(titles);
    // The reset makes the views read everything again, so the row changes noted so far need no
    // announcement in the next Publish.
    grid_.TakeChangedRows();
    rows_ = std::max(grid_.RowCount() - 1, 0);
    columns_ = grid_.ColumnCount();
    ResetStyles();
    endResetModel();
    emit columnWidthsChanged();
}

void ResultsModel::SetTitle(int column, const QString& title)
{
    if (column < 0 || column >= columns_ || grid_.Title(column) == title)
        return;
    grid_.SetTitle(column, title);
    ResetStyles();
    emit headerDataChanged(Qt::Horizontal, column, column);
    // The styler receives the whole grid and may style cells by their title, so the column's cells
    // are announced too.
    if (rows_ > 0)
        emit dataChanged(index(0, column), index(rows_ - 1, column));
}

bool ResultsModel::setHeaderData(int section, Qt::Orientation orientation, const QVariant& value, int role)
{
    if (orientation != Qt::Horizontal || (role != Qt::DisplayRole && role != Qt::EditRole) || section < 0 ||
        section >= columns_)
        return false;
    SetTitle(section, value.toString());
    return true;
}

bool ResultsModel::MoveColumn(int from, int to)
{
    if (from < 0 || to < 0 || from >= columns_ || to >= columns_)
        return false;
    if (from == to)
        return true;
    // Qt wants the place before which the column lands, counted before the move: 1 to 3 passes 4,
    // while 3 to 1 passes 1. Qt refuses a move onto itself, hence the earlier return for equal
    // places.
    beginMoveColumns({}, from, from, {}, to > from ? to + 1 : to);
    grid_.MoveColumn(from, to);
    ResetStyles();
    endMoveColumns();
    emit columnWidthsChanged();
    return true;
}

void ResultsModel::SetColumnWidth(int column, int width)
{
    if (column < 0 || column >= columns_ || grid_.ColumnWidth(column) == std::max(width, 0))
        return;
    grid_.SetColumnWidth(column, width);
    emit columnWidthsChanged();
}

void ApplyColumnWidths(QTableView& view, const ResultsGrid& grid)
{
    for (int c = 0; c < grid.ColumnCount(); ++c) {
        const int width = grid.ColumnWidth(c);
        // Setting a width doesn't show a hidden column, so the flag is cleared here as well as
        // set.
        view.setColumnHidden(c, width == 0);
        if (width > 0)
            view.setColumnWidth(c, width);
    }
}

void ResultsModel::Publish()
{
    if (grid_.ColumnCount() != columns_) {
        // The layout changed behind the model's back: start over.
        beginResetModel();
        rows_ = std::max(grid_.RowCount() - 1, 0);
        columns_ = grid_.ColumnCount();
        grid_.TakeChangedRows();
        ResetStyles();
        endResetModel();
        return;
    }
    const int rows = std::max(grid_.RowCount() - 1, 0);
    if (rows > rows_) {
        // Rows are added or removed at the end wherever the grid changed; shifted texts are
        // covered by the change ranges below. Growing from 10 to 12 rows inserts 10 to 11. The
        // count and cache must be updated before the end call, when views start asking for the new
        // rows.
        beginInsertRows({}, rows_, rows - 1);
        rows_ = rows;
        ResetStyles();
        endInsertRows();
    } else if (rows < rows_) {
        beginRemoveRows({}, rows, rows_ - 1);
        rows_ = rows;
        ResetStyles();
        endRemoveRows();
    }
    // A grid that tracks its cells announces a rectangle for each run of rows that changed in the
    // same columns; another one the changed rows whole.
    const std::vector<ResultsGrid::CellRange> cells = grid_.TakeChangedCells();
    const ResultsGrid::RowRange changed = grid_.TakeChangedRows();
    // Needed even if the size stayed the same: texts changed in place would otherwise keep their
    // old styles.
    ResetStyles();
    if (rows_ == 0 || columns_ == 0)
        return;
    // Ranges count grid rows, so 3 to 5 means model rows 2 to 4. With only 4 published rows the
    // end is cut to 3, and a range starting past the published rows is skipped.
    for (const ResultsGrid::CellRange& range : cells)
        if (range.FirstRow - 1 < rows_ && range.LastColumn < columns_)
            emit dataChanged(index(range.FirstRow - 1, range.FirstColumn),
                             index(std::min(range.LastRow - 1, rows_ - 1), range.LastColumn));
    if (!changed.Empty()) {
        // Clamping maps a change in title row 0 to the first data row: grid rows 0 to 2 announce
        // model rows 0 to 1.
        const int first = std::clamp(changed.First - 1, 0, rows_ - 1);
        const int last = std::clamp(changed.Last - 1, 0, rows_ - 1);
        emit dataChanged(index(first, 0), index(last, columns_ - 1));
    }
    // The styles were forgotten above, so these roles are worked out afresh; the stored text isn't
    // listed, as it hasn't changed here.
    if (styler_ && stylesFollowClock_)
        emit dataChanged(index(0, 0), index(rows_ - 1, columns_ - 1),
                         {Qt::BackgroundRole, Qt::ForegroundRole, Qt::FontRole, Qt::TextAlignmentRole, CellStyleRole,
                          ShownTextRole});
    // Shown titles follow the styler too (a sort arrow, a shown name).
    if (styler_ && titlesAsStyled_)
        emit headerDataChanged(Qt::Horizontal, 0, columns_ - 1);
}

void ResultsModel::Restyle()
{
    // The titles are announced only when one looks different now (an announcement has the header
    // measure every title again); a title never styled before, or one beside a picture, counts as
    // changed.
    std::vector<GridCellStyle> titles;
    bool titlesChanged = titleDecoration_ != nullptr || styles_.size() != size_t(rows_ + 1) * size_t(columns_);
    if (!titlesChanged) {
        titles.reserve(size_t(columns_));
        for (int column = 0; column < columns_ && !titlesChanged; ++column) {
            // Any mark but 0 will do, even from an older generation: the entry still holds the
            // last look made for that title.
            titlesChanged = styled_[size_t(column)] == 0;
            titles.push_back(styles_[size_t(column)]);
        }
    }
    // The old looks had to be copied before this, since Style overwrites the entries in place.
    ResetStyles();
    // Indexing is in range because titlesChanged is still false only when every title was copied
    // above.
    for (int column = 0; column < columns_ && !titlesChanged; ++column)
        titlesChanged = Style(column, 0) != titles[size_t(column)];
    if (columns_ > 0 && titlesChanged)
        emit headerDataChanged(Qt::Horizontal, 0, columns_ - 1);
    if (rows_ > 0 && columns_ > 0)
        emit dataChanged(index(0, 0), index(rows_ - 1, columns_ - 1));
}

void ResultsModel::ResetStyles()
{
    const size_t cells = size_t(rows_ + 1) * size_t(columns_);
    // Equal counts can hide a different shape, such as 4 by 3 becoming 3 by 4; the new generation
    // below makes those entries stale too.
    if (styles_.size() != cells) {
        styles_.assign(cells, GridCellStyle{});
        styled_.assign(cells, 0);
        generation_ = 1;
    } else if (++generation_ == 0) {
        // When the counter wraps round to 0, old marks could match a later generation, so all are
        // cleared and counting restarts at 1.
        std::fill(styled_.begin(), styled_.end(), 0);
        generation_ = 1;
    }
}

int ResultsModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : rows_;
}

int ResultsModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : columns_;
}

// The cache is filled from const methods, hence mutable. The returned reference lasts only until
// the cache is resized, and its content changes when the style is made again. With 5 columns,
// column 3 of grid row 2 is entry 13.
const GridCellStyle& ResultsModel::Style(int column, int gridRow) const
{
    const size_t cell = size_t(gridRow) * size_t(columns_) + size_t(column);
    GridCellStyle& style = styles_[cell];
    if (styled_[cell] != generation_) {
        if (styler_) {
            style = styler_(grid_, column, gridRow);
        } else {
            style = GridCellStyle{};
            style.Text = grid_.Cell(column, gridRow);
        }
        styled_[cell] = generation_;
    }
    return style;
}

QVariant ResultsModel::StyleRole(const GridCellStyle& style, int role) const
{
    switch (role) {
    case CellStyleRole:
        return QVariant::fromValue(style);
    case Qt::BackgroundRole:
        // A negative colour means none is set; the empty variant leaves the choice to the view.
        return style.Background < 0 ? QVariant() : QVariant(QBrush(ColourToQColor(uint32_t(style.Background))));
    case Qt::ForegroundRole:
        return style.TextColour < 0 ? QVariant() : QVariant(QBrush(ColourToQColor(uint32_t(style.TextColour))));
    case Qt::FontRole:
        if (!style.Bold && style.FontGrow == 0)
            return {};
        {
            QFont font = font_;
            font.setBold(style.Bold);
            // A font sized in pixels reports a point size of -1 and keeps its size. The lower
            // bound of 1 keeps the size valid for Qt: 9 points with a growth of -10 gives 1.
            if (style.FontGrow != 0 && font.pointSize() > 0)
                font.setPointSize(std::max(1, font.pointSize() + style.FontGrow));
            return font;
        }
    case Qt::TextAlignmentRole:
        switch (style.Placement) {
        case CellPlacement::Left:
            return QVariant::fromValue(Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter));
        case CellPlacement::Centre:
            return QVariant::fromValue(Qt::Alignment(Qt::AlignCenter));
        case CellPlacement::Right:
            return QVariant::fromValue(Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter));
        }
        return {};
    default:
        return {};
    }
}

QVariant ResultsModel::data(const QModelIndex& index, int role) const
{
    // Checked against the published size, which is also the size of the style cache.
    if (!index.isValid() || index.row() >= rows_ || index.column() >= columns_)
        return {};
    const int row = index.row() + 1;
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return grid_.Cell(column, row);
    case ShownTextRole:
        return Style(column, row).Text;
    case Qt::DecorationRole: {
        const QImage picture = PictureOf(column, row);
        return picture.isNull() ? QVariant() : QVariant(picture);
    }
    case CellStyleRole:
    case Qt::BackgroundRole:
    case Qt::ForegroundRole:
    case Qt::FontRole:
    case Qt::TextAlignmentRole:
        return StyleRole(Style(column, row), role);
    default:
        return {};
    }
}

const GridCellStyle* ResultsModel::CellStyleAt(int row, int column) const
{
    if (row < 0 || column < 0 || row >= rows_ || column >= columns_)
        return nullptr;
    // Points into the style cache, so the caller shouldn't keep it past the next change of the
    // model.
    return &Style(column, row + 1);
}

const GridCellStyle* ResultsModel::TitleStyleAt(int column) const
{
    // Without a styler titles have no style, whereas CellStyleAt still gives a plain one holding
    // the stored text.
    if (!styler_ || column < 0 || column >= columns_)
        return nullptr;
    return &Style(column, 0);
}

bool ResultsModel::MayShowPictures() const
{
    return grid_.HasPictures();
}

QVariant ResultsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= columns_)
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return titlesAsStyled_ && styler_ ? Style(section, 0).Text : grid_.Title(section);
    case Qt::DecorationRole:
        // Asked anew on every request, as decorations aren't cached; that is why Restyle counts
        // titles as changed whenever one is installed.
        return titleDecoration_ ? titleDecoration_(section) : QVariant();
    case CellStyleRole:
    case Qt::BackgroundRole:
    case Qt::ForegroundRole:
    case Qt::FontRole:
    case Qt::TextAlignmentRole:
        return styler_ ? StyleRole(Style(section, 0), role) : QVariant();
    default:
        return {};
    }
}

QImage ResultsModel::PictureOf(int column, int gridRow) const
{
    const QString file = grid_.Picture(column, gridRow);
    if (file.isEmpty())
        return {};
    // The refresh decoded the file when it wrote the cell; the window only takes the kept picture.
    const QImage* image = PictureImage(KeptEntrantPicture(file));
    return image ? *image : QImage();
}

int ResultsModel::PictureWidth(int column) const
{
    if (!grid_.HasPictures())
        return 0;
    int widest = 0;
    // Starts below the title row. A text cell gives a null image of width 0, so it never widens
    // the result.
    for (int row = 1; row < grid_.RowCount(); ++row)
        widest = std::max(widest, PictureOf(column, row).width());
    return widest;
}
