#pragma once

// Dialog answers for window tests that print and save.

#include "ui/pickdialogs.h"

#include <QPrinter>
#include <QString>

// Prints into the PDF file `pdf`; every file dialog answers `csv`.
inline PickDialogHandlers PrintAndSaveInto(const QString& pdf, const QString& csv)
{
    PickDialogHandlers handlers;
    handlers.print = [pdf](QPrinter& printer) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        return true;
    };
    handlers.file = [csv](const FileDialogRequest&) { return csv; };
    return handlers;
}
