#include "export/workbookconnection.h"

#include "export/sheet/sheetapp.h"
#include "export/sheet/sheeterror.h"

#include <QFileInfo>

WorkbookConnection ConnectWorkbook(SheetApp& app, const QString& path, bool allowNew)
{
    WorkbookConnection result;
    result.Captions << QStringLiteral("Try connecting to Excel Application.");
    const QFileInfo info(path);
    if (path.trimmed().isEmpty() || (!allowNew && !info.isFile())) {
        result.NeedsChooser = true;
        return result;
    }
    const QString name = info.fileName();
    SheetWorkbook* found = app.Find(name);
    if (found && QFileInfo(found->Path()).absoluteFilePath() == info.absoluteFilePath())
        result.Captions << name + QStringLiteral(" already opened. Connecting to Excel Application.");
    else
        result.Captions << name + QStringLiteral(" not opened. Opening workbook.");
    try {
        // The workbook of this very file: the open one, else read (a new name gives a new one).
        result.Book = &app.Open(info.absoluteFilePath());
    } catch (const SheetError& error) {
        result.Error = error.Message();
        result.Captions << error.Message();
        return result;
    }
    app.SetVisible(true);
    result.Captions << QStringLiteral("Connected to Excel Application, ") + name + QLatin1Char('.');
    return result;
}
