#include "ui/dbgridcolumns.h"

#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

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

bool ParseColumns(const QByteArray& bytes, QList<StoredColumn>& columns)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        return false;
    const QJsonValue list = document.object().value(kColumns);
    if (!list.isArray())
        return false;
    for (const QJsonValue& entry : list.toArray()) {
        const QJsonObject column = entry.toObject();
        const QJsonValue name = column.value(kFieldName);
        const QJsonValue title = column.value(kTitle);
        const QJsonValue width = column.value(kWidth);
        const QJsonValue visible = column.value(kVisible);
        if (!name.isString() || !title.isString() || !width.isDouble() || !visible.isBool())
            return false;
        const double w = width.toDouble();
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

bool SaveDBGridColumns(const DBGrid& grid, const QString& path, QString* error)
{
    const QHeaderView* header = grid.horizontalHeader();
    QJsonArray columns;
    for (int visual = 0; visual < grid.FieldCount(); ++visual) {
        const int column = header->logicalIndex(visual);
        QJsonObject entry;
        entry.insert(kFieldName, grid.FieldName(column));
        entry.insert(kTitle, grid.DisplayLabel(column));
        entry.insert(kWidth, grid.columnWidth(column));
        entry.insert(kVisible, !grid.isColumnHidden(column));
        columns.append(entry);
    }
    QJsonObject root;
    root.insert(kColumns, columns);

    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(QJsonDocument(root).toJson()) < 0 || !file.commit()) {
        if (error)
            *error = QStringLiteral("Cannot write %1: %2").arg(path, file.errorString());
        return false;
    }
    return true;
}

bool LoadDBGridColumns(DBGrid& grid, const QString& path, QStringList* unknownFields)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QList<StoredColumn> columns;
    if (!ParseColumns(file.readAll(), columns))
        return false;

    QHeaderView* header = grid.horizontalHeader();
    QAbstractItemModel* model = grid.model();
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
        if (stored.visible)
            SetGridColumnWidth(grid, column, stored.width);
    }
    return true;
}
