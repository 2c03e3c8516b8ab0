#include <gtest/gtest.h>

#include <QAbstractItemDelegate>
#include <QFontMetrics>
#include <QStyleOptionViewItem>
#include <algorithm>

#include "gridfixtures.h"
#include "ui/gridautosize.h"

TEST(GridAutoSize, FitsTextsAndHidesEmptyColumns)
{
    auto grid = MakeStringGrid({{"", "Lap", ""}, {"", "1:23.456", ""}, {"", "12", "x"}});
    grid->setColumnWidth(2, 300);
    const QFontMetrics metrics(grid->font());
    AutoSizeGridColumns(grid.get(), 10, true, true);
    EXPECT_EQ(grid->columnWidth(0), 0);
    EXPECT_EQ(grid->columnWidth(1), metrics.horizontalAdvance(QStringLiteral("1:23.456")) + 10);
    EXPECT_EQ(grid->columnWidth(2), metrics.horizontalAdvance(QStringLiteral("x")) + 10);

    // Without recomputing a column never narrows.
    grid->setColumnWidth(1, 500);
    AutoSizeGridColumns(grid.get(), 4, false, true);
    EXPECT_EQ(grid->columnWidth(1), 500);
    EXPECT_EQ(grid->columnWidth(0), 0); // hidden columns stay hidden
}

TEST(GridAutoSize, DatasetColumnsFitTheirValues)
{
    auto grid = MakeDBGrid({"Car", "Empty", "Driver"}, {{QString("12"), QString(), QString("Marguerite Longname")}});
    grid->setColumnHidden(0, true);
    const QFontMetrics metrics(grid->font());
    AutoSizeDBGridColumns(grid.get(), 0, true, false);
    EXPECT_EQ(grid->columnWidth(0), 0);
    EXPECT_EQ(grid->columnWidth(1), 0);
    // The widest value shows whole: the column takes what its cell asks for, and little more.
    const QModelIndex longest = grid->model()->index(0, 2);
    QStyleOptionViewItem option;
    option.initFrom(grid.get());
    const int asked = grid->itemDelegateForIndex(longest)->sizeHint(option, longest).width() +
                      (grid->showGrid() ? 1 : 0); // the grid line takes a pixel of the cell
    EXPECT_GE(grid->columnWidth(2), asked);
    EXPECT_LE(grid->columnWidth(2),
              std::max(asked, metrics.horizontalAdvance(QStringLiteral("Marguerite Longname")) + 5));
}
