#pragma once

// The working values of one report export and the frame's writing steps, shared by the report
// exports of the Reports tab. Column k of a report is k places right of the base column; every
// write goes through the sheet layer, which throws SheetError for a cell outside the sheet (so a
// target cell without a base column or a row fails at the first write).

#include "export/reportexport.h"

#include <QList>
#include <QString>

#include <cstdint>

class RaceModel;
class SheetWorksheet;
struct TCompetitorInfo;

struct ReportRun
{
    ReportRun(const RaceModel& model, SheetWorksheet& sheet, const ReportTarget& target, const ReportOptions& options,
              const ReportLook& look);

    const RaceModel& model;
    SheetWorksheet& sheet;
    ReportOptions options;
    ReportLook look;
    int base = 0;     // the base column, 0 when the cell box has none
    int titleRow = 0; // 0 when its row part is not a whole number above 0
    int count = 0;    // N: the competitors when the export started
    double divisor = 1;

    // The sheet column of report column k (past the sheet's last column when there is none).
    int Column(int k) const;
    // Title row + rank (0, which no write takes, past the sheet's last row).
    int RankRow(int64_t rank) const;
    // Title row + N, the last row a block clear covers.
    int BottomRow() const;
    double Seconds(int64_t time) const { return double(time) / 1000.0 / divisor; }

    // With "Clear Cells": report columns first..last over the title row to title row + N.
    void ClearBlock(int first, int last) const;
    // The titles and widths of `columns` from report column `first` on (a column without a title
    // gets only its width).
    void Titles(const QList<ReportColumn>& columns, int first) const;
    // Title colour over report columns first..last of the title row; font colour and bold over the
    // whole title row.
    void HeaderStyle(int first, int last) const;
    // The row colouring rule over report columns first..last of `row`.
    void ColourRow(int row, int first, int last, const TCompetitorInfo& car) const;
    void Fill(int row, int first, int last, uint32_t colour) const;
    // The delta formula in report column k of `row` on the compared column `of`, with the values
    // `own` (this row) and `best` (the rank-1 row), whose difference is the formula's result.
    void Delta(int row, int k, int of, double own, double best) const;
    void CarNumber(int row, int k, const TCompetitorInfo& car) const;
};
