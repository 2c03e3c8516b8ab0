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

void PrintHeadedPages(QPrinter& printer, const QString& docName, const QString& header,
                      const std::function<void(PrintCanvas& canvas, int top)>& body)
{
    printer.setDocName(docName);
    QPainter painter;
    if (!painter.begin(&printer)) {
        ShowMessageBox(QStringLiteral("Error Printing!"), MessageIcon::Error);
        return;
    }
    PrintCanvas canvas(painter);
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
    const int line = canvas.TextHeight(header);
    canvas.DrawText(x, y, header);
    try {
        body(canvas, y + line);
        plain();
        canvas.DrawText(x, canvas.PageHeight() - PrinterOffsetY(printer) - line, header);
    } catch (const std::exception&) {
        ShowMessageBox(QStringLiteral("Error Printing!"), MessageIcon::Error);
    }
    painter.end();
}

QString PrintedAtTitle(const QString& title)
{
    return title + QStringLiteral(" (Printed at:") +
           QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")) + QLatin1Char(')');
}
