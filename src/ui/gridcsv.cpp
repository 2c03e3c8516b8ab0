/*
 * Writes grids and dataset models to CSV through a CsvFileWriter. Both exports open the writer,
 * carry the outcome of each step in `ok` so that the first failure stops the loops, and leave the
 * end to Finish, which commits the file or reports the error. The grid export takes the texts as
 * shown, while the dataset export reads the edit values and turns numbers under "TOD" into clock
 * times.
 */
#include "ui/gridcsv.h"

#include <QAbstractItemModel>
#include <QStringList>
#include <QTableView>
#include <QTime>

#include <cmath>

#include "shared/csvwriter.h"
#include "shared/rounding.h"
#include "ui/dbgrid.h"
#include "ui/gridcells.h"

namespace {

constexpr int64_t kMsPerDay = 86400000;

// Commit runs only when every earlier step succeeded. A failed step and a failed Commit end alike:
// the writer's error text goes to `error`, if the caller gave one.
bool Finish(CsvFileWriter& writer, bool ok, QString* error)
{
    if (ok && writer.Commit())
        return true;
    if (error)
        *error = writer.ErrorString();
    return false;
}

} // namespace

QString TimeOfDayText(double seconds)
{
    // Rounding comes before the wrap, so 86399.9996 seconds becomes 86400000 ms and then 0, which
    // prints as "00:00:00.000".
    int64_t ms = RoundToInt64(seconds * 1000.0) % kMsPerDay;
    // The remainder keeps the sign of its operand: -1 second gives -1000 ms, which becomes
    // 86399000, "23:59:59.000".
    if (ms < 0)
        ms += kMsPerDay;
    return QTime::fromMSecsSinceStartOfDay(static_cast<int>(ms)).toString(QStringLiteral("hh:mm:ss.zzz"));
}

bool ExportGridToCsv(const QTableView* grid, const QString& fileName, QString* error)
{
    CsvFileWriter writer(fileName);
    bool ok = writer.Open();
    // Without a grid no line is written, but the opened file is still committed.
    if (grid) {
        const QList<int> columns = GridColumnsInOrder(*grid);
        // The check for columns guards columns[0] below.
        for (int row = 0; ok && row < GridRowCount(*grid) && !columns.isEmpty(); ++row) {
            QStringList fields{GridShownCell(*grid, row, columns[0])};
            for (qsizetype at = 1; at < columns.size(); ++at)
                if (!GridColumnHidden(*grid, columns[at]))
                    fields.append(GridShownCell(*grid, row, columns[at]));
            ok = writer.WriteLine(fields);
        }
    }
    return Finish(writer, ok, error);
}

bool ExportDataSetToCsv(const QAbstractItemModel* dataset, const QString& fileName, QString* error)
{
    if (!dataset)
        return true;
    CsvFileWriter writer(fileName);
    bool ok = writer.Open();
    const int fields = dataset->columnCount();
    QStringList names;
    for (int column = 0; column < fields; ++column)
        names.append(DataSetFieldName(*dataset, column));
    // The titles are written even when the dataset has no records; testing `ok` first keeps a
    // failed Open from being written to.
    ok = ok && writer.WriteLine(names, true);
    for (int row = 0; ok && row < dataset->rowCount(); ++row) {
        QStringList values;
        for (int column = 0; column < fields; ++column) {
            const QVariant value = dataset->data(dataset->index(row, column), Qt::EditRole);
            bool isNumber = false;
            const double seconds = value.toDouble(&isNumber);
            // A text such as "nan" or "inf" also converts to a double, so isfinite keeps it away
            // from the integer arithmetic in TimeOfDayText.
            if (names[column] == QLatin1String("TOD") && isNumber && std::isfinite(seconds))
                values.append(TimeOfDayText(seconds));
            else
                values.append(value.toString());
        }
        ok = writer.WriteLine(values, true);
    }
    return Finish(writer, ok, error);
}
