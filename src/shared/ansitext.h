#pragma once

// Text in the Western Windows code page (Windows-1252), the code page of the program's plain text
// files: Latin-1 with printable characters in 0x80-0x9F ("€" at 0x80, typographic quotes, ...).

#include <QByteArray>
#include <QString>

// Every byte gives one character; the five bytes the code page leaves unassigned (0x81, 0x8D,
// 0x8F, 0x90, 0x9D) give the control character of the same value, as Windows reads them.
QString FromWindows1252(QByteArrayView bytes);

// Whether every character of the text has a byte in the code page.
bool FitsWindows1252(QStringView text);

// One byte per character; a character outside the code page becomes "?".
QByteArray ToWindows1252(QStringView text);
