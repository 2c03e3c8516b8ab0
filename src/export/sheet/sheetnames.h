#pragma once

// Worksheet names. The .xlsx format takes names of 1 to 31 characters, none of []:*?/\ or control
// characters, not starting or ending with an apostrophe, and unique in a workbook regardless of case.
// Every name given to the layer goes through ValidSheetName, both when a sheet is made or renamed
// and when one is looked up, so a name the format would refuse still finds the sheet made with it.

#include <QString>
#include <QStringList>

// Each forbidden character (and a UTF-16 surrogate that is not half of a pair) becomes "_", apostrophes at either end
// are dropped, the name is cut to 31 characters (never inside a surrogate pair); an empty result becomes "Sheet".
QString ValidSheetName(const QString& name);

// True when the names are equal regardless of case.
bool SameSheetName(const QString& a, const QString& b);

// ValidSheetName(name), or, when a name of `taken` already has it regardless of case, that name with
// the first free " (2)", " (3)" ... appended (the name cut so that it stays within 31 characters).
QString UniqueSheetName(const QString& name, const QStringList& taken);
