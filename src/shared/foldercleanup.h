#pragma once

// Deleting old files of the program's folders (the raw feed logs, the session files).

#include <QString>
#include <QStringList>

#include <vector>

struct FolderCleanupEntry
{
    QString path; // the folder (with its closing "/") and the file name
    bool deleted = false;
};

// Deletes the regular files directly in `folder` whose names match one of `masks` ("*.log"), mask
// by mask in name order; subfolders and what is in them are left alone, and so are links and the
// files of `keep` (the files the program has open: on Linux deleting an open file succeeds and
// its data would be lost at close). A kept file or one that cannot be deleted is listed with
// `deleted` false.
std::vector<FolderCleanupEntry> DeleteFolderFiles(const QString& folder, const QStringList& masks,
                                                  const QStringList& keep);

// The text after each file: "Deleted: " or "Not Deleted: " and the path.
QString FolderCleanupText(const FolderCleanupEntry& entry);
