#pragma once

// Dialog answers for window tests that print and save.

#include "ui/pickdialogs.h"

#include <QPrinter>
#include <QString>

// Prints into the PDF file `pdf`.
inline PickDialogHandlers PrintInto(const QString& pdf)
{
    PickDialogHandlers handlers;
    handlers.print = [pdf](QPrinter& printer) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        return true;
    };
    return handlers;
}

// Prints into the PDF file `pdf`; every file dialog answers `csv`.
inline PickDialogHandlers PrintAndSaveInto(const QString& pdf, const QString& csv)
{
    PickDialogHandlers handlers = PrintInto(pdf);
    handlers.file = [csv](const FileDialogRequest&) { return csv; };
    return handlers;
}
