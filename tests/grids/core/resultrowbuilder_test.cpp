/*
 * Builds single result rows from a small race model and checks which cells the columns' renderers
 * fill. A table of stub renderers stands in for the real ones, so a cell's text shows whether its
 * renderer ran and which position, n or section index it received. A test fills the model, sets
 * the grid's titles and hands both to BuildRow, which chooses the row, runs the renderers for the
 * titles and returns the row number. RenderResultCell uses the same kind of table but needs no
 * grid.
 */
#include "grids/core/resultrowbuilder.h"

#include "grids/core/resultsgrid.h"
#include "model/racemodel.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// A model with cars "7" (position 1) and "12" (position 2), viewed live.
void AddCars(RaceModel& model)
{
    for (const char* number : {"7", "12"}) {
        TCompetitorInfo c;
        c.Number = c.ActiveNumber = QString::fromLatin1(number);
        // The size is read before the append, so the positions are 1 and 2, one more than the list
        // index.
        c.Position = int(model.CompetitorList.size()) + 1;
        c.Laps = 5;
        model.CompetitorList.append(c);
    }
    // Runs once the list is complete; tests that change a car afterwards call it again before they
    // build a row.
    PointViews(model);
}

void WritePosition(const ResultCell& cell)
{
    cell.Write(QString::number(cell.C.Position));
}

void WriteNumberAndN(const ResultCell& cell)
{
    cell.Write(QStringLiteral("n=%1").arg(cell.N));
}

void Throw(const ResultCell&)
{
    throw std::runtime_error("renderer failed");
}

// Columns left out of the table must end as empty cells. Two entries throw, one for a numbered
// family and one for a plain column, because BuildRow handles the two failures differently.
ResultRendererTable StubTable()
{
    ResultRendererTable table;
    table.Set(ResultColumn::P, WritePosition);
    table.Set(ResultColumn::LapN, WriteNumberAndN);
    table.Set(ResultColumn::TopPercent, WriteNumberAndN);
    table.Set(ResultColumn::NthFastTime, Throw);
    table.Set(ResultColumn::Gap, Throw);
    return table;
}

} // namespace

TEST(ResultRowBuilder, WritesEachColumnThroughItsRenderer)
{
    RaceModel model;
    AddCars(model);
    const ResultRendererTable table = StubTable();
    ResultsGrid grid;
    grid.SetTitles({"P", "Nr", "LAP_3", "TOP_50%", "Nonsense", "Laps"});
    ResultRowBuilder builder(table);
    EXPECT_EQ(builder.BuildRow(grid, model, 1, 0, false, {}), 2); // its own row: its position
    // No row count was set: writing row 2 made the grid grow to the title row plus two data rows.
    EXPECT_EQ(grid.RowCount(), 3);
    EXPECT_EQ(grid.Cell(0, 2), "2");
    EXPECT_EQ(grid.Cell(1, 2), "");    // "Nr" has no renderer in this table
    EXPECT_EQ(grid.Cell(2, 2), "n=3"); // a numbered family gets its n
    EXPECT_EQ(grid.Cell(3, 2), "n=2"); // 50 % of 5 laps, halves to even
    EXPECT_EQ(grid.Cell(4, 2), "");    // unknown title
    EXPECT_EQ(grid.Cell(5, 2), "");    // no renderer registered yet
    EXPECT_EQ(grid.Cell(0, 0), "P");   // titles stay
}

TEST(ResultRowBuilder, WithoutNumberColumnTheNumberLandsInColumnTwoAndIsOverwritten)
{
    RaceModel model;
    AddCars(model);
    ResultRendererTable table = StubTable();
    // "CK" renders first and copies what column 2 holds at that moment.
    table.Set(ResultColumn::CK, [](const ResultCell& cell) { cell.Write(cell.Grid->Cell(2, cell.Row)); });
    ResultsGrid grid;
    // CK stands in column 0 and P in column 2, so CK reads column 2 before P has written there.
    grid.SetTitles({"CK", "Name", "P"});
    ResultRowBuilder builder(table);
    builder.BuildRow(grid, model, 1, 1, false, {});
    EXPECT_EQ(grid.Cell(0, 1), "12"); // the number was in column 2 ...
    EXPECT_EQ(grid.Cell(2, 1), "2");  // ... until its own renderer wrote the position
}

TEST(ResultRowBuilder, CompetitorWhoseRowIsZeroWritesNothing)
{
    RaceModel model;
    AddCars(model);
    // Position 0 together with the row argument 0 leads to row 0, which holds the titles, so
    // nothing may be written.
    model.CompetitorList[0].Position = 0;
    PointViews(model);
    const ResultRendererTable table = StubTable();
    ResultsGrid grid;
    grid.SetTitles({"P", "Nr"});
    ResultRowBuilder builder(table);
    EXPECT_EQ(builder.BuildRow(grid, model, 0, 0, false, {}), 0);
    EXPECT_EQ(grid.RowCount(), 1);
    EXPECT_EQ(grid.Titles(), QStringList({"P", "Nr"}));
}

TEST(ResultRowBuilder, QRankModeTakesTheRowFromTheQRank)
{
    RaceModel model;
    AddCars(model);
    // Slot 0 is a placeholder, so the order has length 3 for two cars. Car "12" with rank 1 goes
    // to row 1, car "7" without a rank to row 3.
    model.OverallRankOrder = {TScoreboard{}, TScoreboard{1, 0}, TScoreboard{0, 0}};
    model.CompetitorList[0].QRank = 0; // no Q rank: the length of the order
    model.CompetitorList[1].QRank = 1;
    PointViews(model);
    const ResultRendererTable table = StubTable();
    ResultsGrid grid;
    grid.SetTitles({"P", "Nr"});
    ResultRowBuilder builder(table);
    EXPECT_EQ(builder.BuildRow(grid, model, 1, 0, true, {}), 1);
    EXPECT_EQ(builder.BuildRow(grid, model, 0, 0, true, {}), 3);
}

TEST(ResultRowBuilder, FailingRendererStopsTheRowWithACaption)
{
    RaceModel model;
    AddCars(model);
    const ResultRendererTable table = StubTable();
    ResultsGrid grid;
    grid.SetTitles({"Nr", "3rdFTime", "Gap", "P"});
    // Row 1 has to exist before the build so that column 3 can hold a text; P would replace it
    // with "1" if it were reached.
    grid.SetRowCount(2);
    grid.SetCell(3, 1, "old");
    ResultRowBuilder builder(table);
    QString caption;
    builder.setCaption = [&](const QString& text) { caption = text; };
    builder.BuildRow(grid, model, 0, 1, false, {});
    EXPECT_EQ(grid.Cell(1, 1), "");    // a failing family: empty cell, no message
    EXPECT_EQ(grid.Cell(3, 1), "old"); // the row stopped at "Gap"
    // "2:1" is column, then row: "Gap" is column 2 and the row argument was 1.
    EXPECT_EQ(caption, "Error UpdateResultLine for each column - 2:1 - Gap column");
}

TEST(ResultRowBuilder, SectionColumnsFollowTheTracksSections)
{
    RaceModel model;
    AddCars(model);
    ResultRendererTable table;
    table.Set(ResultColumn::SectionTime, [](const ResultCell& cell) { cell.Write(QString::number(cell.Section)); });
    ResultsGrid grid;
    grid.SetTitles({"S2"});
    ResultRowBuilder builder(table);
    builder.BuildRow(grid, model, 0, 1, false, {});
    // The track has no sections yet, so the title "S2" matches none and the cell stays empty.
    EXPECT_EQ(grid.Cell(0, 1), "");
    TSectionData s1, s2;
    s1.Name = "S1";
    s2.Name = "S2";
    // The same builder, grid and titles now find the section: S2 is second in the list, so the
    // renderer receives index 1.
    model.TrackModel.Sections = {s1, s2};
    builder.BuildRow(grid, model, 0, 1, false, {});
    EXPECT_EQ(grid.Cell(0, 1), "1");
}

TEST(ResultRowBuilder, RendersOneCellForOneCar)
{
    RaceModel model;
    AddCars(model);
    const ResultRendererTable table = StubTable();
    EXPECT_EQ(RenderResultCell(model, 1, "P", {}, table), "2");
    EXPECT_EQ(RenderResultCell(model, 1, "Unknown", {}, table), "");
    // Index 5 lies outside the two cars and gives an empty text, just as an unknown title does.
    EXPECT_EQ(RenderResultCell(model, 5, "P", {}, table), "");
}
