/*
 * Keeps one registry key per program version, holding where that version's file lies and when it
 * was last used. At registration a version without a recorded location may replace an older copy:
 * the old file is renamed to a backup, the running program is copied to its place and started, and
 * this process is ended. Otherwise the running program is recorded where it is. The cleanup walks
 * the same records, deletes them and writes the running version's record anew.
 */
#include <QDebug>
#include <QFile>
#include <QFileInfo>

#include <cstring>

#include "shared/apppaths.h"
#include "shared/platform/fileversion.h"
#include "shared/platform/registry.h"
#include "shared/startup.h"
#include "shared/startupservices.h"
#include "shared/sysinfo.h"

namespace {

const QString kFileLocation = QStringLiteral("FileLocation");
const QString kLastUsed = QStringLiteral("LastUsed");
const QString kApplicationKey = QStringLiteral("Application");

QString VersionKey(const QString& version)
{
    return VersionRegistryKey() + QLatin1Char('\\') + version;
}

// "LastUsed": the date-time value as its 8 bytes, least significant first.
QByteArray DateTimeBytes(double value)
{
    // The copy below needs a double that fills the 64-bit integer exactly.
    static_assert(sizeof(double) == 8);
    uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    QByteArray bytes(8, '\0');
    // Shifting instead of copying the memory gives the same order on any processor: 1.0 has the
    // bits 0x3FF0000000000000 and becomes 00 00 00 00 00 00 F0 3F.
    for (int i = 0; i < 8; ++i)
        bytes[i] = char((bits >> (8 * i)) & 0xFF);
    return bytes;
}

void RecordVersion(UserRegistry& registry, const QString& version, const QString& location)
{
    // The time is written only after the location was stored; either failure is logged as a
    // warning and does not stop the caller.
    if (!registry.WriteString(VersionKey(version), kFileLocation, location) ||
        !registry.WriteBinary(VersionKey(version), kLastUsed, DateTimeBytes(NowDateTimeValue())))
        qWarning().noquote() << "Cannot record the program version:" << registry.ErrorString();
}

struct VersionRecord
{
    QString version;
    QString location; // "FileLocation", empty when absent
};

// The version records in the order they are visited: from the last subkey to the first, without
// "Application".
QList<VersionRecord> RecordsLastFirst(const UserRegistry& registry)
{
    // The list is a copy read in full before it is returned, so CleanVersionRegistry can delete
    // keys while it walks the records.
    QList<VersionRecord> records;
    const QStringList versions = registry.SubKeyNames(VersionRegistryKey());
    for (qsizetype i = versions.size() - 1; i >= 0; --i) {
        if (versions[i].compare(kApplicationKey, Qt::CaseInsensitive) != 0)
            records.append({versions[i], registry.ReadString(VersionKey(versions[i]), kFileLocation)});
    }
    return records;
}

bool IsRegularFile(const QString& path)
{
    const QFileInfo info(path);
    // isFile() follows a link to its target, so links need the second test to be left out.
    return info.isFile() && !info.isSymLink();
}

bool SameFile(const QString& a, const QString& b)
{
    if (a == b)
        return true;
    // Different spellings of one path, or a path through a link, meet in the canonical form. It is
    // empty for a file that does not exist; without the isEmpty() test two missing files would
    // count as the same.
    const QString canonicalA = QFileInfo(a).canonicalFilePath();
    return !canonicalA.isEmpty() && canonicalA == QFileInfo(b).canonicalFilePath();
}

// Replaces the program file of version `oldVersion` at `oldFile` with the running one. Always ends
// with false: either the replacement failed or the new copy has been started.
bool ReplaceOldVersion(UserRegistry& registry, const StartupServices& services, const QString& version,
                       const QString& program, const QString& oldVersion, const QString& oldFile)
{
    const QFileInfo old(oldFile);
    // The backup stays in the old file's folder, so the rename does not have to move data to
    // another drive.
    const QString backup = old.absolutePath() + QLatin1Char('/') + VersionBackupName(old.fileName(), oldVersion);
    // QFile::rename() does not overwrite, so a backup already there under that name ends the
    // update here, with the old file untouched. The rename also frees the name for QFile::copy(),
    // which refuses an existing target.
    if (!QFile::rename(oldFile, backup)) {
        ShowStartupMessage(services, QStringLiteral("Error backing up old version ") + oldFile + QLatin1Char('\n') +
                                         QStringLiteral("Make sure you are not running the old copy of the "
                                                        "software. Please try again."));
        return false;
    }
    // The old version's record follows its file, so the backup can still be found by a later
    // replacement or by the cleanup.
    registry.WriteString(VersionKey(oldVersion), kFileLocation, backup);

    if (!QFile::copy(program, oldFile)) {
        // Put the old copy back where it was, so nothing is left half replaced.
        QFile::remove(oldFile);
        // The remove() before this clears a partly written copy, since the rename back needs the
        // name free. If the rename fails, the record goes on pointing at the backup, where the old
        // file still is.
        if (QFile::rename(backup, oldFile))
            registry.WriteString(VersionKey(oldVersion), kFileLocation, oldFile);
        ShowStartupMessage(services, QStringLiteral("Error copying new version to ") + oldFile + QLatin1Char('\n') +
                                         QStringLiteral("Make sure you are not running the old copy of the "
                                                        "software. Please try again."));
        return false;
    }
    // Recorded before the launch: the new copy has the same version and finds its location filled
    // in, so it does not offer a replacement again.
    RecordVersion(registry, version, oldFile);
    ShowStartupMessage(services,
                       QStringLiteral("Update complete. The program will close and the updated version will launch."));
    LaunchProgram(services, oldFile);
    TerminateApplication(services);
    return false;
}

} // namespace

QString VersionRegistryKey()
{
    return QStringLiteral("Software\\Vardex\\") + ApplicationTitle;
}

QString VersionBackupName(const QString& programFile, const QString& version)
{
    const QString name = QFileInfo(programFile).fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString tag = QStringLiteral("_V") + version;
    if (dot > 0)
        return name.left(dot) + tag + name.mid(dot);
    return name + tag;
}

// False means that no data folder was chosen or that ReplaceOldVersion() ran, whether it succeeded
// or not; true means the program goes on from its present place.
bool RegisterProgramVersion(const StartupServices& services)
{
    if (!ChooseDataFolder(services))
        return false;

    UserRegistry registry;
    const QString version = RunningFileVersionText();
    const QString program = ProgramFilePath();

    // An empty location stands for a first start. Once RecordVersion() has stored one, later
    // starts of this version skip the search and only refresh the record.
    if (registry.ReadString(VersionKey(version), kFileLocation).isEmpty()) {
        // The first start of this version: offer to replace the newest older copy that still exists.
        for (const VersionRecord& record : RecordsLastFirst(registry)) {
            if (record.location.isEmpty())
                continue;
            // The running file already sits where an older version was recorded, so there is
            // nothing to replace, and the records after this one are not offered either.
            if (SameFile(record.location, program))
                break;
            if (!IsRegularFile(record.location))
                continue;
            const QString question =
                QStringLiteral("First time running this version (") + version + QStringLiteral(").") +
                QLatin1Char('\n') + QStringLiteral("Would you like to replace version ") + record.version +
                QStringLiteral(" found at: ") + record.location + QStringLiteral("?") + QLatin1Char('\n') +
                QStringLiteral("Yes to update, No to register software in current location.");
            // A No ends the search instead of offering the next record, so one start asks at most
            // once.
            if (!AskStartupQuestion(services, question))
                break;
            return ReplaceOldVersion(registry, services, version, program, record.version, record.location);
        }
    }

    RecordVersion(registry, version, program);
    return true;
}

bool CleanVersionRegistry(bool deleteFiles)
{
    UserRegistry registry;
    const QString version = RunningFileVersionText();
    const QString program = ProgramFilePath();
    const QString programName = QFileInfo(program).fileName();

    for (const VersionRecord& record : RecordsLastFirst(registry)) {
        const QString& location = record.location;
        // The running program's own file is kept even when a record of another version names it.
        if (deleteFiles && !location.isEmpty() && IsRegularFile(location) && !SameFile(location, program)) {
            // The records can be edited by hand, so only files that are copies of this program go.
            const QString name = QFileInfo(location).fileName();
            if (name == programName || name == VersionBackupName(programName, record.version))
                QFile::remove(location);
        }
        registry.DeleteKey(VersionKey(record.version));
    }

    // The loop also deleted the running version's key, so it is written again; without it the next
    // start would count as a first one.
    RecordVersion(registry, version, program);
    return true;
}
