#pragma once

#include <QString>

// The text of a PDF file as pdftotext reads it, pages ended by form feeds ("" when it cannot be read).
// With `layout` the text keeps the page's columns, and letters joined into ligatures are split again.
QString PdfText(const QString& path, bool layout = false);
