#pragma once

class QPaintDevice;
class QPrinter;

// The print margins command and the printer's measurements.

// Asks for the four margins in turn ("Set Print Margins": top, left, bottom, right, in inches),
// each offered with its present value. A cancelled prompt keeps the margin; an answer that is not a
// number ends the prompts, keeping the margins answered before it.
void SetPrintMargins();

// The printer has somewhere to print to: a named system printer, or a file for PDF output. A printer
// made on a system without printers has neither until the print dialog chose one.
bool HasPrintDestination(const QPrinter& printer);

// The printer's horizontal resolution in dots per inch.
int PrinterPixelsPerInch(const QPaintDevice& printer);
// The printer's unprintable offsets at the top and left, in device pixels (0 for a PDF writer or an
// image).
int PrinterOffsetY(const QPaintDevice& printer);
int PrinterOffsetX(const QPaintDevice& printer);
