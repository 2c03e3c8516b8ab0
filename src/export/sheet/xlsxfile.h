#pragma once

// Reading and writing workbooks as .xlsx files.

#include "export/sheet/sheetworkbook.h"

#include <QString>

#include <cstdint>

// The custom document property that marks a file written by the program.
inline constexpr char SheetProgramProperty[] = "CorvaloWorkbook";

// Reads the sheet names, cell values, formulas, column widths, fills, font colours and bold of an
// .xlsx file. No entry of the archive is read beyond `maxEntryBytes` bytes. Throws SheetError naming
// the file when it cannot be read, is not an .xlsx workbook or is damaged. `writtenByProgram` gets
// whether the file carries the program's property.
SheetWorkbookSnapshot ReadXlsxFile(const QString& path, uint64_t maxEntryBytes, bool* writtenByProgram);

// Whether the file is an .xlsx workbook that carries the program's property.
bool IsProgramXlsxFile(const QString& path);

// Writes the workbook to a new file in the target's folder and renames it over `target`, so the
// target is either replaced whole or left as it was. The reason on failure; "" on success.
QString WriteXlsxFile(const SheetWorkbookSnapshot& book, const QString& target);
