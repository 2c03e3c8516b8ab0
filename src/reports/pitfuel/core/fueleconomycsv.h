#pragma once

// The CSV form of the fuel-economy grid: a title line, then one line per car, fields separated by
// ",", numbers with a "." decimal point. Import reads the columns in any order by their titles
// (upper-cased and trimmed, the first title of a row of the table found wins):
//   car number   CAR, NR
//   driver       DRIVER
//   green        GREEN(MPG), GREEN(L/100KM), GREENECONOMY, GREEN
//   yellow       YELLOW(MPG), YELLOW(L/100KM), YELLOWECONOMY, YELLOW
//   capacity     CAPACITY, FUELCAPACITY
//   class        CLS, CLASS, CLASSNAME
// An economy under an "(L/100KM)" title is converted to mpg; the capacity is read in litres when
// the yellow column (or, without one, the green column) is a metric one.

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// One car of an import, in mpg and US gallons; an empty field gives no value.
struct FuelImportRow
{
    QString Number, Driver, ClassName;
    std::optional<double> Green, Yellow, Capacity;
};

struct FuelImport
{
    QList<FuelImportRow> Rows;
    // Data lines left out: no car number, a car number that cannot name a section (brackets, "=",
    // control characters), or a value that is not a number.
    int Skipped = 0;
    // Set when the titles name no car-number column.
    QString Error;
};

FuelImport ParseFuelEconomyCsv(const QStringList& lines);

// The titles an export writes for the grid's titles: the economy titles "(mpg)" become
// "GREEN(MPG)" and "YELLOW(MPG)", "(L/100Km)" "Green(L/100KM)" and "Yellow(L/100KM)".
QStringList FuelExportTitles(const QStringList& gridTitles);
