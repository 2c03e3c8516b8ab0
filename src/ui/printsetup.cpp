/*
 * Lets the user edit the shared PrintMargins through a series of prompts, and reads a print
 * device's destination, resolution and unprintable offsets.
 */
#include "ui/printsetup.h"

#include <QPrinter>

#include "shared/numberformat.h"
#include "shared/printmargins.h"
#include "ui/dialogs.h"

namespace {

QString MarginText(double inches)
{
    // Fifteen significant digits keep binary rounding noise out of the prompt. A margin of 0.75
    // shows as 0,75 where the program's decimal separator is a comma.
    QString text = QString::number(inches, 'g', 15);
    text.replace(QLatin1Char('.'), ProgramNumberFormat().decimalSeparator);
    return text;
}

// The offset is the page's corner less the paper's. It is zero for a device that is not a
// QPrinter, and for a printer in full-page mode, whose origin is already the paper's corner.
QPoint PrintableOffset(const QPaintDevice& device)
{
    const auto* printer = dynamic_cast<const QPrinter*>(&device);
    if (!printer || printer->fullPage())
        return {};
    return printer->pageRect(QPrinter::DevicePixel).topLeft().toPoint() -
           printer->paperRect(QPrinter::DevicePixel).topLeft().toPoint();
}

} // namespace

void SetPrintMargins()
{
    const QString caption = QStringLiteral("Set Print Margins");
    // Margins and prompts are paired by index, so both arrays must keep the same order.
    double* const margins[] = {&PrintMargins.Top, &PrintMargins.Left, &PrintMargins.Bottom, &PrintMargins.Right};
    const QString prompts[] = {QStringLiteral("Top Margin (inches)"), QStringLiteral("Left Margin (inches)"),
                               QStringLiteral("Bottom Margin (inches)"), QStringLiteral("Right Margin (inches)")};
    for (int i = 0; i < 4; ++i) {
        const QString answer = InputBox(caption, prompts[i], MarginText(*margins[i]));
        const std::optional<double> value = ParseDecimalText(answer);
        if (!value)
            return;
        *margins[i] = *value;
    }
}

bool HasPrintDestination(const QPrinter& printer)
{
    // PDF output depends on its file name alone; a printer name does not count.
    if (printer.outputFormat() == QPrinter::PdfFormat)
        return !printer.outputFileName().isEmpty();
    return !printer.printerName().isEmpty();
}

int PrinterPixelsPerInch(const QPaintDevice& printer)
{
    return printer.logicalDpiX();
}

int PrinterOffsetY(const QPaintDevice& printer)
{
    return PrintableOffset(printer).y();
}

int PrinterOffsetX(const QPaintDevice& printer)
{
    return PrintableOffset(printer).x();
}
