/*
 * Runs a whole print job around a callback that draws the body. It draws the header, reserves room
 * for the footer, calls the body, and adds the footer to the page on which the body ended.
 * Failures at the start and exceptions from the body go through one helper, which either fills
 * `error` or shows a message.
 */
#include "ui/headedprint.h"

#include "shared/printmargins.h"
#include "ui/dialogs.h"
#include "ui/printcanvas.h"
#include "ui/printsetup.h"

#include <QDateTime>
#include <QPainter>
#include <QPrinter>

#include <cmath>
#include <stdexcept>

bool PrintHeadedPages(QPrinter& printer, const QString& docName, const QString& header,
                      const std::function<void(PrintCanvas& canvas, int top)>& body, const QString& aboveFooter,
                      QString* error)
{
    // Returns false so that a failing step can report and give its result in one expression.
    const auto failed = [error](const QString& reason) {
        if (error)
            *error = reason;
        else
            ShowMessageBox(QStringLiteral("Error Printing!"), MessageIcon::Error);
        return false;
    };
    // Has to come before begin, which starts the document.
    printer.setDocName(docName);
    QPainter painter;
    if (!painter.begin(&printer))
        return failed(QStringLiteral("The printer could not start the document."));
    PrintCanvas canvas(painter);
    // Applied again before the footer, because the body may leave other colours or another font on
    // the canvas.
    const auto plain = [&canvas] {
        canvas.brushColour = Qt::white;
        canvas.penColour = Qt::black;
        canvas.fontColour = Qt::black;
        QFont font;
        font.setPointSize(10);
        canvas.SetFont(font);
    };
    // The top margin in vertical dots, the left one in horizontal dots.
    const int x = int(std::lround(PrintMargins.Left * PrinterPixelsPerInch(printer)));
    const int y = int(std::lround(PrintMargins.Top * printer.logicalDpiY()));
    plain();
    // This height places the body, the reserved band and the footer alike.
    const int line = canvas.TextHeight(header);
    canvas.DrawText(x, y, header);
    // The footer (and the line above it) has a band of its own: no table row is printed into it.
    const int footerLines = line + (aboveFooter.isEmpty() ? 0 : canvas.TextHeight(aboveFooter));
    // Set before the body runs, since page breaks depend on it. With an offset of 50 and lines of
    // 40, the band is 90 high, or 130 with a line above the footer.
    canvas.footerBand = PrinterOffsetY(printer) + footerLines;
    bool printed = true;
    try {
        body(canvas, y + line);
        plain();
        // Measured up from the page's end, so the footer fills the lowest line of the reserved
        // band.
        const int footer = canvas.PageHeight() - PrinterOffsetY(printer) - line;
        canvas.DrawText(x, footer, header);
        if (!aboveFooter.isEmpty())
            canvas.DrawText(x, footer - canvas.TextHeight(aboveFooter), aboveFooter);
    } catch (const std::exception& e) {
        // A body that throws gets no footer, but the job is still ended below.
        printed = failed(QString::fromUtf8(e.what()));
    }
    painter.end();
    return printed;
}

QString PrintedAtTitle(const QString& title)
{
    // Without an AM/PM marker in the format, "hh" counts 24 hours.
    return title + QStringLiteral(" (Printed at:") +
           QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")) + QLatin1Char(')');
}
