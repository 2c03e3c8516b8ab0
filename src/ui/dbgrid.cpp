#include "ui/dbgrid.h"

#include <QHeaderView>

int DBGrid::FieldCount() const
{
    return model() ? model()->columnCount() : 0;
}

QString DataSetFieldName(const QAbstractItemModel& model, int column)
{
    const QVariant name = model.headerData(column, Qt::Horizontal, DBGrid::FieldNameRole);
    return name.isValid() ? name.toString() : DataSetDisplayLabel(model, column);
}

QString DataSetDisplayLabel(const QAbstractItemModel& model, int column)
{
    return model.headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
}

FieldKind ValueKind(const QVariant& value)
{
    switch (value.metaType().id()) {
    case QMetaType::QString:
        return FieldKind::Text;
    case QMetaType::Int:
        return FieldKind::Integer;
    case QMetaType::Double:
    case QMetaType::Float:
        return FieldKind::Float;
    case QMetaType::QDateTime:
        return FieldKind::DateTime;
    default:
        return FieldKind::Other;
    }
}

FieldKind DataSetFieldKind(const QAbstractItemModel& model, int column)
{
    const QVariant declared = model.headerData(column, Qt::Horizontal, DBGrid::FieldTypeRole);
    if (declared.isValid())
        return ValueKind(QVariant(QMetaType(declared.toInt())));
    for (int row = 0; row < model.rowCount(); ++row) {
        const QVariant value = model.data(model.index(row, column), Qt::EditRole);
        if (value.isValid() && !value.isNull())
            return ValueKind(value);
    }
    return FieldKind::Text;
}

QString DBGrid::FieldName(int column) const
{
    return model() ? DataSetFieldName(*model(), column) : QString();
}

QString DBGrid::DisplayLabel(int column) const
{
    return model() ? DataSetDisplayLabel(*model(), column) : QString();
}

int DBGrid::FindField(const QString& fieldName) const
{
    for (int column = 0; column < FieldCount(); ++column)
        if (FieldName(column).compare(fieldName, Qt::CaseInsensitive) == 0)
            return column;
    return -1;
}

void DBGrid::ResetColumns()
{
    QHeaderView* header = horizontalHeader();
    for (int column = 0; column < FieldCount(); ++column) {
        header->showSection(column);
        const int visual = header->visualIndex(column);
        if (visual != column)
            header->moveSection(visual, column);
    }
    resizeColumnsToContents();
}
