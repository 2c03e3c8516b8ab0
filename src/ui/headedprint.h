#pragma once

// A print job of the program's windows: a header line at the top margin, the window's body below
// it, and the same line as a footer at the foot of the last page.

#include <QString>

#include <functional>

class PrintCanvas;
class QPrinter;

// Begins the job on `printer` (named `docName`), draws `header` in a plain black font of 10 points
// at the top and left margins, runs `body` with the y position below the header, draws the footer
// (with `aboveFooter`, when given, on the line above it) and ends the job. A job that cannot begin,
// or a body that throws, shows "Error Printing!", or with `error` given is reported there; false
// then.
bool PrintHeadedPages(QPrinter& printer, const QString& docName, const QString& header,
                      const std::function<void(PrintCanvas& canvas, int top)>& body, const QString& aboveFooter = {},
                      QString* error = nullptr);

// "<title> (Printed at:yyyy-MM-dd hh:mm:ss)" with the current time.
QString PrintedAtTitle(const QString& title);
