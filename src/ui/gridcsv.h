#pragma once

#include <QString>

class QAbstractItemModel;
class QTableView;

// CSV files of grids and datasets, written as UTF-8 with CR LF line ends; fields that hold a comma,
// a double quote or a line break are quoted (csvwriter.h). Both return false, with the reason in
// `error`, when the file cannot be created or written; an existing file is then left as it was.

// One line per grid row from the title row down, each cell as the grid shows it (GridShownCell):
// the cell of column 0 (also when that column is hidden), then each later visible column's cell
// after a comma.
bool ExportGridToCsv(const QTableView* grid, const QString& fileName, QString* error = nullptr);

// A title line of every field's name, then one line per record of every field's value, each field
// followed by a comma. A field named "TOD" holds seconds since midnight and is written as the time
// of day "hh:mm:ss.zzz" (its text when it is no number). Nothing is written without a dataset.
bool ExportDataSetToCsv(const QAbstractItemModel* dataset, const QString& fileName, QString* error = nullptr);

// Seconds since midnight as "hh:mm:ss.zzz", wrapping at midnight (milliseconds rounded).
QString TimeOfDayText(double seconds);
