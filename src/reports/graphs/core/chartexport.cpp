/*
 * Lines the series up by x in one table and writes that table as text. BuildChartExport makes the
 * rows; the clipboard and CSV writers then walk them in order. Column s of each row belongs to
 * series s of the plan, and so does title s. Both writers round values to six significant digits
 * through FixedSignificant.
 */
#include "reports/graphs/core/chartexport.h"

#include "shared/timetext.h"

#include <algorithm>
#include <cmath>

namespace {

QString QuotedTitle(const QString& title)
{
    QString text = title;
    // Doubling the inner quotes keeps a title in one CSV cell: A "B" becomes "A ""B""".
    text.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + text + QLatin1Char('"');
}

} // namespace

ChartExportTable BuildChartExport(const ChartPlan& plan, int timeDigits)
{
    ChartExportTable table;
    std::vector<double> xs;
    for (const ChartSeries& series : plan.Series) {
        table.Titles << series.Title;
        for (const ChartPoint& point : series.Points)
            xs.push_back(point.X);
    }
    // Sorting has to come first: unique drops only adjacent equals, and the binary search below
    // relies on the order too. Values must be exactly equal to share a row.
    std::sort(xs.begin(), xs.end());
    xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
    table.Rows.resize(xs.size());
    for (size_t r = 0; r < xs.size(); ++r) {
        ChartExportTable::Row& row = table.Rows[r];
        row.X = xs[r];
        row.Key = plan.Bottom.Time ? FormatSeconds(xs[r] * 86400.0, false, std::max(0, timeDigits))
                                   : QString::number(xs[r], 'g', 12);
        row.Values.resize(plan.Series.size());
    }
    for (size_t s = 0; s < plan.Series.size(); ++s)
        for (const ChartPoint& point : plan.Series[s].Points) {
            // Each x was collected above, so the search lands on its own row. Series at 1, 2 and
            // at 2, 3 give rows 1, 2, 3, the first blank at 3.
            const auto at = std::lower_bound(xs.begin(), xs.end(), point.X);
            std::optional<double>& cell = table.Rows[size_t(at - xs.begin())].Values[s];
            if (!cell) // the first point at an x
                cell = point.Y;
        }
    return table;
}

QString FixedSignificant(double value, int significant, int decimals, const NumberFormat& format)
{
    // Zero has no logarithm and non-finite values no magnitude, so they skip the rounding. For
    // 1234.5678 at six digits the magnitude is 4 and the scale 100, giving 1234.57, or "1234.570"
    // with three decimals.
    if (value != 0 && std::isfinite(value)) {
        const double magnitude = std::floor(std::log10(std::abs(value))) + 1;
        const double scale = std::pow(10.0, significant - magnitude);
        value = std::nearbyint(value * scale) / scale;
    }
    QString text = QString::number(value, 'f', std::max(0, decimals));
    if (format.decimalSeparator != QLatin1Char('.'))
        text.replace(QLatin1Char('.'), format.decimalSeparator);
    return text;
}

QString ChartClipboardText(const ChartExportTable& table, int timeDigits, const NumberFormat& format)
{
    QString text = QStringLiteral("#\t");
    for (const QString& title : table.Titles)
        text += QLatin1Char('"') + title + QStringLiteral("\"\t");
    text += QStringLiteral("\r\n");
    for (const ChartExportTable::Row& row : table.Rows) {
        text += row.Key + QLatin1Char('\t');
        // A missing value still writes a blank and its TAB, so later columns stay under their
        // titles.
        for (const std::optional<double>& value : row.Values)
            text += (value ? FixedSignificant(*value, 6, timeDigits, format) : QStringLiteral(" ")) + QLatin1Char('\t');
        text += QStringLiteral("\r\n");
    }
    return text;
}

QString ChartCsvText(const ChartExportTable& table, int timeDigits)
{
    QString text = QStringLiteral("#,");
    for (const QString& title : table.Titles)
        text += QuotedTitle(title) + QLatin1Char(',');
    text += QStringLiteral("\r\n");
    for (const ChartExportTable::Row& row : table.Rows) {
        text += row.Key + QLatin1Char(',');
        // The point format keeps a decimal comma from splitting a value into two cells.
        for (const std::optional<double>& value : row.Values)
            text += value ? FixedSignificant(*value, 6, timeDigits, NumberFormat::Point()) + QLatin1Char(',')
                          : QStringLiteral(" ,");
        text += QStringLiteral("\r\n");
    }
    return text;
}
