/*
 * Reads the fields from the model's horizontal header data and puts the header's layout back in
 * model order. FindField compares through FieldName, which falls back to DisplayLabel, so a column
 * without a field name is found by its title. Without a model there are no fields.
 */
#include "shared/ui/dbgrid.h"

#include <QHeaderView>

int DBGrid::FieldCount() const
{
    return model() ? model()->columnCount() : 0;
}

QString DBGrid::FieldName(int column) const
{
    if (!model())
        return {};
    const QVariant name = model()->headerData(column, Qt::Horizontal, FieldNameRole);
    return name.isValid() ? name.toString() : DisplayLabel(column);
}

QString DBGrid::DisplayLabel(int column) const
{
    return model() ? model()->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString() : QString();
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
        // The sections left of this one are already in place and stay there, so one pass from left
        // to right is enough.
        const int visual = header->visualIndex(column);
        if (visual != column)
            header->moveSection(visual, column);
    }
    resizeColumnsToContents();
}
