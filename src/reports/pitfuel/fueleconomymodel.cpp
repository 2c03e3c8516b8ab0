/*
 * Shows the rows of a PitStopsForm in a Qt table view and writes edited cells straight back into
 * them. The model keeps no copy: it reads form_.Rows at each call, so a change in the number of
 * rows must go through Replace, which makes the views start anew. Texts are picked by column
 * through FuelCell, and the car and class colours come from the race model when there is one.
 */
#include "reports/pitfuel/fueleconomymodel.h"

#include "model/classes.h"
#include "model/competitorregistry.h"
#include "model/racemodel.h"
#include "reports/pitfuel/core/pitstopsform.h"
#include "shared/colours.h"
#include "ui/uicolours.h"

#include <QColor>

namespace {

// Row is deduced as const in data() and as non-const in setData(), so one switch yields a
// read-only or a writable pointer. Both callers compare the column with FuelColumn::Count before
// they use the result.
template <typename Row> auto* FuelCell(Row& row, int column)
{
    using Cell = decltype(&row.ClassName);
    switch (column) {
    case FuelColumn::Class:
        return &row.ClassName;
    case FuelColumn::Car:
        return &row.Number;
    case FuelColumn::Driver:
        return &row.Driver;
    case FuelColumn::Green:
        return &row.Green;
    case FuelColumn::Yellow:
        return &row.Yellow;
    case FuelColumn::Capacity:
        return &row.Capacity;
    default:
        return Cell(nullptr);
    }
}

// The fill of an economy column (title included): lime, yellow; none for the other columns.
QVariant EconomyFill(int column)
{
    if (column == FuelColumn::Green)
        return QColor(Qt::green);
    if (column == FuelColumn::Yellow)
        return QColor(Qt::yellow);
    return {};
}

} // namespace

FuelEconomyModel::FuelEconomyModel(PitStopsForm& form, QObject* parent) : QAbstractTableModel(parent), form_(form) {}

int FuelEconomyModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(form_.Rows.size());
}

int FuelEconomyModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : FuelColumn::Count;
}

QVariant FuelEconomyModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= form_.Rows.size() || index.column() >= FuelColumn::Count)
        return {};
    const FuelEconomyRow& row = form_.Rows.at(index.row());
    const int column = index.column();
    if (role == Qt::DisplayRole || role == Qt::EditRole)
        return FuelCell(row, column)->trimmed();
    RaceModel* model = form_.Context().Model;
    if (column == FuelColumn::Green || column == FuelColumn::Yellow) {
        // The economy columns answer before the model is tested, so their fills and black text
        // show without a race model too.
        if (role == Qt::BackgroundRole)
            return EconomyFill(column);
        if (role == Qt::ForegroundRole)
            return QColor(Qt::black);
        return {};
    }
    if (!model)
        return {};
    if (column == FuelColumn::Car && (role == Qt::BackgroundRole || role == Qt::ForegroundRole)) {
        const int car = FindCompetitor(*model, row.Number.trimmed(), false);
        // A car that is not found, or that still has the default colour, gets neither fill nor pen
        // colour, and the view paints the cell in its own.
        if (car < 0 || model->CompetitorList.at(car).CarColor == model->DefaultCarColor)
            return {};
        const TCompetitorInfo& info = model->CompetitorList.at(car);
        return ColourToQColor(static_cast<uint32_t>(role == Qt::BackgroundRole ? info.CarColor : info.PenColor));
    }
    if (column == FuelColumn::Class && (role == Qt::BackgroundRole || role == Qt::ForegroundRole)) {
        const uint32_t fill = ResolveColour(static_cast<uint32_t>(ClassColour(*model, row.ClassName.trimmed())));
        return ColourToQColor(role == Qt::BackgroundRole ? fill : ContrastColour(fill, 0));
    }
    return {};
}

QVariant FuelEconomyModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= FuelColumn::Count)
        return QAbstractTableModel::headerData(section, orientation, role);
    if (role == Qt::DisplayRole)
        return form_.Titles().at(section);
    if (role == Qt::BackgroundRole)
        return EconomyFill(section);
    return {};
}

Qt::ItemFlags FuelEconomyModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags flags = QAbstractTableModel::flags(index);
    // Editing rests on column order: a column numbered below Green is read-only, and setData()
    // refuses it by the same bound.
    if (index.isValid() && index.column() >= FuelColumn::Green)
        flags |= Qt::ItemIsEditable;
    return flags;
}

bool FuelEconomyModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::EditRole || !index.isValid() || index.row() >= form_.Rows.size() ||
        index.column() < FuelColumn::Green || index.column() >= FuelColumn::Count)
        return false;
    QString* cell = FuelCell(form_.Rows[index.row()], index.column());
    const QString text = value.toString();
    // The text is kept as typed and trimmed only when data() shows it. Equal text counts as
    // accepted but sends no signal.
    if (*cell == text)
        return true;
    *cell = text;
    emit dataChanged(index, index, {Qt::DisplayRole, Qt::EditRole});
    return true;
}

void FuelEconomyModel::Replace(const std::function<void()>& change)
{
    // The change must run between these two calls: the views drop their indexes and row counts at
    // the reset, so none of them goes on using a row that is gone.
    beginResetModel();
    change();
    endResetModel();
}

void FuelEconomyModel::Repaint()
{
    if (rowCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, FuelColumn::Count - 1),
                         {Qt::BackgroundRole, Qt::ForegroundRole});
}
