/*
 * Turns the lines of a fuel list into checked rows in mpg and US gallons, and names the columns of
 * an exported list so that the same parser can read them back. ParseFuelEconomyCsv settles the
 * columns and their units once from the title line, then reads each data line against them.
 * Trouble with the titles ends the parse with Error set, while a bad data line is only counted in
 * Skipped. A row is added whole or not at all.
 */
#include "reports/pitfuel/core/fueleconomycsv.h"

#include "model/fueleconomyfile.h"
#include "model/fuelunits.h"
#include "shared/csvreader.h"
#include "shared/numberformat.h"

#include <initializer_list>

namespace {

// The column of the first title of `accepted` found among the titles; -1 none.
int FuelCsvColumn(const QStringList& titles, std::initializer_list<const char*> accepted)
{
    // The order of the accepted titles decides, not the order in the file: with both NR and CAR
    // present, CAR is taken even if NR stands first.
    for (const char* title : accepted) {
        const int column = static_cast<int>(titles.indexOf(QString::fromLatin1(title)));
        if (column >= 0)
            return column;
    }
    return -1;
}

bool IsMetricTitle(const QString& title)
{
    // Expects an upper-cased title, as the parser makes it; "Green(L/100Km)" would not match
    // unchanged.
    return title.endsWith(QLatin1String("(L/100KM)"));
}

} // namespace

FuelImport ParseFuelEconomyCsv(const QStringList& lines)
{
    FuelImport result;
    if (lines.isEmpty()) {
        result.Error = QStringLiteral("The file holds no title line.");
        return result;
    }
    QStringList titles = SplitCsvLine(lines.first().trimmed().toUpper());
    for (QString& title : titles)
        title = title.trimmed();
    const int car = FuelCsvColumn(titles, {"CAR", "NR"});
    if (car < 0) {
        result.Error = QStringLiteral("The title line names no car number column (CAR or NR).");
        return result;
    }
    const int driver = FuelCsvColumn(titles, {"DRIVER"});
    const int green = FuelCsvColumn(titles, {"GREEN(MPG)", "GREEN(L/100KM)", "GREENECONOMY", "GREEN"});
    const int yellow = FuelCsvColumn(titles, {"YELLOW(MPG)", "YELLOW(L/100KM)", "YELLOWECONOMY", "YELLOW"});
    const int capacity = FuelCsvColumn(titles, {"CAPACITY", "FUELCAPACITY"});
    const int cls = FuelCsvColumn(titles, {"CLS", "CLASS", "CLASSNAME"});
    // The unit flag: set by the green title, then by the yellow one; plain titles leave it.
    bool metric = false;
    // Yellow comes last and so wins: GREEN(L/100KM) with YELLOW(MPG) reads the capacity in
    // gallons, while GREEN(L/100KM) with a plain YELLOW leaves it in litres.
    for (const int column : {green, yellow}) {
        if (column < 0)
            continue;
        if (titles.at(column).endsWith(QLatin1String("(MPG)")))
            metric = false;
        else if (IsMetricTitle(titles.at(column)))
            metric = true;
    }
    // The economies do not share the flag above; each is converted by its own title, so a file may
    // mix units.
    const bool greenMetric = green >= 0 && IsMetricTitle(titles.at(green));
    const bool yellowMetric = yellow >= 0 && IsMetricTitle(titles.at(yellow));

    for (qsizetype i = 1; i < lines.size(); ++i) {
        if (lines.at(i).trimmed().isEmpty())
            continue;
        const QStringList fields = SplitCsvLine(lines.at(i));
        const auto field = [&fields](int column) {
            // A short line is no error: a column past its end reads as empty, like a column the
            // titles do not name.
            return column >= 0 && column < fields.size() ? fields.at(column).trimmed() : QString();
        };
        FuelImportRow row;
        row.Number = field(car);
        if (!FuelEconomyFile::IsValidCarNumber(row.Number)) {
            ++result.Skipped;
            continue;
        }
        // An empty field and an unreadable one both give no value; this flag tells them apart,
        // since only the second drops the line.
        bool readable = true;
        const auto number = [&](int column, bool convert, double factor) -> std::optional<double> {
            const QString text = field(column);
            if (text.isEmpty())
                return std::nullopt;
            const std::optional<double> value = ParseDecimalText(text, NumberFormat::Point());
            if (!value) {
                readable = false;
                return std::nullopt;
            }
            if (!convert)
                return value;
            // A factor above 0 marks a plain division, used for the capacity: 75.7 litres become
            // about 20 gallons. Factor 0 marks an economy, which is no multiple of mpg but its
            // reciprocal form.
            return factor > 0 ? *value / factor : ConvertEconomy(*value);
        };
        row.Green = number(green, greenMetric, 0);
        row.Yellow = number(yellow, yellowMetric, 0);
        row.Capacity = number(capacity, metric, LitresPerUsGallon);
        if (!readable) {
            ++result.Skipped;
            continue;
        }
        row.Driver = field(driver);
        row.ClassName = field(cls);
        result.Rows << row;
    }
    return result;
}

QStringList FuelExportTitles(const QStringList& gridTitles)
{
    QStringList titles = gridTitles;
    // Both economy titles of the grid read the same, so they are told apart by order: the first is
    // green, a later one yellow.
    int economy = 0;
    for (QString& title : titles) {
        if (title == QLatin1String("(mpg)"))
            title = economy++ == 0 ? QStringLiteral("GREEN(MPG)") : QStringLiteral("YELLOW(MPG)");
        else if (title == QLatin1String("(L/100Km)"))
            title = economy++ == 0 ? QStringLiteral("Green(L/100KM)") : QStringLiteral("Yellow(L/100KM)");
    }
    return titles;
}
