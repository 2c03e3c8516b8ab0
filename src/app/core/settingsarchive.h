#pragma once

// Layout > "Export Settings" and "Import Settings": the data folder's settings files ("*.ini",
// "*.tee", "*.dbg", "*.config", "*.fields", no sub-folders) packed into one zip archive, and such
// an archive put back into the data folder.
//
// The export leaves the "Password" and "Key" values of the "*.config" files (the upload accounts)
// empty unless the user asked to include them. The import takes nothing on trust: every entry must
// be a plain file name of one of the five kinds (no folder part, "..", absolute name or other
// kind), every ini-syntax entry ("*.ini", "*.config") must hold only what the program's ini files
// can hold (the names and values IniFile would write itself), and all entries are unpacked into a
// folder of their own inside the data folder and checked before the first one replaces a file.
// An empty "Password" or "Key" value of an imported "*.config" keeps the value the data folder's
// file has.

#include <QString>
#include <QStringList>

// The file kinds an archive carries, in export order.
const QStringList& SettingsArchiveMasks();
// The archive the dialogs propose: SettingsPath with "_Settings.zip".
QString ProposedSettingsArchive(const QString& settingsPath);

struct SettingsArchiveResult
{
    bool Ok = false;
    QString Error;     // why nothing (or, for an export, no archive) was written
    QStringList Files; // the file names packed or put back
};

SettingsArchiveResult ExportSettingsArchive(const QString& dataFolder, const QString& archive, bool includePasswords);
SettingsArchiveResult ImportSettingsArchive(const QString& dataFolder, const QString& archive);

// Why an entry name cannot be imported; empty when it can.
QString SettingsEntryProblem(const QString& name);
// Why the ini text of an imported file cannot be taken (the section and key named); empty when it can.
QString SettingsIniProblem(const QString& file);
