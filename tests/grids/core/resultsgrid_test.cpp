/*
 * Exercises the grid that holds the results as text: titles in row 0, data rows below, a picture
 * that can take the place of a cell's text, and a width for each column. Writes go through free
 * helpers that leave the title row alone, or straight through the grid's setters. The grid
 * collects changes until a caller takes them, as one span of rows or, with cell tracking on, as
 * rectangles. Changed titles and moved columns show in the layout version instead, so a reader can
 * tell new content from a new arrangement.
 */
#include "grids/core/resultsgrid.h"

#include <gtest/gtest.h>

#include <tuple>
#include <utility>
#include <vector>

TEST(ResultsGrid, WriteResultCellGrowsRowsAndKeepsTitles)
{
    ResultsGrid grid;
    grid.SetTitles({"P", "Nr"});
    // Row 4 does not exist yet; the write adds the rows up to it, which makes 5 with the title
    // row.
    WriteResultCell(&grid, 1, 4, "7");
    EXPECT_EQ(grid.RowCount(), 5);
    EXPECT_EQ(grid.Cell(1, 4), "7");
    WriteResultCell(&grid, 0, 0, "X"); // the title row is not written
    WriteResultCell(&grid, 2, 1, "X"); // no such column
    // A null grid is accepted and ignored, so callers need no check of their own.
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
    // Takes and drops the changes made by the setup, so that the next take holds only the writes
    // below.
    grid.TakeChangedRows();
    WriteResultCell(&grid, 0, 2, "a");
    WriteResultCell(&grid, 0, 4, "b");
    WriteResultCell(&grid, 0, 3, ""); // unchanged
    // The result is one span from the first to the last changed row: rows 2 and 4 give 2 to 4,
    // with row 3 inside it although its text stayed the same.
    const ResultsGrid::RowRange range = grid.TakeChangedRows();
    EXPECT_EQ(range.First, 2);
    EXPECT_EQ(range.Last, 4);
    EXPECT_TRUE(grid.TakeChangedRows().Empty());
    // Writing cells leaves the layout version alone; only the new title below changes it.
    EXPECT_EQ(grid.LayoutVersion(), layout);
    grid.SetTitle(0, "Nr");
    EXPECT_NE(grid.LayoutVersion(), layout);
}

// A grid that tracks its cells names the changed cells as rectangles holding no unchanged cell:
// two cars' columns changed in the same rows are two rectangles, not the columns between them.
TEST(ResultsGrid, TrackedCellsAreAnnouncedAsRectanglesOfChangedCellsOnly)
{
    using Range = std::tuple<int, int, int, int>; // rows first..last, columns first..last
    struct Case
    {
        const char* name;
        std::vector<std::pair<int, int>> writes; // column, row
        std::vector<Range> announced;
    };
    // Changed cells join sideways into runs, and runs of equal columns in successive rows join
    // downwards. In the second case row 1 is a run of columns 1 to 5, row 2 has only column 2 and
    // so starts a new rectangle, and the untouched row 3 keeps row 4 apart from it. The order of
    // the writes does not matter, and a cell written twice is announced once.
    const Case cases[] = {
        {"two columns apart in the same rows", {{1, 2}, {5, 2}, {1, 3}, {5, 3}}, {{2, 3, 1, 1}, {2, 3, 5, 5}}},
        {"a whole row above a column",
         {{1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}, {2, 2}, {2, 4}},
         {{1, 1, 1, 5}, {2, 2, 2, 2}, {4, 4, 2, 2}}},
        {"adjacent columns joined, written twice", {{3, 4}, {2, 4}, {2, 5}, {3, 5}, {3, 4}}, {{4, 5, 2, 3}}},
        {"a run that changes width", {{1, 2}, {2, 2}, {1, 3}}, {{2, 2, 1, 2}, {3, 3, 1, 1}}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        ResultsGrid grid;
        grid.SetTitles({"", "a", "b", "c", "d", "e"});
        grid.SetRowCount(8);
        // Switched on after the titles and the row count are set; the rectangles expected below
        // contain nothing from that setup.
        grid.SetTrackCells(true);
        // Each write gets a new number, so even the second write to the same cell changes its
        // text.
        int n = 0;
        for (const auto& [column, row] : test.writes)
            grid.SetCell(column, row, QString::number(++n));
        std::vector<Range> announced;
        for (const ResultsGrid::CellRange& r : grid.TakeChangedCells())
            announced.emplace_back(r.FirstRow, r.LastRow, r.FirstColumn, r.LastColumn);
        EXPECT_EQ(announced, test.announced);
        EXPECT_TRUE(grid.TakeChangedCells().empty());
        // Taking the cells also leaves no changed rows behind, so a tracking reader need not take
        // both.
        EXPECT_TRUE(grid.TakeChangedRows().Empty());
    }
}

TEST(ResultsGrid, PictureCellsReplaceTheirText)
{
    ResultsGrid grid;
    grid.SetTitles({"Make"});
    WriteResultCell(&grid, 0, 1, "Ford");
    // Text and picture exclude each other: the picture empties the text here, and the next text
    // write removes the picture.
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
    // Only row 1 was emptied; the row below neither moves up nor loses its text.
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
    // FindTitle ignores case, so "nr" finds "Nr"; a title that has gone gives -1.
    EXPECT_EQ(grid.FindTitle("nr"), 1);
    EXPECT_EQ(grid.FindTitle("Name"), -1);
}

TEST(ResultsGrid, AColumnMovesWithItsTitleCellsPicturesAndWidth)
{
    ResultsGrid grid;
    grid.SetTitles({"", "Pos", "Nr", "Make", "Laps"});
    grid.SetRowCount(3);
    for (int row = 1; row <= 2; ++row) {
        grid.SetCell(1, row, QString::number(row));
        grid.SetCell(2, row, QStringLiteral("#%1").arg(row));
        grid.SetCell(4, row, QStringLiteral("L%1").arg(row));
    }
    grid.SetPicture(3, 2, QStringLiteral("make.jpg"));
    grid.SetColumnWidth(4, 40);
    // Width 0 hides a column, and that state has to travel with the column just as a normal width
    // does.
    grid.SetColumnWidth(3, 0);
    const uint64_t layout = grid.LayoutVersion();

    struct Case
    {
        int from, to;
        QStringList titles;
    };
    // The moves build on one another, each starting from the order the previous one left. The
    // target is the index the column has afterwards: moving 4 to 1 puts "Laps" at 1 and shifts
    // columns 1 to 3 one to the right.
    const Case cases[] = {
        {4, 1, {"", "Laps", "Pos", "Nr", "Make"}}, // right to left
        {1, 4, {"", "Pos", "Nr", "Make", "Laps"}}, // and back
        {2, 3, {"", "Pos", "Make", "Nr", "Laps"}}, // neighbours
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(grid.MoveColumn(c.from, c.to));
        ASSERT_EQ(grid.Titles(), c.titles);
        for (int column = 0; column < grid.ColumnCount(); ++column) {
            const QString title = grid.Title(column);
            // Columns that were never given a width report 64.
            EXPECT_EQ(grid.ColumnWidth(column), title == "Laps" ? 40 : title == "Make" ? 0 : 64) << title.toStdString();
            const QString nr = title == "Nr" ? "#2" : title == "Laps" ? "L1" : title == "Pos" ? "2" : "";
            // "Laps" is read in row 1 and the others in row 2, so a move that carried only one
            // row's cells would show. "Make" has no text there, only its picture.
            EXPECT_EQ(grid.Cell(column, title == "Laps" ? 1 : 2), nr) << title.toStdString();
            EXPECT_EQ(grid.Picture(column, 2), title == "Make" ? "make.jpg" : "") << title.toStdString();
        }
    }
    EXPECT_GT(grid.LayoutVersion(), layout);
    // Five columns have the indices 0 to 4, so 5 and -1 are refused and the order stays as it was.
    EXPECT_FALSE(grid.MoveColumn(0, 5));
    EXPECT_FALSE(grid.MoveColumn(-1, 2));
    EXPECT_EQ(grid.Titles(), (QStringList{"", "Pos", "Make", "Nr", "Laps"}));
}

TEST(ResultsGrid, AFillFindsItsColumnByTheExactTitleRightOfColumnZeroAndNotHidden)
{
    ResultsGrid grid;
    grid.SetTitles({"Nr", "POS", "Pos", "Gap", "Nr"});
    grid.SetColumnWidth(3, 0);
    // The search that ignores case stops at "POS" in column 1, while the exact one goes on to
    // "Pos" in column 2.
    EXPECT_EQ(grid.FindTitle("pos"), 1);
    EXPECT_EQ(grid.FindExactTitle("Pos"), 2);
    EXPECT_EQ(grid.FillColumn("Pos"), 2);
    EXPECT_EQ(grid.FillColumn("pos"), -1); // no exact title
    EXPECT_EQ(grid.FillColumn("Gap"), -1); // hidden
    // The search does not go on to the second "Nr" in column 4: a first match in column 0 means
    // there is no column to fill.
    EXPECT_EQ(grid.FillColumn("Nr"), -1);  // column 0 is the first "Nr"
    // A negative width is stored as 0, and a column that does not exist also reports 0.
    grid.SetColumnWidth(3, -5);
    EXPECT_EQ(grid.ColumnWidth(3), 0);
    EXPECT_EQ(grid.ColumnWidth(9), 0);
    // New columns start at the default width; the kept ones keep theirs.
    grid.SetColumnWidth(1, 25);
    grid.SetTitles({"Nr", "POS", "Pos", "Gap", "Nr", "Laps"});
    EXPECT_EQ(grid.ColumnWidth(1), 25);
    EXPECT_EQ(grid.ColumnWidth(5), ResultsGrid::DefaultColumnWidth);
}
