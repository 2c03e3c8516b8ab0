/*
 * Turns grids and windows into clipboard text or images. The two plain-grid texts share one layout
 * routine and differ only in how a cell is read, while the dataset text is built from typed values
 * so that times and dates can be formatted by column label. An image request starts from a window
 * or a menu action; for an action, the path runs from its menu to the control recorded for that
 * menu. That control has to be recorded before the action fires, otherwise the menu's parent
 * widget is used.
 */
#include "ui/gridclipboard.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDateTime>
#include <QDialog>
#include <QImage>
#include <QMainWindow>
#include <QMenu>
#include <QPixmap>
#include <QPointer>
#include <QStringList>
#include <QTableView>

#include "shared/timetext.h"
#include "ui/dbgrid.h"
#include "ui/dialogs.h"
#include "ui/gridcells.h"

namespace {

const char* const kPopupComponent = "popupComponent";

bool IsWindow(const QWidget* widget)
{
    // A main window or dialog embedded in another widget is not top-level for Qt, but still counts
    // as a window here.
    return widget->isWindow() || qobject_cast<const QMainWindow*>(widget) || qobject_cast<const QDialog*>(widget);
}

void CopyWindowImage(QWidget* window)
{
    // For an invisible window the clipboard keeps its previous contents.
    if (window->isVisible())
        CopyImageToClipboard(window->grab().toImage());
}

QMenu* PopupOf(const QAction* item)
{
    // An action can be attached to several objects, such as toolbars and menus; the first menu in
    // the list is taken.
    for (QObject* object : item->associatedObjects())
        if (auto* menu = qobject_cast<QMenu*>(object))
            return menu;
    return nullptr;
}

QString DBGridCellText(const QVariant& value, const QString& label, bool formatTimes, int decimals, int line)
{
    switch (ValueKind(value)) {
    case DataFieldKind::DateTime:
        return value.toDateTime().toString(QStringLiteral("MM/dd/yyyy h:mm:ss.zzz"));
    case DataFieldKind::Integer:
        return QString::number(value.toInt());
    case DataFieldKind::Float: {
        // These labels are matched with case and win over the exclusions below: "TOD" starts with
        // "T" but is still written as a time, even when formatTimes is off. "Top Speed" is
        // excluded both by its first letter and by the speed test, so it keeps its plain number.
        const bool timeColumn = label.contains(QLatin1String("Elapsed")) || label.contains(QLatin1String("TOD"));
        const bool formatted = formatTimes && !label.startsWith(QLatin1Char('T')) &&
                               !label.startsWith(QLatin1Char('P')) &&
                               !label.contains(QLatin1String("SPEED"), Qt::CaseInsensitive);
        if (timeColumn || formatted)
            return FormatSeconds(value.toDouble(), true, decimals);
        return value.toString();
    }
    case DataFieldKind::Text:
    case DataFieldKind::Other:
        break;
    }
    // Texts and values of other kinds arrive here, including empty ones, so a blank cell under "P"
    // in the third record gives "3".
    const QString text = value.toString();
    if (text.isEmpty() && label == QLatin1String("P"))
        return QString::number(line);
    return text;
}

} // namespace

void ClearStringGrid(QTableView* grid)
{
    // A grid with no width or height keeps its cells as they are.
    if (!grid || !grid->model() || grid->width() <= 0 || grid->height() <= 0)
        return;
    QAbstractItemModel* model = grid->model();
    for (int row = 0; row < model->rowCount(); ++row)
        for (int column = 0; column < model->columnCount(); ++column)
            model->setData(model->index(row, column), QString(), Qt::EditRole);
    grid->viewport()->update();
}

namespace {

// Rows from the title row down, each but the last ended by CR LF; the cells of a row each followed
// by the separator except in the grid's last column; hidden columns left out.
template <class Cell> QString GridLines(const QTableView& grid, const QString& delimiter, Cell&& cell)
{
    const QString separator = delimiter.isEmpty() ? QStringLiteral("\t") : delimiter;
    const QList<int> columns = GridColumnsInOrder(grid);
    QStringList rows;
    for (int row = 0; row < GridRowCount(grid); ++row) {
        QString line;
        for (qsizetype at = 0; at < columns.size(); ++at) {
            const int column = columns[at];
            if (GridColumnHidden(grid, column))
                continue;
            line += cell(row, column);
            // The test uses the position among all columns, hidden ones included. With columns A,
            // B, C, hiding B gives A, separator, C, but hiding C gives A, separator, B, separator.
            if (at < columns.size() - 1)
                line += separator;
        }
        rows.append(line);
    }
    return rows.join(QStringLiteral("\r\n"));
}

} // namespace

QString GridText(const QTableView& grid, const QString& delimiter)
{
    return GridLines(grid, delimiter, [&](int row, int column) { return GridShownCell(grid, row, column); });
}

QString GridRawText(const QTableView& grid, const QString& delimiter)
{
    return GridLines(grid, delimiter, [&](int row, int column) { return GridCell(grid, row, column); });
}

void GridToClipboard(const QTableView* grid, const QString& delimiter)
{
    if (grid)
        QGuiApplication::clipboard()->setText(GridText(*grid, delimiter));
}

QString DBGridText(const DBGrid& grid, bool formatTimes, int decimals)
{
    const QAbstractItemModel* model = grid.model();
    if (!model)
        return {};
    QList<int> columns = GridColumnsInOrder(grid);
    // Removing entries keeps the on-screen order, and the title line and the records share this
    // list, so their cells line up.
    columns.removeIf([&](int column) { return GridColumnHidden(grid, column); });
    QStringList lines;
    QString title;
    for (int column : columns)
        title += grid.DisplayLabel(column) + QLatin1Char('\t');
    lines.append(title);
    for (int row = 0; row < model->rowCount(); ++row) {
        QString line;
        for (int column : columns) {
            const QModelIndex index = model->index(row, column);
            const QVariant value = model->data(index, Qt::EditRole);
            // Texts and missing values use the display text, which the model may word differently.
            // Numbers and date-times keep their edit value, because DBGridCellText picks the
            // format from the value's type.
            QVariant shown = ValueKind(value) == DataFieldKind::Text || !value.isValid()
                                 ? model->data(index, Qt::DisplayRole)
                                 : value;
            line +=
                DBGridCellText(shown, grid.DisplayLabel(column), formatTimes, decimals, row + 1) + QLatin1Char('\t');
        }
        lines.append(line);
    }
    return lines.join(QStringLiteral("\r\n"));
}

void CopyDBGridToClipboard(const DBGrid* grid, bool formatTimes, int decimals)
{
    if (!grid)
        return;
    // The wait cursor covers building the text, which visits every visible cell. Override cursors
    // stack, so each set needs its matching restore.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QGuiApplication::clipboard()->setText(DBGridText(*grid, formatTimes, decimals));
    QApplication::restoreOverrideCursor();
}

void CopyImageToClipboard(QObject* object)
{
    // Windows are tried before actions; an object that is neither ends with no popup and copies
    // nothing.
    if (auto* widget = qobject_cast<QWidget*>(object); widget && IsWindow(widget)) {
        CopyWindowImage(widget);
        return;
    }
    const auto* item = qobject_cast<QAction*>(object);
    QMenu* popup = item ? PopupOf(item) : nullptr;
    if (!popup)
        return;
    // This is null when the recorded control has since been destroyed, and the clipboard is then
    // left alone.
    QWidget* component = PopupComponent(popup);
    if (!component)
        return;
    // The rectangle spans the whole widget, so the headers and frame are in the image along with
    // the cells. The call resolves to the QImage overload and does not recurse.
    if (auto* grid = qobject_cast<QTableView*>(component))
        CopyImageToClipboard(grid->grab(QRect(0, 0, grid->width(), grid->height())).toImage());
    else if (IsWindow(component))
        CopyWindowImage(component);
    else
        ShowMessageBox(component->objectName());
}

void CopyImageToClipboard(const QImage& image)
{
    QGuiApplication::clipboard()->setImage(image);
}

void CopyImageToClipboard(const QPixmap& pixmap)
{
    QGuiApplication::clipboard()->setPixmap(pixmap);
}

void SetPopupComponent(QMenu* popup, QWidget* component)
{
    // The guarded pointer becomes null when the control is destroyed, so a menu that outlives it
    // holds no dangling address.
    if (popup)
        popup->setProperty(kPopupComponent, QVariant::fromValue(QPointer<QWidget>(component)));
}

QWidget* PopupComponent(const QMenu* popup)
{
    if (!popup)
        return nullptr;
    const QVariant stored = popup->property(kPopupComponent);
    // A recorded but null control is returned as null without falling back to the parent; the
    // parent counts only when nothing was ever recorded.
    if (stored.isValid())
        return stored.value<QPointer<QWidget>>().data();
    return popup->parentWidget();
}
