#pragma once

// What every export of the spreadsheet export window shares: which worksheet a sheet box names,
// where a cell box points, the column and row a value goes to, how values are written, and the
// texts the window shows about it.

#include "export/sheet/sheeterror.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>

class RaceModel;
class SheetWorkbook;
class SheetWorksheet;

// Shown (in the caption, behind a field name, or in a message box) when a write batch fails.
inline constexpr char kExportInteractiveModeMessage[] = "Please make sure Excel is not in Interactive Mode.";
// The text of a sheet box before a sheet is chosen.
inline constexpr char kExportNoSheet[] = "Select";

// A cell of the live exports' cell boxes: the letters A to Z in either case give the column (other
// characters are skipped), the whole number after the leading letters the row. "aa10" is column 27,
// row 10; "A" has row 0; "12" column 0, row 12.
struct LiveTargetCell
{
    int Column = 0;
    int Row = 0;
};
LiveTargetCell ParseLiveTargetCell(const QString& text);
// The text names a cell of a live export: column letters of a sheet column, then a row number or
// nothing (a box without a row puts its title in row 0, which no write reaches, and lap n in row n).
bool IsLiveCellAddress(const QString& text);
// The caption of a field left out because its cell box holds no cell address.
QString ExportNotACellText(const QString& field, const QString& cellText);

// A cell of the report exports' cell boxes: only the leading capitals A to Z are the base column;
// the rest is the title row. "a1" has no base column; "B3" is column 2, title row 3.
struct ReportTargetCell
{
    QString BaseLetters; // the leading capitals
    QString RowText;     // everything after them
    int BaseColumn = 0;  // 0: no base column
    int Row = 0;         // 0: the row text is not a whole number above 0
    // Both parts usable: writing to a cell without them fails as the first write of the batch.
    bool Usable() const { return BaseColumn > 0 && Row > 0; }
};
ReportTargetCell ParseReportTargetCell(const QString& text);

// The letters of the column `k` places right of `column` ("" when that is no column).
QString ExportColumnStep(int column, int k);
// The row of lap `lap` below the target row (the target row itself is the title row); 0 when it
// would pass the sheet's last row.
int ExportLapRow(int targetRow, int64_t lap);

// The 0-based place of a sheet box's text in its list, -1 when it is not there ("Select").
int ExportSheetIndex(const QStringList& sheetNames, const QString& text);
// The worksheet a sheet box names: its place in the list (the workbook's sheet order when the list
// was filled) as the workbook's sheet number; null without a workbook or a sheet of that place.
SheetWorksheet* ExportChosenSheet(SheetWorkbook* book, const QStringList& sheetNames, const QString& text);

// The worksheet at the 0-based place `index` of the list a sheet box named `text` from: null for a
// place below 0 or without a workbook; throws SheetError when the workbook no longer has it.
SheetWorksheet* ExportListedSheet(SheetWorkbook* book, int index, const QString& text);

// A car number written so that it stays text with its leading zeros ("007").
void ExportWriteCarNumber(SheetWorksheet& sheet, int row, int column, const QString& number);
// Title cells: the title colour as fill, a text colour that stands out on it, bold; on the range,
// or with `wholeRows` on the range's rows entire.
void ExportHeaderStyle(SheetWorksheet& sheet, const SheetRange& range, uint32_t titleColour, bool wholeRows = false);

// The cell boxes that "Populate CELLS" fills from the Lap cell: Driver (one column right) to Pit
// Out Time (sixteen right), each on the Lap cell's row, in the order of the field rows.
QStringList ExportPopulatedCells(const QString& lapCell);

// The caption of the live export's "Enabled" box, naming the team car and its completed laps.
QString ExportTeamCarCaption(const RaceModel& model);

// The message of a failed spreadsheet write (`reason` is the layer's own): the window shows the
// interactive-mode message; the reason goes to the debug output.
QString ExportFailureMessage(const QString& reason);

// Hands a changed workbook to `save` (unset: the workbook's own Save, on the save thread). A save
// runs on the save thread, so one that failed is told at the next batch through `caption`
// ("Could not save <file>: <reason>"). Nothing without a workbook.
void ExportSaveWorkbook(SheetWorkbook* book, const std::function<void(SheetWorkbook&)>& save,
                        const std::function<void(const QString&)>& caption);
