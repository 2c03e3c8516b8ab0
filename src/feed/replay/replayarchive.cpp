#include "feed/replay/replayarchive.h"

#include "shared/zipreader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <zlib.h>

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
    if (!entry.Size || !entry.Crc)
        return false;
    const auto crc = FileCrc(path);
    return crc && crc->first == *entry.Crc && crc->second == qint64(*entry.Size);
}

// The first name of the form "stem (n).suffix" that does not exist yet.
QString FreeName(const QString& path)
{
    const QFileInfo info(path);
    const QString folder = info.path() + QLatin1Char('/');
    const QString stem = info.completeBaseName();
    const QString suffix = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
    for (int n = 2;; ++n) {
        const QString candidate = folder + stem + QStringLiteral(" (") + QString::number(n) + QLatin1Char(')') + suffix;
        if (!QFileInfo::exists(candidate))
            return candidate;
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

ReplayArchiveExtraction ExtractReplayArchive(const QString& zipPath)
{
    ReplayArchiveExtraction result;
    ZipReader archive;
    if (!archive.Open(zipPath)) {
        result.error = archive.Error();
        return result;
    }
    const QString base = QFileInfo(zipPath).absolutePath();
    const QString realBase = RealFolder(base);
    if (realBase.isEmpty()) {
        result.error = QStringLiteral("folder not found");
        return result;
    }

    std::vector<ArchiveEntry> entries;
    entries.reserve(size_t(archive.Entries().size()));
    for (const ZipReader::Entry& stored : archive.Entries())
        entries.push_back(ArchiveEntry{stored, SafeArchiveEntryPath(stored.Name)});

    // The replay entry is chosen among the entries that may be extracted.
    QStringList candidates;
    std::vector<size_t> candidateEntries;
    for (size_t i = 0; i < entries.size(); ++i) {
        if (!entries[i].path.isEmpty() && !entries[i].stored.Directory) {
            candidates.append(entries[i].path);
            candidateEntries.push_back(i);
        }
    }
    const int chosen = ChooseReplayEntry(candidates);
    const size_t chosenEntry = chosen >= 0 ? candidateEntries[size_t(chosen)] : entries.size();

    QDir folder(base);
    for (size_t i = 0; i < entries.size(); ++i) {
        const ArchiveEntry& entry = entries[i];
        const QString& name = entry.stored.Name;
        const bool directory = entry.stored.Directory;
        if (entry.path.isEmpty()) {
            if (!name.isEmpty() && name != QLatin1String("/"))
                result.refused.append(name);
            continue;
        }
        const QString target = base + QLatin1Char('/') + entry.path;
        const QString parent = directory ? target : QFileInfo(target).path();
        if (!folder.mkpath(directory ? entry.path : QFileInfo(entry.path).path())) {
            result.failures.append(name + QStringLiteral(": cannot create the folder"));
            continue;
        }
        // A folder that is a link out of the archive's folder takes nothing.
        if (!InsideFolder(realBase, parent)) {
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
                if (i == chosenEntry)
                    result.replayFile = target;
                continue;
            }
            written = FreeName(target);
        }
        const QString failure = archive.ExtractTo(entry.stored, written);
        if (!failure.isEmpty()) {
            result.failures.append(name + QStringLiteral(": ") + failure);
            continue;
        }
        result.extracted.append(written);
        if (i == chosenEntry)
            result.replayFile = written;
    }
    return result;
}
