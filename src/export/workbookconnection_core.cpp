/*
 * Turns a file path into an attached workbook and the caption texts that tell how it went.
 * ConnectWorkbook first sorts out the paths that need the chooser, then looks among the open
 * workbooks just to word the caption, and lets SheetApp::Open supply the workbook in either case.
 * A SheetError ends up as text in the result. The other functions build messages from the
 * workbook's names and paths.
 */
#include "export/workbookconnection.h"

#include "export/sheet/sheetapp.h"
#include "export/sheet/sheeterror.h"
#include "export/sheet/sheetworkbook.h"

#include <QFileInfo>

WorkbookConnection ConnectWorkbook(SheetApp& app, const QString& path, bool allowNew)
{
    WorkbookConnection result;
    result.Captions << QStringLiteral("Try connecting to Excel Application.");
    const QFileInfo info(path);
    // A blank path asks for the chooser even with allowNew; without allowNew a directory does too,
    // since isFile is false for it.
    if (path.trimmed().isEmpty() || (!allowNew && !info.isFile())) {
        result.NeedsChooser = true;
        return result;
    }
    const QString name = info.fileName();
    SheetWorkbook* found = app.Find(name);
    // Files in different folders can share a name, so the full path decides which caption is
    // given.
    if (found && QFileInfo(found->Path()).absoluteFilePath() == info.absoluteFilePath())
        result.Captions << name + QStringLiteral(" already opened. Connecting to Excel Application.");
    else
        result.Captions << name + QStringLiteral(" not opened. Opening workbook.");
    try {
        // The workbook of this very file: the open one, else read (a new name gives a new one).
        const bool made = !info.exists();
        // The existence test comes before this call and the Save below, because the file exists
        // once it is saved.
        result.Book = &app.Open(info.absoluteFilePath());
        // A new name makes its file at once, so that the next connection finds it.
        if (made && result.Book->IsDirty())
            result.Book->Save();
    } catch (const SheetError& error) {
        // When Open throws, Book is never assigned and stays null.
        result.Error = error.Message();
        result.Captions << error.Message();
        return result;
    }
    app.SetVisible(true);
    result.Captions << WorkbookConnectedCaption(*result.Book);
    return result;
}

QString WorkbookSaveTargetQuestion(const SheetWorkbook& book)
{
    const QString name = book.FileName();
    const QString copy = QFileInfo(SheetExportCopyPath(book.Path())).fileName();
    QString lost;
    if (!book.NotCarried().isEmpty())
        lost = QStringLiteral(" It would lose what the program does not write: ") +
               book.NotCarried().join(QStringLiteral(", ")) + QLatin1Char('.');
    return name + QStringLiteral(" was not written by this program.\n\n") +
           QStringLiteral("Yes: the exports go into ") + name +
           QStringLiteral(" itself, saved with its sheets' values, formulas, column widths, fills, font "
                          "colours and bold.") +
           lost + QStringLiteral("\nNo: the exports go into ") + copy + QStringLiteral(" beside it, and ") + name +
           QStringLiteral(" stays as it is.");
}

QString WorkbookConnectedCaption(const SheetWorkbook& book)
{
    const QString caption = QStringLiteral("Connected to Excel Application, ") + book.FileName() + QLatin1Char('.');
    const QString target = book.SaveTargetPath();
    // Both paths are made absolute, so a relative and an absolute spelling of one file compare
    // equal.
    if (QFileInfo(target).absoluteFilePath() == QFileInfo(book.Path()).absoluteFilePath())
        return caption;
    return caption + QStringLiteral(" Exports are written to ") + QFileInfo(target).fileName() + QLatin1Char('.');
}

QString WorkbookWrittenText(const QString& target)
{
    return QStringLiteral(" Written to ") + QFileInfo(target).fileName() + QLatin1Char('.');
}
