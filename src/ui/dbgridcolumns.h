#pragma once

#include <QString>
#include <QStringList>

class DBGrid;

// The column file of a DBGrid: its columns in display order, each with its field name, title,
// width and visibility, as JSON.

// "<window>_<grid>.dbg"
QString DBGridColumnFileName(const QString& windowName, const QString& gridName);
// The file name in the folder; an empty folder is the process's current folder.
QString DBGridColumnFilePath(const QString& folder, const QString& windowName, const QString& gridName);

// Writes the grid's columns, replacing the file. False, with the reason in `error`, when the file
// cannot be written.
bool SaveDBGridColumns(const DBGrid& grid, const QString& path, QString* error);

// Applies the file to the grid: order, widths, visibility and titles of the fields it names
// (fields the dataset no longer has are skipped, and listed in `unknownFields` when given). False,
// with the grid unchanged, when the file cannot be read or is not a column file.
bool LoadDBGridColumns(DBGrid& grid, const QString& path, QStringList* unknownFields = nullptr);

// A column file that keeps the columns of several grids apart, each under its entry name, in the
// format above. Saving one entry keeps the others; loading reads only the entry named (false when
// the file or the entry cannot be read).
bool SaveDBGridColumnsEntry(const DBGrid& grid, const QString& path, const QString& entry, QString* error);
bool LoadDBGridColumnsEntry(DBGrid& grid, const QString& path, const QString& entry,
                            QStringList* unknownFields = nullptr);
