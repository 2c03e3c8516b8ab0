#pragma once

// The rules by which the program settings turn saved folder names into folders the program uses.

#include <QString>

// A path written for another platform: it starts with a drive letter ("C:") or holds a
// backslash. Such a path is never created or used here: it would become a strangely named folder
// beside the program's data.
bool IsForeignPath(const QString& path);

// The folder rule of the log and database folders. The saved value (a relative one taken inside
// DataFolder) gets a closing "/" and is created with all missing parents; when it is empty,
// foreign or cannot be created, DataFolder + `fallbackName` + "/" is created instead; when that
// fails too, DataFolder is the folder.
QString SettingsFolder(const QString& value, const QString& fallbackName);

// The saved folder (a relative one taken inside DataFolder) when it names an existing folder, else
// DataFolder.
QString ExistingFolderOrDataFolder(const QString& value);
