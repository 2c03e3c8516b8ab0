#pragma once

// The rows of a time card for its grid (a DBGrid): one column per field, with the field name under
// DBGrid::FieldNameRole, its type under DBGrid::FieldTypeRole and its title as the header text; the
// rows in the shown order. The model shows the card's table or the rows of the card's query. It
// reads when told to (Load, LoadRows), in one statement, and keeps what it read: rows that a refresh
// only added at the end arrive as inserted rows, so the grid keeps its place; another order of rows
// is removed and inserted again (the grid keeps its columns); other fields reset it. After a
// refresh that wrote a few rows, LoadChanges reads only those (and the table's row order).
//
// Cells are painted from the GridCellStyle under CellStyleRole once the card has set what its
// painting reads (SetPaint); float values show as the card formats them. A report whose cells read
// otherwise (the stint report) derives its model and gives its own texts and styles.

#include "grids/core/gridstyle.h"
#include "reports/timecards/core/timecardcells.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QStringList>
#include <QVariant>

#include <cstdint>
#include <vector>

class RaceModel;
class ReportTable;
struct ReadOnlyQueryRows;

// What the card's painting reads; set before each fill.
struct TimeCardPaint
{
    RaceModel* Model = nullptr; // null: cells are not styled
    GridStyleSettings Settings;
    TimeCardNumberFormat Numbers;
    bool TeamCars = false; // the card shows two or more cars
};

class TimeCardModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    explicit TimeCardModel(QObject* parent = nullptr);

    // Reads the table's rows again (null: no table, no rows and no columns). Throws SqlError when
    // the table cannot be read; the rows shown stay then.
    void Load(ReportTable* table);
    // What Load does, after a refresh that wrote only the rows `written` (new rows, and rows written
    // again in place) into the table shown by the last Load: the table's row order is read (the
    // row numbers alone), then the values of the written rows and of rows not shown before; the
    // other rows keep what was read. Rows that left the order are removed and new ones inserted
    // where the order puts them. A table other than the one shown, other columns, shown rows in
    // another order, or more rows to read than to keep, read the whole table as Load does.
    void LoadChanges(ReportTable* table, const std::vector<int64_t>& written);
    // Shows the rows of a query, in their order; a row is known by its place.
    void LoadRows(const ReadOnlyQueryRows& rows);
    // What painting reads from the next fill on (the rows shown take it at once).
    void SetPaint(TimeCardPaint paint);
    // The field names, in column order.
    const QStringList& Fields() const { return fields_; }
    TimeCardFieldKind Kind(int column) const;
    // The table's row number of a row (the place of a query's row); -1 outside the rows.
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

protected:
    // The text a cell shows (the stored value; floats as the card formats them).
    virtual QString CellText(int row, int column) const;
    // The cell's GridCellStyle (CellStyleRole); invalid when cells are not styled.
    virtual QVariant CellStyle(int row, int column) const;
    const QVariantList& RowValues(int row) const { return rows_[size_t(row)]; }
    // The value of a cell; null beyond the row's values.
    QVariant CellValue(int row, int column) const
    {
        const QVariantList& values = RowValues(row);
        return column >= 0 && column < values.size() ? values[column] : QVariant();
    }
    const GridRowStyle& RowStyle(int row) const;
    const GridStyleEnv& Env() const { return env_; }
    const TimeCardPaint& Paint() const { return paint_; }

private:
    void Show(const QStringList& fields, const QStringList& declaredTypes, std::vector<int64_t> ids,
              std::vector<QVariantList> rows);
    // The rows' cars (rowCars_) made anew from the rows, then described.
    void IndexRowCars();
    // The car of a row (its place in carNumbers_, kNoCar for none), a car not seen yet added and
    // described.
    uint32_t CarOf(const QVariantList& row);
    // Every car's style made anew (the rows take theirs through rowCars_).
    void DescribeRows();
    // Each column's kind: its declared type, else the type of its first value that is not null.
    static std::vector<TimeCardFieldKind> KindsOf(const QStringList& fields, const QStringList& declaredTypes,
                                                  const std::vector<QVariantList>& rows);

    QStringList fields_;
    QStringList declaredTypes_;
    const ReportTable* source_ = nullptr; // the table of the last Load (null: a query's rows)
    QStringList titles_;
    std::vector<TimeCardFieldKind> kinds_;
    std::vector<int64_t> ids_;
    std::vector<QVariantList> rows_;
    TimeCardPaint paint_;
    GridStyleEnv env_;
    // Each row's car, and each car's style: a row takes its car's, so describing the rows costs a
    // look-up per car, not per row.
    static constexpr uint32_t kNoCar = 0xFFFFFFFFu;
    std::vector<uint32_t> rowCars_;
    std::vector<QString> carNumbers_;
    QHash<QString, uint32_t> carPlaces_;
    std::vector<GridRowStyle> carStyles_;
    int carColumn_ = -1;
    int lapColumn_ = -1;
};
