#pragma once

// The chart's data as a table for "Copy Data to Clipboard" and "Save CSV": one row per x value of
// any series (the sorted union of the series' x values), its key the lap number or the time text
// of a time axis, each cell the series' value at that x, blank where the series has no point there.

#include "reports/graphs/core/chartplan.h"
#include "shared/numberformat.h"

#include <optional>
#include <vector>

struct ChartExportTable
{
    QStringList Titles; // one per series, in chart order
    struct Row
    {
        double X = 0;
        QString Key;
        std::vector<std::optional<double>> Values;
    };
    std::vector<Row> Rows;
};

// `timeDigits` decimals of the time keys on a time axis.
ChartExportTable BuildChartExport(const ChartPlan& plan, int timeDigits);

// A value in fixed notation after rounding to `significant` digits, with `decimals` decimals.
QString FixedSignificant(double value, int significant, int decimals, const NumberFormat& format);

// The clipboard text: "#", TAB, each title in double quotes and a TAB; then each row's key, TAB,
// each value (or a blank) and a TAB; every line ends with CR LF, so that it pastes as rows. Values with `timeDigits`
// decimals in the given number format.
QString ChartClipboardText(const ChartExportTable& table, int timeDigits, const NumberFormat& format);

// The CSV text: "#," and each title in double quotes (inner quotes doubled) and a comma; then each
// row's key, a comma, and each value and a comma, or " ," for a blank; lines end with CR LF.
// Decimals are always written with a point.
QString ChartCsvText(const ChartExportTable& table, int timeDigits);
