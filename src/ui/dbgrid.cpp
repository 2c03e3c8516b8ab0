/*
 * Shows a dataset's model in a table view and answers questions about its columns as fields. The
 * free functions read a model's horizontal header data and cells; the DBGrid methods pass them the
 * current model and give zero, an empty string or -1 while none is set. Columns are logical
 * indexes, so moving one on screen changes no answer; only ResetColumns deals with visual
 * positions.
 */
#include "ui/dbgrid.h"

#include <QHeaderView>
#include <QStyledItemDelegate>

namespace {

// Draws a cell's text no further than a grid measures it: laying out millions of characters of one
// value would hold the window for seconds.
class ShortTextDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QString displayText(const QVariant& value, const QLocale& locale) const override
    {
        if (value.typeId() == QMetaType::QString)
            return ShownCellText(*static_cast<const QString*>(value.constData()));
        // Cuts the bytes before decoding, so a huge value is not converted whole. The one extra
        // byte lets ShownCellText see that there was more: 5000 ASCII bytes become 4097
        // characters, then 4096 and the ellipsis.
        if (value.typeId() == QMetaType::QByteArray &&
            static_cast<const QByteArray*>(value.constData())->size() > DBGrid::ShownTextChars)
            return ShownCellText(
                QString::fromUtf8(static_cast<const QByteArray*>(value.constData())->left(DBGrid::ShownTextChars + 1)));
        return QStyledItemDelegate::displayText(value, locale);
    }
};

} // namespace

QString ShownCellText(const QString& text)
{
    if (text.size() <= DBGrid::ShownTextChars)
        return text;
    return text.left(DBGrid::ShownTextChars) + QChar(0x2026);
}

DBGrid::DBGrid(QWidget* parent) : QTableView(parent)
{
    setItemDelegate(new ShortTextDelegate(this));
}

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

DataFieldKind ValueKind(const QVariant& value)
{
    switch (value.metaType().id()) {
    case QMetaType::QString:
        return DataFieldKind::Text;
    case QMetaType::Int:
        return DataFieldKind::Integer;
    case QMetaType::Double:
    case QMetaType::Float:
        return DataFieldKind::Float;
    case QMetaType::QDateTime:
        return DataFieldKind::DateTime;
    default:
        return DataFieldKind::Other;
    }
}

DataFieldKind DataSetFieldKind(const QAbstractItemModel& model, int column)
{
    const QVariant declared = model.headerData(column, Qt::Horizontal, DBGrid::FieldTypeRole);
    // ValueKind looks only at the type id, so a null value built from the declared type is enough
    // and no cell is read.
    if (declared.isValid())
        return ValueKind(QVariant(QMetaType(declared.toInt())));
    // A column of nulls is read to its last row before it counts as text.
    for (int row = 0; row < model.rowCount(); ++row) {
        const QVariant value = model.data(model.index(row, column), Qt::EditRole);
        if (value.isValid() && !value.isNull())
            return ValueKind(value);
    }
    return DataFieldKind::Text;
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
        // Columns left of this one are already in place and stay there: the order 2, 0, 1 becomes
        // 0, 2, 1 and then 0, 1, 2.
        if (visual != column)
            header->moveSection(visual, column);
    }
    // Comes after the columns are shown, because hidden ones are passed over in sizing.
    resizeColumnsToContents();
}
