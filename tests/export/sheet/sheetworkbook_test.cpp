#include "export/sheet/sheetapp.h"
#include "shared/colours.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

TEST(SheetWorkbook, ANewWorkbookHasThreeSheetsAndAddsAfterTheLast)
{
    QTemporaryDir dir;
    SheetApp app;
    SheetWorkbook& book = app.Open(dir.filePath("new.xlsx"));
    EXPECT_EQ(app.Active(), &book);
    EXPECT_EQ(book.SheetNames(), QStringList({"Sheet1", "Sheet2", "Sheet3"}));
    EXPECT_TRUE(book.IsDirty());

    SheetWorksheet& laps = book.Add("Laps");
    EXPECT_EQ(book.Count(), 4);
    EXPECT_EQ(book.Sheet(4), &laps);
    EXPECT_EQ(book.Sheet(0), nullptr);
    EXPECT_EQ(book.Sheet(5), nullptr);
    EXPECT_EQ(book.Sheet("LAPS"), &laps);
    EXPECT_EQ(book.Add().Name(), "Sheet5");
    EXPECT_EQ(book.Add("laps").Name(), "laps (2)");

    EXPECT_EQ(book.Rename(laps, "Lap/Times"), "Lap_Times");
    EXPECT_EQ(book.Sheet("Lap/Times"), &laps); // the lookup makes the name valid the same way
    EXPECT_EQ(book.Rename(*book.Sheet(1), "lap_times"), "lap_times (2)");
    EXPECT_EQ(&app.Open(dir.filePath("new.xlsx")), &book);
    EXPECT_EQ(app.Find("NEW.xlsx"), &book);
}

TEST(SheetWorkbook, AWorkbookOfTheSameNameFromAnotherFolderIsRefused)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkdir("other"));
    SheetApp app;
    app.Open(dir.filePath("book.xlsx"));
    EXPECT_THROW(app.Open(dir.filePath("other/book.xlsx")), SheetError);
}

TEST(SheetWorksheet, CellsKeepTheirTypeAndReadBackAsText)
{
    QTemporaryDir dir;
    SheetApp app;
    SheetWorksheet& sheet = *app.Open(dir.filePath("cells.xlsx")).Sheet(1);
    sheet.SetNumber(1, 1, 83.456);
    sheet.SetNumber(1, 2, 12);
    sheet.SetText(1, 3, "=HYPERLINK(\"x\")");
    sheet.SetText(1, 4, "'007");
    sheet.SetText(1, 5, "1:23.456");
    sheet.SetFormula(2, 1, "=A1*2", 166.912);
    sheet.SetFormula(2, 2, "B1&\"x\"", QString("12x"));
    sheet.SetText(2, 3, QString::fromUtf8("P\xC3\xA9rez"));

    EXPECT_EQ(sheet.Text(1, 1), "83.456");
    EXPECT_EQ(sheet.Text(1, 2), "12");
    EXPECT_EQ(sheet.Text(1, 3), "=HYPERLINK(\"x\")");
    EXPECT_EQ(sheet.Formula(1, 3), "");
    EXPECT_EQ(sheet.Text(1, 4), "007");
    EXPECT_EQ(sheet.Text(1, 5), "1:23.456");
    EXPECT_EQ(sheet.Text(2, 1), "166.912");
    EXPECT_EQ(sheet.Formula(2, 1), "=A1*2");
    EXPECT_EQ(sheet.Text(2, 2), "12x");
    EXPECT_EQ(sheet.Formula(2, 2), "=B1&\"x\"");
    EXPECT_EQ(sheet.Text(2, 3), QString::fromUtf8("P\xC3\xA9rez"));
    EXPECT_EQ(sheet.Text(9, 9), "");
    EXPECT_EQ(sheet.Data().Find(1, 3)->Kind(), SheetCellKind::Text);

    sheet.SetNumber(1, 3, 5); // a cell takes its latest value
    EXPECT_EQ(sheet.Text(1, 3), "5");
    EXPECT_THROW(sheet.SetNumber(0, 1, 1), SheetError);
    EXPECT_THROW(sheet.SetText(1, 16385, "x"), SheetError);
    EXPECT_THROW(sheet.SetFormula(3, 1, "=\"a\x01\"", 0.0), SheetError);
    EXPECT_THROW(sheet.SetText(3, 1, QString(32768, QLatin1Char('x'))), SheetError);
    EXPECT_NO_THROW(sheet.SetText(3, 1, "'" + QString(32767, QLatin1Char('x'))));
}

TEST(SheetWorksheet, ClearingEmptiesValuesAndFormatsOfTheRectangleOnly)
{
    QTemporaryDir dir;
    SheetApp app;
    SheetWorksheet& sheet = *app.Open(dir.filePath("clear.xlsx")).Sheet(1);
    for (int r = 1; r <= 4; ++r)
        for (int c = 1; c <= 4; ++c)
            sheet.SetNumber(r, c, r * 10 + c);
    sheet.SetFill(SheetRange{1, 1, 4, 4}, RgbColour(255, 0, 0));
    sheet.Clear(SheetRange{2, 2, 3, 3});
    EXPECT_EQ(sheet.Text(2, 2), "");
    EXPECT_EQ(sheet.Style(3, 3), SheetStyle());
    EXPECT_EQ(sheet.Text(2, 1), "21");
    EXPECT_EQ(sheet.Text(4, 4), "44");
    EXPECT_EQ(sheet.Style(4, 4).Fill, RgbColour(255, 0, 0));
}

TEST(SheetWorksheet, FormatsApplyToRectanglesAndToWholeRows)
{
    QTemporaryDir dir;
    SheetApp app;
    SheetWorksheet& sheet = *app.Open(dir.filePath("styles.xlsx")).Sheet(1);
    sheet.SetText(1, 1, "Lap");
    sheet.SetFill(SheetRange{1, 1, 1, 2}, 255);
    sheet.SetFontColour(SheetRange{1, 2, 1, 2}, 65280);
    sheet.SetBold(SheetRange{1, 1, 1, 1}, true);
    EXPECT_EQ(sheet.Style(1, 1), (SheetStyle{255, SheetNoColour, true}));
    EXPECT_EQ(sheet.Style(1, 2), (SheetStyle{255, 65280, false}));

    sheet.SetNumber(3, 2, 1);
    sheet.FormatRows(3, 3, SheetWorksheet::HeaderStyle(RgbColour(0, 0, 128)));
    sheet.SetNumber(3, 5, 2); // written after: takes the row's style
    const SheetStyle header{RgbColour(0, 0, 128), ContrastColour(RgbColour(0, 0, 128), ColourBlack), true};
    EXPECT_EQ(sheet.Style(3, 2), header);
    EXPECT_EQ(sheet.Style(3, 5), header);
    EXPECT_EQ(sheet.Style(3, 9), header);
    EXPECT_EQ(header.Font, ColourWhite);

    // System colours are stored as the plain colour they stand for.
    sheet.SetFill(SheetRange{5, 1, 5, 1}, SystemColourWindow);
    EXPECT_EQ(sheet.Style(5, 1).Fill, ResolveColour(SystemColourWindow));

    sheet.SetColumnWidth(3, 12);
    EXPECT_EQ(sheet.ColumnWidth(3), 12);
    EXPECT_EQ(sheet.ColumnWidth(4), 0);
    EXPECT_THROW(sheet.SetColumnWidth(3, 300), SheetError);
}

TEST(SheetApp, CalculationModeAndVisibilityAreRecorded)
{
    SheetApp app;
    EXPECT_FALSE(app.ManualCalculation());
    app.SetManualCalculation(true);
    app.SetVisible(true);
    EXPECT_TRUE(app.ManualCalculation());
    EXPECT_TRUE(app.Visible());
}

} // namespace
