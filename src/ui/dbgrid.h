#pragma once

#include <QHash>
#include <QTableView>

class QAbstractItemModel;

// The fields of a dataset shown through a model: each column is a field.

enum class DataFieldKind { Text, Integer, Float, DateTime, Other };

// The field name: header data of DBGrid::FieldNameRole, else the header text.
QString DataSetFieldName(const QAbstractItemModel& model, int column);
// The display label: the header text.
QString DataSetDisplayLabel(const QAbstractItemModel& model, int column);
// The kind of a stored value: QString text, 32-bit integer, double or float, QDateTime, other.
DataFieldKind ValueKind(const QVariant& value);
// The kind of a field: header data of DBGrid::FieldTypeRole (a QMetaType id) when the model gives
// one, else the kind of the first value in the column that is not null; text for an empty column.
DataFieldKind DataSetFieldKind(const QAbstractItemModel& model, int column);

// The part of a cell's text that a grid measures and draws: its first DBGrid::ShownTextChars
// characters, "…" after them when there are more.
QString ShownCellText(const QString& text);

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
    // Header data role of a column's field type, as a QMetaType id.
    static constexpr int FieldTypeRole = Qt::UserRole + 2;

    // A cell's text is measured and drawn up to this many characters (a longer one ends in "…");
    // the cell's value and its copy stay whole.
    static constexpr qsizetype ShownTextChars = 4096;

    explicit DBGrid(QWidget* parent = nullptr);

    int FieldCount() const;
    QString FieldName(int column) const;
    QString DisplayLabel(int column) const;
    // The logical column of a field, -1 when the dataset has no such field.
    int FindField(const QString& fieldName) const;

    // The width of a field in characters, as printing sets it (10 until set).
    int DisplayWidth(int column) const { return displayWidths_.value(column, 10); }
    void SetDisplayWidth(int column, int characters) { displayWidths_.insert(column, characters); }

    // Back to the default columns: every field visible, in the dataset's order, sized to its
    // title and data.
    void ResetColumns();

private:
    QHash<int, int> displayWidths_;
};
