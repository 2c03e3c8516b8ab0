/*
 * Packs the settings files lying directly in one folder into a zip, and puts such a zip back in
 * three stages: the entry list is checked, the entries are unpacked into a temporary folder and
 * checked there, then each is renamed over its present file. The stages must keep this order, as
 * present files are replaced only in the last one. The mask list decides both what an export
 * collects and which names an import accepts. Failures come back as text in the result, and Ok is
 * set only at the very end of either direction.
 */
#include "app/core/settingsarchive.h"

#include "feed/exchange/supportpackage.h"
#include "shared/inifile.h"
#include "shared/zipreader.h"
#include "shared/zipwriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <filesystem>

namespace {

// QDir::filePath returns an absolute name unchanged, ignoring the folder, so archive names must
// have passed SettingsEntryProblem before they come here.
QString SettingsFolderPath(const QString& folder, const QString& name)
{
    return QDir(folder).filePath(name);
}

// The kinds whose text an import parses with IniFile; the others are moved over as plain bytes.
bool IsIniKind(const QString& name)
{
    return name.endsWith(QLatin1String(".ini"), Qt::CaseInsensitive) ||
           name.endsWith(QLatin1String(".config"), Qt::CaseInsensitive);
}

// The kind that carries secrets: an export can blank them, and an import merges the present ones
// back in.
bool IsConfigKind(const QString& name)
{
    return name.endsWith(QLatin1String(".config"), Qt::CaseInsensitive);
}

// An unreadable file and an empty one both give an empty array; `ok`, which must not be null,
// tells them apart.
QByteArray ReadSettingsBytes(const QString& file, bool* ok)
{
    QFile in(file);
    *ok = in.open(QIODevice::ReadOnly);
    return *ok ? in.readAll() : QByteArray();
}

// Whether the imported section names the same account as the present one: the same HostName
// (without regard to case) and the same UserName.
bool SameAccount(const IniFile& copy, const IniFile& current, const QString& section)
{
    const QString host = QStringLiteral("HostName");
    const QString user = QStringLiteral("UserName");
    // A key missing on both sides reads as empty twice and so counts as equal. "HOST1 " matches
    // "host1", while the user "Bob" does not match "bob".
    return copy.ReadString(section, host, QString())
                   .trimmed()
                   .compare(current.ReadString(section, host, QString()).trimmed(), Qt::CaseInsensitive) == 0 &&
           copy.ReadString(section, user, QString()).trimmed() ==
               current.ReadString(section, user, QString()).trimmed();
}

// An empty secret of the imported copy takes the value the present file holds, but only for the
// same account: a secret is never handed to a host or user the archive names instead. Each secret
// not kept is named in `lost`.
bool KeepPresentSecrets(const QString& imported, const QString& present, QStringList* lost, QString* error)
{
    // Without a present file there is nothing to carry over, so the imported copy stays as it is.
    if (!QFileInfo::exists(present))
        return true;
    const IniFile current(present);
    IniFile copy(imported);
    const QString file = QFileInfo(present).fileName();
    for (const QString& section : copy.ReadSections()) {
        const bool sameAccount = SameAccount(copy, current, section);
        for (const QString& key : copy.ReadSection(section)) {
            // The loop walks the copy's own keys: a secret the archive fills in wins over the
            // present one, and a key it leaves out altogether is not added.
            if (!IsSecretKey(key.toUtf8()) || !copy.ReadString(section, key, QString()).isEmpty())
                continue;
            const QString value = current.ReadString(section, key, QString());
            // Empty on both sides means nothing is lost, so no notice is due.
            if (value.isEmpty())
                continue;
            if (!sameAccount) {
                lost->append(QStringLiteral("The %1 of [%2] in %3 was not kept: the imported settings name another "
                                            "HostName or UserName. Please enter it again.")
                                 .arg(key, section, file));
                continue;
            }
            if (!copy.WriteString(section, key, value)) {
                *error = copy.ErrorString();
                return false;
            }
        }
    }
    // The merged values go into the unpacked copy, not the present file. A failed write has to
    // stop the import here, before that copy is renamed into place.
    if (!copy.UpdateFile()) {
        *error = copy.ErrorString();
        return false;
    }
    return true;
}

} // namespace

const QStringList& SettingsArchiveMasks()
{
    // Each mask must be "*" followed by an extension, because SettingsEntryProblem cuts off the
    // first character and compares the rest with the end of the name.
    static const QStringList masks = {QStringLiteral("*.ini"), QStringLiteral("*.tee"), QStringLiteral("*.dbg"),
                                      QStringLiteral("*.config"), QStringLiteral("*.fields")};
    return masks;
}

QString ProposedSettingsArchive(const QString& settingsPath)
{
    return settingsPath + QStringLiteral("_Settings.zip");
}

SettingsArchiveResult ExportSettingsArchive(const QString& dataFolder, const QString& archive, bool includePasswords)
{
    SettingsArchiveResult result;
    ZipWriter zip;
    if (!zip.Open(archive)) {
        result.Error = zip.Error();
        return result;
    }
    const QDir folder(dataFolder);
    // The archive may itself lie in the data folder under a matching name such as "backup.ini";
    // its absolute path is compared below so that it is not packed into itself.
    const QString archivePath = QFileInfo(archive).absoluteFilePath();
    for (const QString& mask : SettingsArchiveMasks()) {
        // QDir matches name filters without regard to case unless told otherwise, so "A.INI" is
        // packed too, in line with the case-blind tests used on import.
        const QStringList names = folder.entryList({mask}, QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
        for (const QString& name : names) {
            const QString path = folder.filePath(name);
            // A name may go in only once, since an import refuses an archive that holds the same
            // name twice.
            if (result.Files.contains(name) || QFileInfo(path).absoluteFilePath() == archivePath)
                continue;
            bool added = false;
            if (IsConfigKind(name) && !includePasswords) {
                bool read = false;
                const QByteArray bytes = ReadSettingsBytes(path, &read);
                if (!read) {
                    result.Error = QStringLiteral("Cannot read ") + path;
                    return result;
                }
                added = zip.AddBytes(name, WithoutSecrets(bytes));
            } else {
                added = zip.AddFile(name, path);
            }
            if (!added) {
                result.Error = zip.Error();
                return result;
            }
            result.Files.append(name);
        }
    }
    // The archive counts only once it is committed, so a failure here also withdraws the list of
    // packed names.
    if (!zip.Commit()) {
        result.Error = zip.Error();
        result.Files.clear();
        return result;
    }
    result.Ok = true;
    return result;
}

QString SettingsEntryProblem(const QString& name)
{
    if (name.isEmpty())
        return QStringLiteral("an entry without a name");
    // Both slashes and the colon are refused on every platform, even where a file name could hold
    // them: "a\b.ini" and "C:x.ini" fail as "a/b.ini" does.
    if (name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) || name.contains(QLatin1Char(':')))
        return QStringLiteral("\"%1\" has a folder part").arg(name);
    if (name == QLatin1String(".") || name == QLatin1String(".."))
        return QStringLiteral("\"%1\" names a folder").arg(name);
    for (const QChar c : name)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            return QStringLiteral("\"%1\" holds a control character").arg(name);
    // The name needs at least one character before the extension: for "*.ini" the limit is 4, so
    // ".ini" with 4 characters is refused and "a.ini" with 5 passes.
    for (const QString& mask : SettingsArchiveMasks())
        if (name.endsWith(mask.mid(1), Qt::CaseInsensitive) && name.size() > mask.size() - 1)
            return {};
    return QStringLiteral("\"%1\" is no settings file").arg(name);
}

QString SettingsIniProblem(const QString& file)
{
    const IniFile ini(file);
    const QString name = QFileInfo(file).fileName();
    for (const QString& section : ini.ReadSections()) {
        if (!IniFile::IsValidSectionName(section))
            return QStringLiteral("%1: section [%2] cannot be a settings section").arg(name, section);
        for (const QString& key : ini.ReadSection(section)) {
            if (!IniFile::IsValidKeyName(key))
                return QStringLiteral("%1: key \"%2\" of [%3] cannot be a settings key").arg(name, key, section);
            const QString value = ini.ReadString(section, key, QString());
            // An ini value takes one line; a break inside it could read back as a further key or
            // section.
            if (value.contains(QLatin1Char('\r')) || value.contains(QLatin1Char('\n')))
                return QStringLiteral("%1: the value of \"%2\" in [%3] holds a line break").arg(name, key, section);
        }
    }
    return {};
}

SettingsArchiveResult ImportSettingsArchive(const QString& dataFolder, const QString& archive)
{
    SettingsArchiveResult result;
    ZipReader zip;
    if (!zip.Open(archive, SettingsArchiveMaxEntries)) {
        result.Error = QStringLiteral("Cannot read the settings archive %1: %2").arg(archive, zip.Error());
        return result;
    }

    // 1. Every entry must be a plain settings file name of a settings file's size.
    QStringList names;
    uint64_t stated = 0;
    for (const ZipReader::Entry& entry : zip.Entries()) {
        QString problem =
            entry.Directory ? QStringLiteral("\"%1\" is a folder").arg(entry.Name) : SettingsEntryProblem(entry.Name);
        // An entry that states no size passes here and counts as 0 in the sum; the limit given to
        // ExtractTo holds it instead.
        if (problem.isEmpty() && entry.Size && *entry.Size > SettingsArchiveMaxEntryBytes)
            problem =
                QStringLiteral("\"%1\" is larger than %2 bytes").arg(entry.Name).arg(SettingsArchiveMaxEntryBytes);
        if (!problem.isEmpty()) {
            result.Error = QStringLiteral("Settings archive refused: ") + problem;
            return result;
        }
        if (names.contains(entry.Name)) {
            result.Error = QStringLiteral("Settings archive refused: \"%1\" is in it twice").arg(entry.Name);
            return result;
        }
        stated += entry.Size.value_or(0);
        // Eight entries of 4 MiB reach exactly 32 MiB and pass; one more byte is refused. Testing
        // after each addition keeps the sum far from overflow.
        if (stated > SettingsArchiveMaxTotalBytes) {
            result.Error = QStringLiteral("Settings archive refused: its files hold more than %1 bytes")
                               .arg(SettingsArchiveMaxTotalBytes);
            return result;
        }
        names.append(entry.Name);
    }

    // 2. Unpacked into a folder of their own beside the files they replace, and checked there. The
    // sizes an archive states may lie: the reading stops at the caps whatever they say.
    QTemporaryDir unpacked(QDir(dataFolder).filePath(QStringLiteral(".settings-import-XXXXXX")));
    // The temporary folder deletes itself and what is left in it on every return. Lying inside the
    // data folder, it lets the later renames stay within one file system, which rename needs.
    if (!unpacked.isValid()) {
        result.Error = QStringLiteral("Cannot unpack the settings archive: ") + unpacked.errorString();
        return result;
    }
    uint64_t total = 0;
    // With 30 MiB unpacked the next entry gets 2 MiB, with 10 MiB the full 4 MiB. The inner
    // minimum keeps the unsigned subtraction from wrapping, since the one-byte floor can carry the
    // total past the cap.
    for (const ZipReader::Entry& entry : zip.Entries()) {
        // At least one byte of room: a limit of 0 would mean none.
        const uint64_t room = std::max<uint64_t>(
            1, std::min(SettingsArchiveMaxEntryBytes,
                        SettingsArchiveMaxTotalBytes - std::min(total, SettingsArchiveMaxTotalBytes)));
        uint64_t written = 0;
        const QString error = zip.ExtractTo(entry, SettingsFolderPath(unpacked.path(), entry.Name), room, &written);
        if (!error.isEmpty()) {
            result.Error = QStringLiteral("Settings archive refused: %1: %2").arg(entry.Name, error);
            return result;
        }
        // Counts the bytes really written, not the stated ones, so the room for the next entry
        // shrinks by the true amount.
        total += written;
    }
    for (const QString& name : names) {
        if (!IsIniKind(name))
            continue;
        const QString problem = SettingsIniProblem(SettingsFolderPath(unpacked.path(), name));
        if (!problem.isEmpty()) {
            result.Error = QStringLiteral("Settings archive refused: ") + problem;
            return result;
        }
        QString error;
        // The secrets must be merged before the renames: afterwards the present file that holds
        // them is gone.
        if (IsConfigKind(name) && !KeepPresentSecrets(SettingsFolderPath(unpacked.path(), name),
                                                      SettingsFolderPath(dataFolder, name), &result.Notices, &error)) {
            result.Error = QStringLiteral("Cannot import %1: %2").arg(name, error);
            result.Notices.clear();
            return result;
        }
    }

    // 3. Each file replaces its present one in one step (a link there is replaced, not followed).
    for (const QString& name : names) {
        // This overload reports a failure through the error code instead of throwing.
        std::error_code failure;
        std::filesystem::rename(QFile::encodeName(SettingsFolderPath(unpacked.path(), name)).toStdString(),
                                QFile::encodeName(SettingsFolderPath(dataFolder, name)).toStdString(), failure);
        // Renames already done are not undone; Files names the ones put back before the failure.
        if (failure) {
            result.Error = QStringLiteral("Cannot put %1 into the data folder: %2")
                               .arg(name, QString::fromStdString(failure.message()));
            return result;
        }
        if (!result.Files.contains(name))
            result.Files.append(name);
    }
    result.Ok = true;
    return result;
}
