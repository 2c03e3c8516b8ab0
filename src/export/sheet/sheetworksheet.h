#pragma once

// A worksheet of an in-memory workbook: the calls the exports write through. Rows and columns are
// 1-based; a cell outside the sheet throws SheetError naming it. Every change marks the workbook as
// changed, so its next save writes it.

#include "export/sheet/sheetdata.h"
#include "export/sheet/sheeterror.h"

#include <QExplicitlySharedDataPointer>
#include <QSharedDataPointer>
#include <QString>

#include <cstdint>

class SheetWorkbook;

class SheetWorksheet
{
public:
    SheetWorksheet(SheetWorkbook& book, const QString& name);

    const QString& Name() const { return name_; }

    void SetNumber(int row, int column, double value);
    // The text is kept as text, whatever it looks like ("=1+1", "1:23.456", "007"); a leading
    // apostrophe only marks it as text and is dropped ("'007" gives "007").
    void SetText(int row, int column, const QString& text);
    // A formula ("=..." or without the "=") with its computed result, which the file carries so that
    // a reader shows it without calculating.
    void SetFormula(int row, int column, const QString& formula, double result);
    void SetFormula(int row, int column, const QString& formula, const QString& result);

    // The value as text ("" for an empty cell); a formula gives its result.
    QString Text(int row, int column) const;
    // "=..." for a formula cell, else "".
    QString Formula(int row, int column) const;
    SheetStyle Style(int row, int column) const;

    // Empties values and formats of the rectangle.
    void Clear(const SheetRange& range);
    // In character widths of the standard font.
    void SetColumnWidth(int column, double width);
    // 0 when not set.
    double ColumnWidth(int column) const;

    // Colours are program colours (system colours allowed).
    void SetFill(const SheetRange& range, uint32_t colour) { Format(range, FillChange(colour)); }
    void SetFontColour(const SheetRange& range, uint32_t colour) { Format(range, FontChange(colour)); }
    void SetBold(const SheetRange& range, bool bold) { Format(range, SheetStyleChange{{}, {}, bold}); }
    void Format(const SheetRange& range, const SheetStyleChange& change);
    // The same on whole rows: the rows' cells and the cells written into them later.
    void FormatRows(int firstRow, int lastRow, const SheetStyleChange& change);

    static SheetStyleChange FillChange(uint32_t colour);
    static SheetStyleChange FontChange(uint32_t colour);
    // Title cells: the title colour as fill, a text colour that stands out on it, bold.
    static SheetStyleChange HeaderStyle(uint32_t titleColour);

    const SheetData& Data() const { return *data_; }
    QSharedDataPointer<SheetData> SharedData() const { return data_; }

private:
    friend class SheetWorkbook;
    SheetData& Changing();

    SheetWorkbook* book_;
    QString name_;
    QSharedDataPointer<SheetData> data_;
};
