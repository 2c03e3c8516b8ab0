#pragma once

#include <QList>
#include <QString>

// One entry of a file dialog's list of file types.
struct FileType
{
    QString name; // "CSV"
    QString mask; // "*.csv"
};

// Replaces the list with the entries of a filter text of alternating names and masks separated by
// "|" ("CSV|*.csv|All Files|*.*"). With an odd number of tokens the last entry gets an empty mask.
void FillFileTypes(QList<FileType>& list, const QString& filter);

// The entry as a Qt name filter ("CSV (*.csv)"). Masks separated by ";" become blank-separated,
// and "*.*" (all files) becomes "*", which also matches names without an extension.
QString FileTypeNameFilter(const FileType& type);
