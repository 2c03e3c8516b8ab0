#pragma once

// Connecting a workbook file for the spreadsheet export window: the workbook of that file is looked
// up among the open ones by its file name, else opened, and attached; the status texts of each step
// go to the window's caption.

#include <QString>
#include <QStringList>

class SheetApp;
class SheetWorkbook;

struct WorkbookConnection
{
    SheetWorkbook* Book = nullptr; // the workbook to attach; null: nothing is attached
    bool NeedsChooser = false;     // the file does not exist: the window asks for one instead
    QStringList Captions;          // the status texts in order; the last one stays in the caption
    QString Error;                 // why the file could not be opened ("" when it could)
};

// Connects `path`. A file that does not exist asks for the chooser, unless `allowNew` (a name the
// user just chose) gives a new workbook of three sheets that the first export writes there. The
// workbook found by name, or the one just opened, is attached; a file that cannot be read attaches
// nothing, and the last caption says why.
WorkbookConnection ConnectWorkbook(SheetApp& app, const QString& path, bool allowNew = false);
