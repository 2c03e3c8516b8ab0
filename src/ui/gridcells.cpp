/*
 * Lets callers treat a table view as a grid of texts whose title row is row 0. The functions that
 * take a row turn row 0 into a header query and row n into model row n - 1, and give an empty
 * result when the view has no model. Hiding has two forms, a hidden section and a zero width, and
 * the width setter takes care not to undo the second. The frozen-column count is stored on the
 * view itself, so it lives as long as the view.
 */
#include "ui/gridcells.h"

#include <QBrush>
#include <QHeaderView>
#include <QTableView>

#include <algorithm>

int GridColumnCount(const QTableView& grid)
{
    return grid.model() ? grid.model()->columnCount() : 0;
}

QList<int> GridColumnsInOrder(const QTableView& grid)
{
    QList<int> columns;
    const QHeaderView* header = grid.horizontalHeader();
    // Hidden columns are included, so callers filter them. If the third of three columns was
    // dragged to the front, the list is 2, 0, 1.
    for (int visual = 0; visual < GridColumnCount(grid); ++visual)
        columns.append(header->logicalIndex(visual));
    return columns;
}

int GridRowCount(const QTableView& grid)
{
    // A model without records still counts 1 for its titles; only a missing model gives 0, which
    // keeps loops starting at row 0 from running.
    return grid.model() ? grid.model()->rowCount() + 1 : 0;
}

namespace {
// The dynamic property under which a grid keeps the number of its frozen columns.
constexpr const char* kFrozenColumnsProperty = "corvaloFrozenColumns";
} // namespace

int GridFrozenColumns(const QTableView& grid)
{
    // A property that was never set converts to 0, the same as no frozen columns.
    return std::max(0, grid.property(kFrozenColumnsProperty).toInt());
}

void SetGridFrozenColumns(QTableView& grid, int count)
{
    grid.setProperty(kFrozenColumnsProperty, std::max(0, count));
}

bool GridColumnHidden(const QTableView& grid, int column)
{
    return grid.isColumnHidden(column) || grid.columnWidth(column) <= 0;
}

void SetGridColumnWidth(QTableView& grid, int column, int width)
{
    QHeaderView* header = grid.horizontalHeader();
    // The header raises a positive size to its minimum but takes 0 as it is, so only small
    // positive widths need the minimum lowered.
    if (width > 0 && width < header->minimumSectionSize()) {
        // Lowering the minimum lets the header grow zero-width columns to it; they are put back.
        QList<int> zeroWidth;
        // Sections hidden by flag also report size 0. They are left out, because resizing them to
        // 0 would overwrite the width they return to when shown.
        for (int c = 0; c < header->count(); ++c)
            if (!header->isSectionHidden(c) && header->sectionSize(c) == 0)
                zeroWidth.append(c);
        // The minimum stays at 1 afterwards, so later calls with small widths on this grid skip
        // this branch.
        header->setMinimumSectionSize(1);
        for (int c : zeroWidth)
            header->resizeSection(c, 0);
    }
    grid.setColumnWidth(column, width);
}

QString GridCell(const QTableView& grid, int row, int column)
{
    const QAbstractItemModel* model = grid.model();
    if (!model)
        return {};
    if (row == 0)
        return model->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
    return model->data(model->index(row - 1, column), Qt::DisplayRole).toString();
}

QString GridShownCell(const QTableView& grid, int row, int column)
{
    const QAbstractItemModel* model = grid.model();
    if (!model)
        return {};
    const QVariant shown = row == 0 ? model->headerData(column, Qt::Horizontal, ShownTextRole)
                                    : model->data(model->index(row - 1, column), ShownTextRole);
    // The fallback depends on validity, not on emptiness: an empty text given under ShownTextRole
    // is returned as empty.
    return shown.isValid() ? shown.toString() : GridCell(grid, row, column);
}

std::optional<Qt::Alignment> GridCellPlacement(const QTableView& grid, int row, int column)
{
    const QAbstractItemModel* model = grid.model();
    if (!model)
        return std::nullopt;
    const QVariant value = row == 0 ? model->headerData(column, Qt::Horizontal, Qt::TextAlignmentRole)
                                    : model->data(model->index(row - 1, column), Qt::TextAlignmentRole);
    if (!value.isValid())
        return std::nullopt;
    // Models may give the alignment as the flags type or as a plain integer, so both are read.
    const Qt::Alignment alignment = value.metaType() == QMetaType::fromType<Qt::Alignment>()
                                        ? value.value<Qt::Alignment>()
                                        : Qt::Alignment(value.toInt());
    // Vertical flags are dropped: right plus vertically centred gives right, and vertically
    // centred alone gives no placement.
    const Qt::Alignment horizontal = alignment & Qt::AlignHorizontal_Mask;
    if (horizontal == Qt::Alignment())
        return std::nullopt;
    return horizontal;
}

QColor GridCellBackground(const QTableView& grid, int row, int column)
{
    const QAbstractItemModel* model = grid.model();
    if (!model)
        return {};
    const QVariant value = row == 0 ? model->headerData(column, Qt::Horizontal, Qt::BackgroundRole)
                                    : model->data(model->index(row - 1, column), Qt::BackgroundRole);
    // The background may come as a brush or a colour; a value of another type counts as no colour.
    if (value.metaType().id() == QMetaType::QBrush)
        return value.value<QBrush>().color();
    if (value.metaType().id() == QMetaType::QColor)
        return value.value<QColor>();
    return {};
}
