/*
 * Turns a grid's column layout into JSON and back, either as the whole file or as one named entry
 * under "Grids". Saving walks the header in visual order, so the array order is the display order,
 * and writes the result through QSaveFile. Loading runs in two stages: the JSON is first parsed
 * and checked in full into StoredColumn values, and only then applied to the grid, so a bad file
 * changes nothing. Fields are matched by name, which lets a layout outlive changes in the
 * dataset's column order.
 */
#include "ui/dbgridcolumns.h"

#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include <optional>

#include "ui/dbgrid.h"
#include "ui/gridcells.h"

namespace {

const QString kColumns = QStringLiteral("Columns");
const QString kFieldName = QStringLiteral("FieldName");
const QString kTitle = QStringLiteral("Title");
const QString kWidth = QStringLiteral("Width");
const QString kVisible = QStringLiteral("Visible");

struct StoredColumn
{
    QString fieldName;
    QString title;
    int width = 0;
    bool visible = true;
};

// The columns of one grid's entry ({"Columns": [...]}).
bool ParseColumns(const QJsonObject& grid, QList<StoredColumn>& columns)
{
    const QJsonValue list = grid.value(kColumns);
    if (!list.isArray())
        return false;
    // One bad entry rejects the whole list. An entry that is no object turns into an empty one,
    // whose missing values then fail the type checks below. Entries parsed before the bad one stay
    // in `columns`, so a caller must drop the list on false.
    for (const QJsonValue& entry : list.toArray()) {
        const QJsonObject column = entry.toObject();
        const QJsonValue name = column.value(kFieldName);
        const QJsonValue title = column.value(kTitle);
        const QJsonValue width = column.value(kWidth);
        const QJsonValue visible = column.value(kVisible);
        if (!name.isString() || !title.isString() || !width.isDouble() || !visible.isBool())
            return false;
        const double w = width.toDouble();
        // The range check also keeps the cast to int below within bounds; a fraction is dropped
        // there, so 120.7 becomes 120.
        if (w < 0 || w > 100000)
            return false;
        columns.append({name.toString(), title.toString(), static_cast<int>(w), visible.toBool()});
    }
    return true;
}

} // namespace

QString DBGridColumnFileName(const QString& windowName, const QString& gridName)
{
    return windowName + QLatin1Char('_') + gridName + QStringLiteral(".dbg");
}

QString DBGridColumnFilePath(const QString& folder, const QString& windowName, const QString& gridName)
{
    const QDir dir(folder.isEmpty() ? QDir::currentPath() : folder);
    return dir.filePath(DBGridColumnFileName(windowName, gridName));
}

namespace {

QJsonObject ColumnsObject(const DBGrid& grid)
{
    const QHeaderView* header = grid.horizontalHeader();
    QJsonArray columns;
    for (int visual = 0; visual < grid.FieldCount(); ++visual) {
        const int column = header->logicalIndex(visual);
        QJsonObject entry;
        entry.insert(kFieldName, grid.FieldName(column));
        entry.insert(kTitle, grid.DisplayLabel(column));
        // A hidden column reports a width of 0, so its entry holds 0 and not the width it had when
        // shown.
        entry.insert(kWidth, grid.columnWidth(column));
        entry.insert(kVisible, !grid.isColumnHidden(column));
        columns.append(entry);
    }
    QJsonObject root;
    root.insert(kColumns, columns);
    return root;
}

bool WriteObject(const QJsonObject& root, const QString& path, QString* error)
{
    QSaveFile file(path);
    // The steps run in this order and stop at the first failure. QSaveFile writes to a temporary
    // file and replaces the target only in commit(), so a failed write leaves the old file as it
    // was.
    if (!file.open(QIODevice::WriteOnly) || file.write(QJsonDocument(root).toJson()) < 0 || !file.commit()) {
        if (error)
            *error = QStringLiteral("Cannot write %1: %2").arg(path, file.errorString());
        return false;
    }
    return true;
}

// The file's object; nullopt when it cannot be read or is no JSON object.
std::optional<QJsonObject> ReadObject(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return document.object();
}

void ApplyColumns(DBGrid& grid, const QList<StoredColumn>& columns, QStringList* unknownFields)
{
    QHeaderView* header = grid.horizontalHeader();
    QAbstractItemModel* model = grid.model();
    // The next visual position to fill; it advances only for fields that the grid has, so skipped
    // entries leave no gap. With fields A, B, C and a file naming C, X, A, C moves to 0, X is
    // skipped, A belongs at 1, and B ends up last with its width and visibility untouched.
    int visual = 0;
    for (const StoredColumn& stored : columns) {
        const int column = grid.FindField(stored.fieldName);
        if (column < 0) {
            if (unknownFields)
                unknownFields->append(stored.fieldName);
            continue;
        }
        const int from = header->visualIndex(column);
        if (from != visual)
            header->moveSection(from, visual);
        ++visual;
        if (stored.title != grid.DisplayLabel(column))
            model->setHeaderData(column, Qt::Horizontal, stored.title, Qt::DisplayRole);
        grid.setColumnHidden(column, !stored.visible);
        // The stored width of a hidden column is no real width, so it is not applied.
        if (stored.visible)
            SetGridColumnWidth(grid, column, stored.width);
    }
}

const QString kGrids = QStringLiteral("Grids");

} // namespace

bool SaveDBGridColumns(const DBGrid& grid, const QString& path, QString* error)
{
    return WriteObject(ColumnsObject(grid), path, error);
}

bool LoadDBGridColumns(DBGrid& grid, const QString& path, QStringList* unknownFields)
{
    const std::optional<QJsonObject> root = ReadObject(path);
    QList<StoredColumn> columns;
    if (!root || !ParseColumns(*root, columns))
        return false;
    ApplyColumns(grid, columns, unknownFields);
    return true;
}

bool SaveDBGridColumnsEntry(const DBGrid& grid, const QString& path, const QString& entry, QString* error)
{
    // Another grid's entry stays; a file that is no column file is written anew.
    QJsonObject root = ReadObject(path).value_or(QJsonObject());
    // A missing or malformed "Grids" value reads as an empty object, and the entry is then added
    // to that. Other keys of the root are written back as they were read.
    QJsonObject grids = root.value(kGrids).toObject();
    grids.insert(entry, ColumnsObject(grid));
    root.insert(kGrids, grids);
    return WriteObject(root, path, error);
}

bool LoadDBGridColumnsEntry(DBGrid& grid, const QString& path, const QString& entry, QStringList* unknownFields)
{
    const std::optional<QJsonObject> root = ReadObject(path);
    if (!root)
        return false;
    // Missing keys need no checks on the way: each yields an empty object or an undefined value,
    // which isObject() below turns down.
    const QJsonValue stored = root->value(kGrids).toObject().value(entry);
    QList<StoredColumn> columns;
    if (!stored.isObject() || !ParseColumns(stored.toObject(), columns))
        return false;
    ApplyColumns(grid, columns, unknownFields);
    return true;
}
