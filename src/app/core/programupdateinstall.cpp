// The install of a downloaded program update (ProgramUpdater::InstallUpdate) and the install that
// follows a start with "INSTALLING".

#include "app/core/programupdater.h"
#include "shared/platform/elevation.h"
#include "shared/startup.h"
#include "shared/zipreader.h"

#include <QFile>
#include <QFileInfo>

namespace {

// An entry name that stays inside the folder it is extracted to: no absolute name, no "\", no ".."
// step, no drive letter.
bool UpdateEntryStaysInside(const QString& name)
{
    // The length test must come before at(1), which needs a second character. For example /a, a\b
    // and C:a are all refused here.
    if (name.isEmpty() || name.startsWith(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) ||
        (name.size() > 1 && name.at(1) == QLatin1Char(':')))
        return false;
    // Whole steps are compared, so a/../b is refused while a..b/c passes.
    for (const QString& part : name.split(QLatin1Char('/')))
        if (part == QLatin1String(".."))
            return false;
    return true;
}

} // namespace

// Returns the program's name once it lies in the download folder, else an empty string. In that
// case firstName tells the caller why: empty means a failure already logged, filled means the
// archive has files but not the program. The caller must pass firstName in empty.
QString ProgramUpdater::ExtractProgramEntry(const QString& zipPath, const QString& programName, QString& firstName)
{
    const QString zipName = QFileInfo(zipPath).fileName();
    ZipReader archive;
    if (!archive.Open(zipPath, MaxArchiveEntries)) {
        AddLog(QStringLiteral("*** ") + zipName + QStringLiteral(" cannot be read as a zip archive: ") +
               archive.Error());
        return QString();
    }
    const ZipReader::Entry* program = nullptr;
    // All entries are looked at before anything is extracted, so one bad name late in the archive
    // still stops the whole of it.
    for (const ZipReader::Entry& entry : archive.Entries()) {
        if (!UpdateEntryStaysInside(entry.Name)) {
            AddLog(QStringLiteral("*** ") + zipName + QStringLiteral(" holds the entry \"") + entry.Name +
                   QStringLiteral("\" outside its folder: the archive is refused and nothing is extracted."));
            return QString();
        }
        if (entry.Directory)
            continue;
        if (firstName.isEmpty())
            firstName = entry.Name;
        // The full entry name must match, including letter case: sub/prog.exe is not prog.exe. Of
        // several equal names the first is taken.
        if (!program && entry.Name == programName)
            program = &entry;
    }
    if (firstName.isEmpty()) {
        AddLog(QStringLiteral("*** ") + zipName + QStringLiteral(" holds no file."));
        return QString();
    }
    if (!program)
        return QString();
    const QString failure = archive.ExtractTo(*program, DownloadFolder() + programName, MaxProgramBytes);
    if (!failure.isEmpty()) {
        AddLog(QStringLiteral("*** ") + programName + QStringLiteral(" cannot be extracted from ") + zipName +
               QStringLiteral(": ") + failure);
        // Cleared so that the caller sees a failure here and not an archive with a different
        // program in it.
        firstName.clear();
        return QString();
    }
    return programName;
}

// Replaces the program file with the downloaded one and starts it. True means the new file is in
// place, even if it could not be started; false means the program was not replaced.
bool ProgramUpdater::InstallUpdate()
{
    QString name = UpdateFileName();
    if (name.isEmpty())
        return false;
    const QString folder = DownloadFolder();
    const QString program = Program();
    const QString programName = QFileInfo(program).fileName();
    AddLog(QStringLiteral("Installing ") + name);

    // The downloaded file is checked again: it may have changed on disk since the download.
    if (!MatchesPublishedDigest(folder + name, name)) {
        installEnabled_ = false;
        emit changed();
        return false;
    }

    // The digest belongs to the downloaded archive, so it is checked before the archive is opened.
    if (name.endsWith(QStringLiteral(".zip"), Qt::CaseInsensitive)) {
        AddLog(QStringLiteral("Decompressing ") + name);
        QString firstName;
        const QString extracted = ExtractProgramEntry(folder + name, programName, firstName);
        if (extracted.isEmpty() && firstName.isEmpty())
            return false;
        // From here name is the file to be moved into place. The first entry's name serves only
        // for the mismatch message below.
        name = extracted.isEmpty() ? firstName : extracted;
    }

    // Only the program itself is installed; any other file is neither run nor opened.
    if (name != programName) {
        const QString text = QStringLiteral("Different filename: ") + name + QStringLiteral("<>") + programName +
                             QStringLiteral(" (") + program + QLatin1Char(')');
        Message(text);
        AddLog(text + QStringLiteral(". Nothing is installed or run."));
        return false;
    }

    // The program's folder must take the new file; otherwise the download stays for a later try.
    const QFileInfo programInfo(program);
    // The folder counts as well as the file, because the renames below add and remove names in it.
    if (!programInfo.isWritable() || !QFileInfo(programInfo.absolutePath()).isWritable()) {
        AddLog(QStringLiteral("*** The update cannot be installed here: ") + program +
               QStringLiteral(" or its folder cannot be written to. The download stays in ") + folder + name +
               QLatin1Char('.'));
        // The elevated copy comes back through ContinueInstall. A process that is already elevated
        // does not ask again, which would otherwise restart it in a loop. This process has
        // installed nothing, so it returns false in both cases.
        if (!IsProcessElevated()) {
            AddLog(QStringLiteral("Please Run As administrator to update the software."));
            if (!RunElevated(program, QStringLiteral("INSTALLING")))
                AddLog(QStringLiteral("Restarting in Administrator Mode is not available: please replace ") + program +
                       QStringLiteral(" with ") + folder + name + QStringLiteral(" by hand."));
        }
        return false;
    }

    AddLog(QStringLiteral("Updating ") + name);
    const QString backup =
        programInfo.absolutePath() + QLatin1Char('/') + VersionBackupName(program, currentversion.trimmed());
    // QFile::rename does not overwrite, so a backup left from an earlier try with the same version
    // has to go before the current program can take its name.
    if (QFileInfo::exists(backup)) {
        if (!QFile::remove(backup)) {
            const QString text = QStringLiteral("*** Unable to delete previous backup: ") + backup +
                                 QStringLiteral(" Please delete file and try again.");
            AddLog(text);
            Message(text);
            return false;
        }
        AddLog(QStringLiteral("Previous version backup found. Delete backup file: ") + backup);
    }
    const QString renamed = QStringLiteral("Previous version found. Rename previous version to backup file from: ") +
                            program + QStringLiteral(" to ") + backup;
    // The old program is moved aside, not deleted, so it can be brought back if the next move
    // fails.
    if (!Move(program, backup)) {
        AddLog(QStringLiteral("*** ") + renamed + QStringLiteral(" failed."));
        Message(QStringLiteral("*** Unable to rename current version: ") + program +
                QStringLiteral(". Please move, rename or delete file and try again."));
        return false;
    }
    AddLog(renamed);

    const QString moved =
        QStringLiteral("Rename downloaded file from: ") + folder + name + QStringLiteral(" to ") + program;
    if (Move(folder + name, program)) {
        // Adds the owner's right to execute to the rights the file already has, since a downloaded
        // file need not have it.
        QFile::setPermissions(program, QFile::permissions(program) | QFileDevice::ExeOwner);
        AddLog(moved + QStringLiteral(". Update software."));
    } else {
        AddLog(QStringLiteral("*** ") + moved + QStringLiteral(" failed."));
    }

    // The program's name was freed above, so a file missing here means the second move failed, and
    // the backup gets its old name back.
    if (!QFileInfo::exists(program)) {
        AddLog(QStringLiteral("Updated file (") + program +
               QStringLiteral(" not found. Revert back to previous version."));
        if (!Move(backup, program))
            AddLog(QStringLiteral("*** ") + backup + QStringLiteral(" cannot be moved back to ") + program +
                   QLatin1Char('.'));
        AddLog(QStringLiteral("Please try again with Run As Administrator."));
        installEnabled_ = false;
        emit changed();
        return false;
    }

    // The download has been moved away, so there is nothing left to install a second time.
    installEnabled_ = false;
    emit changed();
    AddLog(QStringLiteral("Restarting Application"));
    // An unset StartProgram counts as a failed start. The result is still true, because the file
    // itself has been replaced.
    if (!StartProgram || !StartProgram(program, {QStringLiteral("-UPDATING")})) {
        AddLog(QStringLiteral("*** ") + program + QStringLiteral(" could not be started. Please start it by hand."));
        return true;
    }
    AddLog(QStringLiteral("If this window does not close within 30 seconds, please close the program manually."));
    if (EndProgram)
        EndProgram();
    return true;
}

// A newly started process knows neither the address nor the digest, so the check is run again to
// fetch them before the file on disk is judged. done is called whether or not anything was
// installed.
void ProgramUpdater::ContinueInstall(std::function<void()> done)
{
    CheckUpdate([this, done] {
        const QString name = updateurl.isEmpty() ? QString() : UpdateFileName();
        // An empty address is sorted out first, so UpdateFileName is not asked and logs nothing.
        // The digest is tested only for a file that exists.
        if (!name.isEmpty() && QFileInfo::exists(DownloadFolder() + name) &&
            MatchesPublishedDigest(DownloadFolder() + name, name)) {
            installEnabled_ = true;
            emit changed();
            AddLog(QStringLiteral("Update downloaded and ready to install."));
            InstallUpdate();
        }
        if (done)
            done();
    });
}
