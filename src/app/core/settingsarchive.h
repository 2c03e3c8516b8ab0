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
// file has only when the section names the same account (HostName and UserName unchanged);
// otherwise it stays empty and a notice names the section.
//
// Settings files are kilobytes: an archive with more entries, a larger entry or more bytes in all
// than the caps below is refused, the reading stops at the cap whatever sizes the archive states,
// and nothing of it stays in the data folder.

#include <QString>
#include <QStringList>

#include <cstdint>

// The most entries a settings archive may hold.
inline constexpr uint64_t SettingsArchiveMaxEntries = 1000;
// The most bytes one unpacked settings file may hold.
inline constexpr uint64_t SettingsArchiveMaxEntryBytes = uint64_t(4) << 20;
// The most bytes all unpacked settings files may hold together.
inline constexpr uint64_t SettingsArchiveMaxTotalBytes = uint64_t(32) << 20;

// The file kinds an archive carries, in export order.
const QStringList& SettingsArchiveMasks();
// The archive the dialogs propose: SettingsPath with "_Settings.zip".
QString ProposedSettingsArchive(const QString& settingsPath);

struct SettingsArchiveResult
{
    bool Ok = false;
    QString Error;       // why nothing (or, for an export, no archive) was written
    QStringList Files;   // the file names packed or put back
    QStringList Notices; // what an import that went through did not take over (secrets not kept)
};

SettingsArchiveResult ExportSettingsArchive(const QString& dataFolder, const QString& archive, bool includePasswords);
SettingsArchiveResult ImportSettingsArchive(const QString& dataFolder, const QString& archive);

// Why an entry name cannot be imported; empty when it can.
QString SettingsEntryProblem(const QString& name);
// Why the ini text of an imported file cannot be taken (the section and key named); empty when it can.
QString SettingsIniProblem(const QString& file);
