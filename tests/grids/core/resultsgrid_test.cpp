#include "grids/core/resultsgrid.h"

#include <gtest/gtest.h>

TEST(ResultsGrid, WriteResultCellGrowsRowsAndKeepsTitles)
{
    ResultsGrid grid;
    grid.SetTitles({"P", "Nr"});
    WriteResultCell(&grid, 1, 4, "7");
    EXPECT_EQ(grid.RowCount(), 5);
    EXPECT_EQ(grid.Cell(1, 4), "7");
    WriteResultCell(&grid, 0, 0, "X"); // the title row is not written
    WriteResultCell(&grid, 2, 1, "X"); // no such column
    WriteResultCell(nullptr, 0, 1, "X");
    EXPECT_EQ(grid.Titles(), QStringList({"P", "Nr"}));
    EXPECT_EQ(grid.Cell(2, 1), "");
}

TEST(ResultsGrid, TracksChangedRowsAndLayout)
{
    ResultsGrid grid;
    grid.SetTitles({"P"});
    const uint64_t layout = grid.LayoutVersion();
    grid.SetRowCount(6);
    grid.TakeChangedRows();
    WriteResultCell(&grid, 0, 2, "a");
    WriteResultCell(&grid, 0, 4, "b");
    WriteResultCell(&grid, 0, 3, ""); // unchanged
    const ResultsGrid::RowRange range = grid.TakeChangedRows();
    EXPECT_EQ(range.First, 2);
    EXPECT_EQ(range.Last, 4);
    EXPECT_TRUE(grid.TakeChangedRows().Empty());
    EXPECT_EQ(grid.LayoutVersion(), layout);
    grid.SetTitle(0, "Nr");
    EXPECT_NE(grid.LayoutVersion(), layout);
}

TEST(ResultsGrid, PictureCellsReplaceTheirText)
{
    ResultsGrid grid;
    grid.SetTitles({"Make"});
    WriteResultCell(&grid, 0, 1, "Ford");
    DrawPictureCell(&grid, 0, 1, "/images/Ford.png");
    EXPECT_EQ(grid.Cell(0, 1), "");
    EXPECT_EQ(grid.Picture(0, 1), "/images/Ford.png");
    WriteResultCell(&grid, 0, 1, "Ford");
    EXPECT_EQ(grid.Picture(0, 1), "");
}

TEST(ResultsGrid, ClearLineEmptiesOneRow)
{
    ResultsGrid grid;
    grid.SetTitles({"P", "Nr"});
    WriteResultCell(&grid, 0, 1, "1");
    WriteResultCell(&grid, 1, 1, "7");
    WriteResultCell(&grid, 1, 2, "8");
    ClearLine(&grid, 1);
    ClearLine(&grid, 0); // never the titles
    EXPECT_EQ(grid.Cell(0, 1), "");
    EXPECT_EQ(grid.Cell(1, 1), "");
    EXPECT_EQ(grid.Cell(1, 2), "8");
    EXPECT_EQ(grid.Title(0), "P");
}

TEST(ResultsGrid, NewTitlesKeepTheCellsOfRemainingColumns)
{
    ResultsGrid grid;
    grid.SetTitles({"P", "Nr", "Name"});
    WriteResultCell(&grid, 1, 1, "7");
    grid.SetTitles({"P", "Nr"});
    EXPECT_EQ(grid.ColumnCount(), 2);
    EXPECT_EQ(grid.Cell(1, 1), "7");
    EXPECT_EQ(grid.FindTitle("nr"), 1);
    EXPECT_EQ(grid.FindTitle("Name"), -1);
}
