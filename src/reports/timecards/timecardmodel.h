#pragma once

// The rows of a time card's table for its grid (a DBGrid): one column per field of the table, in
// table order, with the field name under DBGrid::FieldNameRole and its title as the header text;
// the rows in the table's shown order. The model reads the table when told to (Load), in one
// statement, and keeps what it read: rows that a refresh only added at the end arrive as inserted
// rows, so the grid keeps its place; any other change of order resets it.

#include <QAbstractTableModel>
#include <QStringList>
#include <QVariant>

#include <cstdint>
#include <vector>

class ReportTable;

class TimeCardModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    explicit TimeCardModel(QObject* parent = nullptr);

    // Reads the table's rows again (null: no table, no rows and no columns). Throws SqlError when
    // the table cannot be read; the rows shown stay then.
    void Load(ReportTable* table);
    // The field names, in column order.
    const QStringList& Fields() const { return fields_; }
    // The table's row number of a row; -1 outside the rows.
    int64_t RowId(int row) const;
    // The row showing the table's row `rowId`; -1 when none does.
    int RowOf(int64_t rowId) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    // The header text (a section's display name, a layout's title) may be set.
    bool setHeaderData(int section, Qt::Orientation orientation, const QVariant& value,
                       int role = Qt::EditRole) override;

private:
    QStringList fields_;
    QStringList titles_;
    std::vector<int64_t> ids_;
    std::vector<QVariantList> rows_;
};
