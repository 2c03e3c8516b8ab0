#pragma once

// Reading a saved .xlsx file part by part with libzip alone (its consistency check on), not through
// the sheet layer's reader, so a test sees what another spreadsheet program would see.

#include <QByteArray>
#include <QString>

#include "support/zipwriter.h"

#include <map>

// The bytes of one part of the archive ("xl/worksheets/sheet1.xml"); empty when the archive or the
// part cannot be read (`error` then says why).
QByteArray ReadXlsxPart(const QString& path, const char* name, QString* error = nullptr);

// One cell of a sheet part as the XML holds it.
struct RawXlsxCell
{
    QString Type;    // the "t" attribute
    QString Formula; // the <f> text
    QString Value;   // the <v> text
    QString Text;    // the text of an inline string
};

// The cells of a sheet part by reference ("B3"); `error` gets the XML error of a part that is not
// well formed ("" when it is).
std::map<QString, RawXlsxCell> ReadXlsxCells(const QByteArray& xml, QString* error = nullptr);

// A small workbook as another program writes it: shared texts, a formula, a number, two sheets
// ("Budget", "Notes"); write it with WriteZip.
ZipEntries ForeignXlsxEntries();
