#pragma once

#include <QTableView>

// A grid that shows the rows of a dataset: each model column is a field, with its field name
// (header data of FieldNameRole, else the header text), its display label (the header text) and
// its values (the cells). Unlike other table views its column layout (order, widths, visibility,
// titles) is kept in a column file by the form settings.
class DBGrid : public QTableView
{
    Q_OBJECT

public:
    // Header data role of a column's field name.
    static constexpr int FieldNameRole = Qt::UserRole + 1;

    using QTableView::QTableView;

    int FieldCount() const;
    QString FieldName(int column) const;
    QString DisplayLabel(int column) const;
    // The logical column of a field, -1 when the dataset has no such field.
    int FindField(const QString& fieldName) const;

    // Back to the default columns: every field visible, in the dataset's order, sized to its
    // title and data.
    void ResetColumns();
};
