/*
 * Serves a pit-window grid to Qt views and tells them how each refresh changed it. A refresh fills
 * a copy of the grid, grows the shown grid to the copy's size in announced steps, then swaps the
 * copy in and reports all cells as changed. Colours and fonts are not stored: they are worked out
 * from the race model whenever a view asks for them.
 */
#include "reports/pitfuel/pitwindowsmodel.h"

#include "model/racemodel.h"
#include "ui/uicolours.h"

#include <algorithm>

PitWindowsModel::PitWindowsModel(RaceModel& model, QObject* parent)
    : QAbstractTableModel(parent), model_(model), cars_(std::make_unique<PitCarLookup>(model))
{
}

PitWindowsModel::~PitWindowsModel() = default;

PitWindowRefresh PitWindowsModel::Refresh(PitWindowOptions& options, const PitWindowSettings& settings)
{
    const int rows = grid_.RowCount();
    const int columns = grid_.ColumnCount();
    // The grid only grows in a refresh: its new rows and columns are announced as inserted, empty,
    // before the texts change.
    PitWindowGrid next = grid_;
    // The copy is filled first because Qt expects rowCount and columnCount to keep their old
    // values until the matching begin call.
    PitWindowRefresh result = next.Refresh(model_, options, settings);
    if (next.ColumnCount() > columns) {
        beginInsertColumns(QModelIndex(), columns, next.ColumnCount() - 1);
        // Columns grow while the row count is still the old one. From 5 rows by 8 columns to 7 by
        // 9, the grid passes through 5 by 9.
        grid_.GrowTo(rows, next.ColumnCount());
        endInsertColumns();
    }
    if (next.RowCount() > rows) {
        beginInsertRows(QModelIndex(), rows, next.RowCount() - 1);
        grid_.GrowTo(next.RowCount(), next.ColumnCount());
        endInsertRows();
    }
    grid_ = std::move(next);
    // Made anew before the change signals, so that the styles asked for in the repaint use this
    // refresh's lookup.
    cars_ = std::make_unique<PitCarLookup>(model_);
    if (grid_.RowCount() > 0 && grid_.ColumnCount() > 0)
        emit dataChanged(index(0, 0), index(grid_.RowCount() - 1, grid_.ColumnCount() - 1));
    emit headerDataChanged(Qt::Horizontal, 0, grid_.ColumnCount() - 1);
    return result;
}

void PitWindowsModel::Reset()
{
    beginResetModel();
    grid_.Reset();
    endResetModel();
}

int PitWindowsModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : grid_.RowCount();
}

int PitWindowsModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : grid_.ColumnCount();
}

QVariant PitWindowsModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= grid_.RowCount() || index.column() >= grid_.ColumnCount())
        return QVariant();
    // The grid counts its data rows from 1, so the view's row 0 is grid row 1.
    const int row = index.row() + 1;
    switch (role) {
    case Qt::DisplayRole:
        return grid_.Cell(row, index.column());
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(Qt::Alignment(Qt::AlignCenter));
    case Qt::BackgroundRole:
    case Qt::ForegroundRole:
    case Qt::FontRole: {
        const PitCellStyle style = PitWindowCellStyle(model_, *cars_, grid_, row, index.column(), Colours);
        if (role == Qt::BackgroundRole)
            return ColourToQColor(style.Background);
        if (role == Qt::ForegroundRole)
            return ColourToQColor(style.Text);
        QFont font = BaseFont;
        font.setItalic(style.Italic);
        // A font sized in pixels reports a point size of -1 and is left alone. Growth may be
        // negative, but 1 point is the floor.
        if (style.GrowFont != 0 && font.pointSize() > 0)
            font.setPointSize(std::max(1, font.pointSize() + style.GrowFont));
        return font;
    }
    default:
        return QVariant();
    }
}

QVariant PitWindowsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // The base class answers for the vertical header.
    if (orientation != Qt::Horizontal || section < 0 || section >= grid_.ColumnCount())
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (role) {
    case Qt::DisplayRole:
        return PitWindowTitle(section);
    case Qt::BackgroundRole:
        return ColourToQColor(PitWindowTitleStyle(Colours).Background);
    case Qt::ForegroundRole:
        return ColourToQColor(PitWindowTitleStyle(Colours).Text);
    default:
        return QVariant();
    }
}
