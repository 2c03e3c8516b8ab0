#pragma once

// The rows of the session database's FlagTimes table for the flag-times window's grid (a DBGrid):
// one column per field (its name under DBGrid's field-name role, its type under the field-type
// role), one row per flag period in the order the decoder wrote them. The decoder appends a row at
// each flag change and edits the last row while the period runs, so a refresh reads the last row
// it holds again, with every row after it: an edited row changes in place, new rows arrive as
// inserted rows (the grid keeps its place). Rebuild reads the whole table anew.

#include "reports/live/core/flagtimescells.h"

#include <QAbstractTableModel>
#include <QStringList>

#include <vector>

class SqlDatabase;

class FlagTimesModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    explicit FlagTimesModel(QObject* parent = nullptr);

    // Time units per millisecond of the session (GreenTime, YellowTime and RedTime are in them).
    void SetTimeDivisor(int divisor) { divisor_ = divisor; }
    // Reads every row again; without an open database (or without the table) the grid is empty.
    // Throws SqlError when the table cannot be read; the rows shown stay then.
    void Rebuild(SqlDatabase* db);
    // Reads the rows written since the last read: the last row held again and every later one.
    // Throws SqlError when the table cannot be read; the rows shown stay then.
    void ReadNew(SqlDatabase* db);

    const QStringList& Fields() const { return fields_; }
    FlagTimesFieldKind Kind(int column) const;
    // The stored value of a cell (null outside the rows).
    QVariant Value(int row, const QString& field) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QString CellText(int row, int column) const;

    QStringList fields_;
    std::vector<FlagTimesFieldKind> kinds_;
    std::vector<QVariantList> rows_;
    std::vector<qint64> ids_;
    int idColumn_ = -1;
    int statusColumn_ = -1;
    int divisor_ = 1;
};
