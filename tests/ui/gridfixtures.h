/*
 * Builds small in-memory grids for the tests from brace lists, one with plain texts and one with
 * typed values behind a model. Both builders hand the grid to the caller, and its cells or model
 * die with it.
 */
#pragma once

#include <QStandardItemModel>
#include <QStringList>
#include <QTableWidget>
#include <QVariant>

#include <initializer_list>
#include <memory>

#include "ui/dbgrid.h"

// A string grid from rows of texts; the first row holds the column titles.
inline std::unique_ptr<QTableWidget> MakeStringGrid(std::initializer_list<QStringList> rows)
{
    // The list must hold at least the title row, which is read before anything else.
    const QStringList titles = *rows.begin();
    auto grid = std::make_unique<QTableWidget>(static_cast<int>(rows.size()) - 1, static_cast<int>(titles.size()));
    grid->setHorizontalHeaderLabels(titles);
    // Starts at -1 so that the title row is passed over and the second list row lands in grid row
    // 0.
    int row = -1;
    for (const QStringList& cells : rows) {
        if (row >= 0)
            for (int column = 0; column < cells.size(); ++column)
                grid->setItem(row, column, new QTableWidgetItem(cells[column]));
        ++row;
    }
    return grid;
}

// A dataset grid: field names and rows of typed values.
inline std::unique_ptr<DBGrid> MakeDBGrid(const QStringList& fields, std::initializer_list<QVariantList> rows)
{
    auto grid = std::make_unique<DBGrid>();
    // The grid is made the parent because setModel does not take ownership.
    auto* model = new QStandardItemModel(0, static_cast<int>(fields.size()), grid.get());
    model->setHorizontalHeaderLabels(fields);
    for (const QVariantList& values : rows) {
        QList<QStandardItem*> items;
        for (const QVariant& value : values) {
            auto* item = new QStandardItem;
            // The variant keeps its type here, so a double stays a number and a null stays null.
            item->setData(value, Qt::EditRole);
            items.append(item);
        }
        model->appendRow(items);
    }
    grid->setModel(model);
    return grid;
}
