/*
 * Deletes a folder's files by mask and reports what became of each match. The files to keep are
 * first turned into identities, and each match is compared by its own identity before it is
 * removed.
 */
#include "shared/foldercleanup.h"

#include "shared/apppaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

namespace {

// The same file however it is named: the canonical path when it exists, else the clean absolute one.
QString CleanupIdentity(const QString& path)
{
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
}

} // namespace

std::vector<FolderCleanupEntry> DeleteFolderFiles(const QString& folder, const QStringList& masks,
                                                  const QStringList& keep)
{
    // Compared as identities, a kept file is recognised even when its path is relative or leads
    // through a linked folder.
    QSet<QString> kept;
    for (const QString& path : keep)
        if (!path.isEmpty())
            kept.insert(CleanupIdentity(path));
    std::vector<FolderCleanupEntry> entries;
    const QDir dir(folder);
    const QString prefix = WithSeparator(folder);
    for (const QString& mask : masks) {
        // The folder is listed anew for each mask: a file already deleted does not come up again,
        // a kept one is reported under each mask it matches.
        const QFileInfoList files = dir.entryInfoList({mask}, QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDir::Name);
        for (const QFileInfo& file : files) {
            if (!file.isFile() || file.isSymLink())
                continue;
            FolderCleanupEntry entry{prefix + file.fileName(), false};
            if (!kept.contains(CleanupIdentity(file.filePath())))
                entry.deleted = QFile::remove(file.filePath());
            entries.push_back(std::move(entry));
        }
    }
    return entries;
}

QString FolderCleanupText(const FolderCleanupEntry& entry)
{
    return (entry.deleted ? QStringLiteral("Deleted: ") : QStringLiteral("Not Deleted: ")) + entry.path;
}
