#pragma once

#include <QString>

// Spreadsheet column letters and cell references.

// 1 gives "A", 26 "Z", 27 "AA", 703 "AAA"; 0 and negative numbers give "".
QString ColumnNumberToLetters(int column);

// "AA" gives 27, "z" 26; characters other than letters are skipped ("B12" gives 2); "" gives 0, and
// so do letters beyond the 32-bit range.
int ColumnLettersToNumber(const QString& letters);

// The row of a reference such as "B12" (blanks around it and lower case allowed); 0 when no row
// number follows the letters or other characters come after it.
int CellReferenceRow(const QString& reference);
