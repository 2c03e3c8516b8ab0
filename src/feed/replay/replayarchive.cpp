#include "feed/replay/replayarchive.h"

#include "shared/zipreader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace {

constexpr qint64 ChunkSize = 1 << 16;

struct ArchiveEntry
{
    ZipReader::Entry stored;
    QString path; // SafeArchiveEntryPath of the name; empty when refused
};

// CRC-32 and size of a file on disk; none when it cannot be read.
std::optional<std::pair<uint32_t, qint64>> FileCrc(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    uLong crc = crc32(0L, Z_NULL, 0);
    std::vector<char> chunk(static_cast<size_t>(ChunkSize));
    qint64 total = 0;
    for (;;) {
        const qint64 got = file.read(chunk.data(), ChunkSize);
        if (got < 0)
            return std::nullopt;
        if (got == 0)
            break;
        crc = crc32(crc, reinterpret_cast<const Bytef*>(chunk.data()), uInt(got));
        total += got;
    }
    return std::make_pair(uint32_t(crc), total);
}

bool SameBytes(const QString& path, const ZipReader::Entry& entry)
{
    if (!entry.Size || !entry.Crc || QFileInfo(path).size() != qint64(*entry.Size))
        return false;
    const auto crc = FileCrc(path);
    return crc && crc->first == *entry.Crc && crc->second == qint64(*entry.Size);
}

// The first name of the form "stem (n).suffix" that does not exist yet. `next` remembers, per
// path, the number after the last one given, so many entries of one name cost one try each.
QString FreeName(const QString& path, QHash<QString, int>& next)
{
    const QFileInfo info(path);
    const QString folder = info.path() + QLatin1Char('/');
    const QString stem = info.completeBaseName();
    const QString suffix = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
    auto found = next.find(path);
    if (found == next.end())
        found = next.insert(path, 2);
    int& n = found.value();
    for (;; ++n) {
        const QString candidate = folder + stem + QStringLiteral(" (") + QString::number(n) + QLatin1Char(')') + suffix;
        const QFileInfo free(candidate);
        if (!free.exists() && !free.isSymLink()) {
            ++n;
            return candidate;
        }
    }
}

// The folder as it really is on disk (links resolved), ending in "/".
QString RealFolder(const QString& folder)
{
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    return canonical.isEmpty() ? QString() : canonical + QLatin1Char('/');
}

bool InsideFolder(const QString& realBase, const QString& folder)
{
    const QString real = RealFolder(folder);
    return !real.isEmpty() && real.startsWith(realBase);
}

// Makes the folder `relative` below `base`. Before anything is created, the deepest part that
// exists already is resolved (links followed) and must lie inside the archive's folder; then the
// missing parts are made one by one, each recorded in `created`. False when the folder leads out
// or cannot be made.
bool MakeFolderInside(const QString& base, const QString& realBase, const QString& relative, QStringList& created)
{
    const QStringList parts = relative.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    qsizetype existing = parts.size();
    QString deepest;
    for (; existing >= 0; --existing) {
        deepest = base;
        for (qsizetype i = 0; i < existing; ++i)
            deepest += QLatin1Char('/') + parts[i];
        const QFileInfo info(deepest);
        if (info.exists() || info.isSymLink())
            break;
    }
    if (existing < 0 || !QFileInfo(deepest).isDir() || !InsideFolder(realBase, deepest))
        return false;
    QString folder = deepest;
    for (qsizetype i = existing; i < parts.size(); ++i) {
        folder += QLatin1Char('/') + parts[i];
        if (!QDir().mkdir(folder))
            return false;
        created.append(folder);
    }
    return true;
}

} // namespace

QString SafeArchiveEntryPath(const QString& entryName)
{
    QString name = entryName;
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (name.isEmpty() || name.startsWith(QLatin1Char('/')))
        return QString();
    QStringList parts;
    for (const QString& part : name.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (part == QLatin1String("."))
            continue;
        if (part == QLatin1String("..")) {
            if (parts.isEmpty())
                return QString();
            parts.removeLast();
            continue;
        }
        parts.append(part);
    }
    return parts.join(QLatin1Char('/'));
}

int ChooseReplayEntry(const QStringList& names)
{
    for (const QLatin1String suffix : {QLatin1String(".log"), QLatin1String(".txt")}) {
        for (qsizetype i = 0; i < names.size(); ++i) {
            if (names[i].endsWith(suffix, Qt::CaseInsensitive))
                return int(i);
        }
    }
    return -1;
}

ReplayArchiveExtraction ExtractReplayArchive(const QString& zipPath, const ReplayArchiveLimits& limits)
{
    ReplayArchiveExtraction result;
    ZipReader archive;
    if (!archive.Open(zipPath, limits.MaxEntries)) {
        result.error = archive.Error();
        return result;
    }
    const QString base = QFileInfo(zipPath).absolutePath();
    const QString realBase = RealFolder(base);
    if (realBase.isEmpty()) {
        result.error = QStringLiteral("folder not found");
        return result;
    }

    // The sizes the archive states are checked before anything is written; the extraction stops
    // at the caps too, whatever they state.
    std::vector<ArchiveEntry> entries;
    entries.reserve(size_t(archive.Entries().size()));
    uint64_t stated = 0;
    for (const ZipReader::Entry& stored : archive.Entries()) {
        const uint64_t size = stored.Size.value_or(0);
        stated += size;
        if (size > limits.MaxEntryBytes || stated > limits.MaxTotalBytes) {
            result.error =
                size > limits.MaxEntryBytes
                    ? QStringLiteral("\"%1\" holds more than %2 bytes").arg(stored.Name).arg(limits.MaxEntryBytes)
                    : QStringLiteral("its entries hold more than %1 bytes").arg(limits.MaxTotalBytes);
            return result;
        }
        entries.push_back(ArchiveEntry{stored, SafeArchiveEntryPath(stored.Name)});
    }

    QStringList createdFolders;
    QStringList writtenNames; // the entry paths of the files written or reused, in entry order
    QStringList writtenFiles;
    QHash<QString, int> nextFree;
    uint64_t total = 0;
    for (const ArchiveEntry& entry : entries) {
        const QString& name = entry.stored.Name;
        const bool directory = entry.stored.Directory;
        if (entry.path.isEmpty()) {
            if (!name.isEmpty() && name != QLatin1String("/"))
                result.refused.append(name);
            continue;
        }
        const QString target = base + QLatin1Char('/') + entry.path;
        // A folder that leads out of the archive's folder (through a link) takes nothing, and no
        // folder is made through it.
        if (!MakeFolderInside(base, realBase, directory ? entry.path : QFileInfo(entry.path).path(), createdFolders)) {
            result.refused.append(name);
            continue;
        }
        if (directory)
            continue;

        QString written = target;
        const QFileInfo existing(target);
        if (existing.exists() || existing.isSymLink()) {
            if (existing.isFile() && !existing.isSymLink() && SameBytes(target, entry.stored)) {
                result.reused.append(target);
                writtenNames.append(entry.path);
                writtenFiles.append(target);
                continue;
            }
            written = FreeName(target, nextFree);
        }
        // At least one byte of room: a limit of 0 would mean none.
        const uint64_t room = std::max<uint64_t>(
            1, std::min(limits.MaxEntryBytes, limits.MaxTotalBytes - std::min(total, limits.MaxTotalBytes)));
        uint64_t bytes = 0;
        // Not synced file by file: the archive stays, and can be extracted again.
        const QString failure = archive.ExtractTo(entry.stored, written, room, &bytes, false);
        if (!failure.isEmpty() && bytes > room) {
            // Past a cap: the whole archive is refused and what it wrote goes again.
            for (const QString& file : std::as_const(result.extracted))
                QFile::remove(file);
            for (auto folder = createdFolders.crbegin(); folder != createdFolders.crend(); ++folder)
                QDir().rmdir(*folder);
            result = ReplayArchiveExtraction{};
            result.error = name + QStringLiteral(": ") + failure;
            return result;
        }
        if (!failure.isEmpty()) {
            result.failures.append(name + QStringLiteral(": ") + failure);
            continue;
        }
        total += bytes;
        result.extracted.append(written);
        writtenNames.append(entry.path);
        writtenFiles.append(written);
    }
    // The replay file is one the extraction wrote (or found with the same bytes).
    const int chosen = ChooseReplayEntry(writtenNames);
    if (chosen >= 0)
        result.replayFile = writtenFiles[chosen];
    return result;
}
