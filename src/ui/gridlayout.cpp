/*
 * Stores a grid's column titles and widths in an ini section and puts them back. Saving and
 * loading build their keys with the same two helpers, so a changed key format would orphan the
 * layouts already saved. Columns are numbered as in the model, not by their place on screen, so a
 * moved column keeps its entry and the order itself is not stored.
 */
#include "ui/gridlayout.h"

#include <QTableView>

#include "shared/inifile.h"
#include "ui/gridcells.h"

namespace {

QString NameKey(int column)
{
    return QStringLiteral("Col_%1_Name").arg(column);
}

QString WidthKey(int column)
{
    return QStringLiteral("Col_%1_Width").arg(column);
}

} // namespace

bool SaveGridLayout(const QTableView* grid, IniFile& ini)
{
    if (!grid || !grid->model())
        return true;
    const QAbstractItemModel* model = grid->model();
    const QString section = grid->objectName();
    for (int column = 0; column < model->columnCount(); ++column) {
        const QString title = model->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
        // The first failed write ends the loop; the entries written before it stay in `ini`.
        if (!ini.WriteString(section, NameKey(column), title) ||
            !ini.WriteInteger(section, WidthKey(column), grid->columnWidth(column)))
            return false;
    }
    return true;
}

void LoadGridLayout(QTableView* grid, const IniFile& ini)
{
    if (!grid || !grid->model())
        return;
    QAbstractItemModel* model = grid->model();
    const QString section = grid->objectName();
    for (int column = 0; column < model->columnCount(); ++column) {
        const QString title = model->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
        // The current title serves as the default, so an absent key compares equal and the model
        // is left alone.
        const QString restored = ini.ReadString(section, NameKey(column), title);
        if (restored != title)
            model->setHeaderData(column, Qt::Horizontal, restored, Qt::DisplayRole);
        // A hidden column reports width 0 here, as it does when the layout is saved.
        const int width = grid->columnWidth(column);
        const int restoredWidth = ini.ReadInteger(section, WidthKey(column), width);
        if (restoredWidth != width)
            SetGridColumnWidth(*grid, column, restoredWidth);
    }
}
