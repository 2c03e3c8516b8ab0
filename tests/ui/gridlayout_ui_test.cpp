/*
 * Saves the column titles and widths of one table to an ini file and loads them into tables with
 * more and with fewer columns. Saved and own columns get different title prefixes and widths, so a
 * column shows where its values came from.
 */
#include <gtest/gtest.h>

#include <QTableWidget>
#include <QTemporaryDir>

#include "shared/inifile.h"
#include "ui/gridlayout.h"

namespace {

// The object name doubles as the ini section, so the saved and the loaded grid need the same one.
// Widths grow by one per column: 50 + 4 = 54 for the last of five.
void Fill(QTableWidget& grid, const QString& prefix, int width)
{
    grid.setObjectName(QStringLiteral("sgdResults"));
    QStringList titles;
    for (int c = 0; c < grid.columnCount(); ++c) {
        titles.append(prefix + QString::number(c));
        grid.setColumnWidth(c, width + c);
    }
    grid.setHorizontalHeaderLabels(titles);
}

} // namespace

TEST(GridLayout, RestoresTheColumnsTheFileHoldsAndLeavesTheRest)
{
    QTemporaryDir dir;
    IniFile ini(dir.filePath(QStringLiteral("layout.ini")));
    QTableWidget saved(1, 5);
    Fill(saved, QStringLiteral("Saved"), 50);
    ASSERT_TRUE(SaveGridLayout(&saved, ini));
    EXPECT_EQ(ini.ReadString(QStringLiteral("sgdResults"), QStringLiteral("Col_4_Name"), {}), QStringLiteral("Saved4"));
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("sgdResults"), QStringLiteral("Col_4_Width"), 0), 54);

    struct Case
    {
        int columns;
        int restored;
    };
    // With seven columns, 5 and 6 keep their own widths 95 and 96; with three, the two spare saved
    // columns are ignored.
    for (const Case c : {Case{7, 5}, Case{3, 3}}) {
        QTableWidget grid(1, c.columns);
        Fill(grid, QStringLiteral("Own"), 90);
        LoadGridLayout(&grid, ini);
        for (int column = 0; column < c.columns; ++column) {
            const bool fromFile = column < c.restored;
            EXPECT_EQ(grid.horizontalHeaderItem(column)->text(),
                      (fromFile ? QStringLiteral("Saved") : QStringLiteral("Own")) + QString::number(column))
                << c.columns << " columns, column " << column;
            EXPECT_EQ(grid.columnWidth(column), (fromFile ? 50 : 90) + column);
        }
    }
}
