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
// user just chose) gives a new workbook of three sheets, whose file is written at once. The
// workbook found by name, or the one just opened, is attached; a file that cannot be read attaches
// nothing, and the last caption says why.
WorkbookConnection ConnectWorkbook(SheetApp& app, const QString& path, bool allowNew = false);

// Where the saves of a workbook the program did not write go is asked once, before its first save:
// the question (naming what of the file the program's save would not carry, and the copy's name),
// and the answer as the settings keep it (section WorkbookSaveTargetSection, the workbook's path
// as the key, "1" into the file itself, "0" into the copy).
inline const QString WorkbookSaveTargetSection = QStringLiteral("Excel Workbooks");
QString WorkbookSaveTargetQuestion(const SheetWorkbook& book);
// The caption after a connection, naming the file the exports are written to when that is not the
// workbook's own file.
QString WorkbookConnectedCaption(const SheetWorkbook& book);
// The text a completion message ends with: the file the last save wrote.
QString WorkbookWrittenText(const QString& target);
