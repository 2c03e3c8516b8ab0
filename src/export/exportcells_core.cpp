/*
 * Turns the texts of cell and sheet boxes into columns, rows and worksheets, and holds the shared
 * steps for writing, styling and saving. Columns and rows count from 1 and use 0 for "none", while
 * places in a sheet list count from 0 and use -1, so 1 is added on the way to the workbook. Live
 * cells are read leniently and checked by a separate function; report cells carry their own
 * validity. No state is kept between calls: callers pass in the workbook, the list and the
 * callbacks.
 */
#include "export/exportcells.h"

#include "export/sheet/sheetworkbook.h"
#include "export/sheet/sheetworksheet.h"
#include "model/racemodel.h"
#include "shared/numberformat.h"
#include "shared/spreadsheetcells.h"

#include <QDebug>

#include <cstdint>

namespace {

// The sheet's last row (the format's limit).
constexpr int64_t kLastSheetRow = 1048576;

} // namespace

LiveTargetCell ParseLiveTargetCell(const QString& text)
{
    return {ColumnLettersToNumber(text), CellReferenceRow(text)};
}

// " AB12 " is trimmed, splits into "AB" and "12", and passes as column 28. "A1B" fails at the B
// after the digit, and "12" fails for want of letters. "A" passes, as an empty row part has
// nothing to reject.
bool IsLiveCellAddress(const QString& text)
{
    const QString cell = text.trimmed();
    qsizetype letters = 0;
    // isLetter also accepts letters outside A to Z, such as accented ones; the limit of 128 shuts
    // them out. The digits below get the same limit.
    while (letters < cell.size() && cell.at(letters).isLetter() && cell.at(letters).unicode() < 128)
        ++letters;
    const QStringView row = QStringView(cell).sliced(letters);
    for (const QChar c : row)
        if (!c.isDigit() || c.unicode() >= 128)
            return false;
    const int column = ColumnLettersToNumber(cell.left(letters));
    return letters > 0 && column >= 1 && column <= SheetMaxColumns;
}

QString ExportNotACellText(const QString& field, const QString& cellText)
{
    return QLatin1Char('"') + field + QStringLiteral("\" is not written: its cell \"") + cellText +
           QStringLiteral("\" is no cell address");
}

// The text is not trimmed, so a leading space leaves no base letters. "AB12" gives column 28 and
// row 12.
ReportTargetCell ParseReportTargetCell(const QString& text)
{
    ReportTargetCell cell;
    qsizetype letters = 0;
    while (letters < text.size() && text.at(letters) >= QLatin1Char('A') && text.at(letters) <= QLatin1Char('Z'))
        ++letters;
    cell.BaseLetters = text.left(letters);
    cell.RowText = text.mid(letters);
    cell.BaseColumn = ColumnLettersToNumber(cell.BaseLetters);
    const int row = ParseInt32Text(cell.RowText).value_or(0);
    cell.Row = row > 0 ? row : 0;
    return cell;
}

QString ExportColumnStep(int column, int k)
{
    // Added in 64 bits, so a large column cannot overflow before the range check. Column 2 with k
    // = 3 gives "E"; column 1 with k = -1 gives an empty text.
    const int64_t target = int64_t{column} + k;
    return target > 0 && target <= INT32_MAX ? ColumnNumberToLetters(int(target)) : QString();
}

int ExportLapRow(int targetRow, int64_t lap)
{
    // Target row 1048570 with lap 6 gives 1048576, the last row; lap 7 gives 0.
    const int64_t row = int64_t{targetRow} + lap;
    return row >= 1 && row <= kLastSheetRow ? int(row) : 0;
}

int ExportSheetIndex(const QStringList& sheetNames, const QString& text)
{
    // The match is exact, capitals included, and the first of equal names wins.
    return int(sheetNames.indexOf(text));
}

SheetWorksheet* ExportChosenSheet(SheetWorkbook* book, const QStringList& sheetNames, const QString& text)
{
    const int index = ExportSheetIndex(sheetNames, text);
    if (book == nullptr || index < 0)
        return nullptr;
    return book->Sheet(index + 1);
}

SheetWorksheet* ExportListedSheet(SheetWorkbook* book, int index, const QString& text)
{
    if (!book || index < 0)
        return nullptr;
    SheetWorksheet* sheet = book->Sheet(index + 1);
    // The message counts sheets as the workbook does: place 2 of the list is reported as sheet 3.
    if (!sheet)
        throw SheetError(
            QStringLiteral("%1 has no sheet %2 (\"%3\") any more").arg(book->FileName()).arg(index + 1).arg(text));
    return sheet;
}

void ExportWriteCarNumber(SheetWorksheet& sheet, int row, int column, const QString& number)
{
    // The apostrophe in front is the spreadsheet mark for text: car 007 is handed over as '007.
    sheet.SetText(row, column, QLatin1Char('\'') + number);
}

void ExportHeaderStyle(SheetWorksheet& sheet, const SheetRange& range, uint32_t titleColour, bool wholeRows)
{
    const SheetStyleChange style = SheetWorksheet::HeaderStyle(titleColour);
    // For whole rows only the top and bottom of the range count; its columns are ignored.
    if (wholeRows)
        sheet.FormatRows(range.Top, range.Bottom, style);
    else
        sheet.Format(range, style);
}

QStringList ExportPopulatedCells(const QString& lapCell)
{
    const LiveTargetCell lap = ParseLiveTargetCell(lapCell);
    const QString row = QString::number(lap.Row);
    QStringList cells;
    // For the Lap cell "C5" this runs from "D5" (k = 1) to "S5" (k = 16, column 19).
    for (int k = 1; k <= 16; ++k)
        cells << ExportColumnStep(lap.Column, k) + row;
    return cells;
}

QString ExportTeamCarCaption(const RaceModel& model)
{
    const TCompetitorInfo& team = model.ReferenceCompetitor;
    if (team.Number.isEmpty())
        return QStringLiteral("Enabled (TeamCar not selected)");
    const QString caption = QStringLiteral("Enabled for TeamCar #") + team.Number;
    // The lap is named only when its time is there too: 12 laps with 11 lap times give "No Lap
    // data".
    if (team.Laps >= 1 && team.LapTimes.size() >= team.Laps)
        return caption + QStringLiteral(" Lap ") + QString::number(team.Laps);
    return caption + QStringLiteral(" No Lap data");
}

QString ExportFailureMessage(const QString& reason)
{
    qWarning().noquote() << "Spreadsheet export:" << reason;
    return QString::fromLatin1(kExportInteractiveModeMessage);
}

void ExportSaveWorkbook(SheetWorkbook* book, const std::function<void(SheetWorkbook&)>& save,
                        const std::function<void(const QString&)>& caption)
{
    if (!book)
        return;
    // Read before the next save is handed over, so the text tells of an earlier one. It is
    // reported even when the workbook has no changes to save now.
    const QString failed = book->LastSaveError();
    if (book->IsDirty()) {
        if (save)
            save(*book);
        else
            book->Save();
    }
    if (!failed.isEmpty() && caption)
        caption(QStringLiteral("Could not save ") + book->FileName() + QStringLiteral(": ") + failed);
}
