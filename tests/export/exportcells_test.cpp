/*
 * Checks how cell texts, car numbers, header styles, sheet choices and captions are worked out for
 * the spreadsheet exports. The text cases compare the results of single calls; the sheet cases
 * open a new workbook in a temporary folder and read cells and styles back. Rows and columns count
 * from 1, and an empty text, a 0 or a null pointer stands for a place that does not exist.
 */
#include "export/exportcells.h"
#include "export/sheet/sheetapp.h"
#include "model/racemodel.h"
#include "shared/colours.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

struct TargetCase
{
    const char* text;
    int liveColumn;
    int liveRow;
    const char* reportLetters;
    const char* reportRowText;
    bool reportUsable;
};

TEST(ExportCells, TargetCellsReadByTheLiveAndTheReportRules)
{
    // The live rule counts letters of either case in base 26: "aa10" is 1 * 26 + 1 = 27, "B3x" is
    // 2 * 26 + 24 = 76. The report rule takes only capitals from the front and keeps the rest as
    // row text, so it needs both a letter and a plain number after it to be usable.
    const TargetCase cases[] = {
        {"A1", 1, 1, "A", "1", true},       {"aa10", 27, 10, "", "aa10", false}, // small letters are no report column
        {"A", 1, 0, "A", "", false},        {"12", 0, 12, "", "12", false},
        {"a1", 1, 1, "", "a1", false},      {"B3", 2, 3, "B", "3", true},
        {"AB12", 28, 12, "AB", "12", true}, {"B3x", 76, 0, "B", "3x", false}, // every letter is a column letter
        {"", 0, 0, "", "", false},
    };
    for (const TargetCase& c : cases) {
        const LiveTargetCell live = ParseLiveTargetCell(QString::fromLatin1(c.text));
        EXPECT_EQ(live.Column, c.liveColumn) << c.text;
        EXPECT_EQ(live.Row, c.liveRow) << c.text;
        const ReportTargetCell report = ParseReportTargetCell(QString::fromLatin1(c.text));
        EXPECT_EQ(report.BaseLetters, QString::fromLatin1(c.reportLetters)) << c.text;
        EXPECT_EQ(report.RowText, QString::fromLatin1(c.reportRowText)) << c.text;
        EXPECT_EQ(report.Usable(), c.reportUsable) << c.text;
    }
    const ReportTargetCell b3 = ParseReportTargetCell(QStringLiteral("B3"));
    EXPECT_EQ(b3.BaseColumn, 2);
    EXPECT_EQ(b3.Row, 3);
}

TEST(ExportCells, ColumnStepsAndLapRowsStayOnTheSheet)
{
    EXPECT_EQ(ExportColumnStep(1, 0), "A");
    EXPECT_EQ(ExportColumnStep(1, 25), "Z");
    EXPECT_EQ(ExportColumnStep(26, 1), "AA");
    // 2 + 51 = 53 = 2 * 26 + 1, which is BA.
    EXPECT_EQ(ExportColumnStep(2, 51), "BA");
    EXPECT_EQ(ExportColumnStep(0, 0), "");
    // The sum does not fit in 32 bits, so the answer is empty and not a wrapped column.
    EXPECT_EQ(ExportColumnStep(INT32_MAX, 1), "");
    EXPECT_EQ(ExportLapRow(1, 1), 2); // "A1": lap 1 under the title row
    EXPECT_EQ(ExportLapRow(5, 12), 17);
    // The lap is added to the base row: 1 + 1048575 is the last row of an xlsx sheet, and one lap
    // more gives 0.
    EXPECT_EQ(ExportLapRow(1, 1048575), 1048576);
    EXPECT_EQ(ExportLapRow(1, 1048576), 0);
    EXPECT_EQ(ExportLapRow(0, -1), 0);
}

TEST(ExportCells, PopulateCellsFillsTheFieldRowsRightOfTheLapCell)
{
    EXPECT_EQ(
        ExportPopulatedCells(QStringLiteral("C5")),
        QStringList({"D5", "E5", "F5", "G5", "H5", "I5", "J5", "K5", "L5", "M5", "N5", "O5", "P5", "Q5", "R5", "S5"}));
    // A small letter is accepted and comes back as a capital; the steps carry from Z to AA.
    EXPECT_EQ(ExportPopulatedCells(QStringLiteral("y2")).mid(0, 3), QStringList({"Z2", "AA2", "AB2"}));
}

TEST(ExportCells, ASheetBoxNamesTheSheetOfItsPlaceInTheList)
{
    QTemporaryDir dir;
    SheetApp app;
    SheetWorkbook& book = app.Open(dir.filePath("live.xlsx"));
    const QStringList names = book.SheetNames();
    EXPECT_EQ(ExportChosenSheet(&book, names, QStringLiteral("Sheet2")), book.Sheet(2));
    EXPECT_EQ(ExportChosenSheet(&book, names, QString::fromLatin1(kExportNoSheet)), nullptr);
    EXPECT_EQ(ExportChosenSheet(&book, names, QStringLiteral("sheet2")), nullptr); // the list's own text
    EXPECT_EQ(ExportChosenSheet(nullptr, names, QStringLiteral("Sheet2")), nullptr);
    // "Gone" is in the list one place past the last sheet, so the book has nothing to return for
    // it.
    EXPECT_EQ(ExportChosenSheet(&book, names + QStringList{"Gone"}, QStringLiteral("Gone")), nullptr);
}

TEST(ExportCells, CarNumbersStayTextAndTitlesTakeTheHeaderStyle)
{
    QTemporaryDir dir;
    SheetApp app;
    SheetWorksheet& sheet = *app.Open(dir.filePath("live.xlsx")).Sheet(1);
    ExportWriteCarNumber(sheet, 2, 1, QStringLiteral("007"));
    // Stored as a number, the cell would read "7".
    EXPECT_EQ(sheet.Text(2, 1), "007");

    const uint32_t navy = 0x800000; // dark: white text on it
    ExportHeaderStyle(sheet, {1, 1, 1, 3}, navy);
    const SheetStyle title = sheet.Style(1, 2);
    EXPECT_TRUE(title.Bold);
    EXPECT_EQ(title.Fill, sheet.Style(1, 3).Fill);
    EXPECT_NE(title.Fill, sheet.Style(1, 4).Fill);
    // With the last argument true the style reaches past the one-cell range, here to column 200.
    ExportHeaderStyle(sheet, {3, 1, 3, 1}, navy, true);
    EXPECT_TRUE(sheet.Style(3, 200).Bold) << "the whole row";
}

TEST(ExportCells, TheEnabledCaptionNamesTheTeamCarAndItsLaps)
{
    RaceModel model;
    EXPECT_EQ(ExportTeamCarCaption(model), "Enabled (TeamCar not selected)");
    model.ReferenceCompetitor.Number = QStringLiteral("12");
    model.ReferenceCompetitor.Laps = 12;
    // Lap n is at index n, so lap 12 needs 13 entries.
    model.ReferenceCompetitor.LapTimes.resize(13);
    EXPECT_EQ(ExportTeamCarCaption(model), "Enabled for TeamCar #12 Lap 12");
    model.ReferenceCompetitor.LapTimes.resize(5);
    EXPECT_EQ(ExportTeamCarCaption(model), "Enabled for TeamCar #12 No Lap data");
    model.ReferenceCompetitor.Laps = 0;
    EXPECT_EQ(ExportTeamCarCaption(model), "Enabled for TeamCar #12 No Lap data");
}

TEST(ExportCells, AFailedWriteShowsTheInteractiveModeMessage)
{
    EXPECT_EQ(ExportFailureMessage(QStringLiteral("row 0, column 3")),
              "Please make sure Excel is not in Interactive Mode.");
}

} // namespace
