#pragma once

#include <QString>
#include <QStringList>

// Version information of program files. The version of this program is compiled in; every build
// of it also carries the version as a marked text in its file, so the version of another copy of
// the program can be read from its file.

// The version of a program file as four numbers joined by "." (major, minor, release, build), or
// the empty text for a file that carries none (or that cannot be read).
QString GetFileVersionText(const QString& fileName);
// The version of the running program, the same text as its file carries.
QString RunningFileVersionText();

// One item of the program's version information.
struct VersionInfoItem
{
    QString label;
    QString value;
};
// The program's version information in listing order: company, description, file version,
// internal name, copyright, trademarks, original file name, product name, product version,
// comments, author (items the program does not carry are left out).
QList<VersionInfoItem> ProgramVersionInfo();

// Fills the list with the program's version information: "Size = " and the size of the
// information in bytes, then one "label = value" line for each item whose trimmed value is not
// empty; "Version Info not found" when there is none. True on success.
bool LoadVersionInfo(QStringList& list);
// The same listing for the given items.
bool FormatVersionInfo(const QList<VersionInfoItem>& items, QStringList& list);
