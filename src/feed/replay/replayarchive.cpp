#include "feed/replay/replayarchive.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <zip.h>
#include <zlib.h>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace {

constexpr qint64 ChunkSize = 1 << 16;

struct ZipCloser
{
    void operator()(zip_t* archive) const { zip_discard(archive); }
};
struct ZipFileCloser
{
    void operator()(zip_file_t* file) const { zip_fclose(file); }
};
using ZipArchive = std::unique_ptr<zip_t, ZipCloser>;
using ZipEntryFile = std::unique_ptr<zip_file_t, ZipFileCloser>;

QString ZipErrorText(int code)
{
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    const QString text = QString::fromUtf8(zip_error_strerror(&error));
    zip_error_fini(&error);
    return text;
}

struct ArchiveEntry
{
    zip_uint64_t index = 0;
    QString name; // as stored
    QString path; // SafeArchiveEntryPath of the name; empty when refused
    bool directory = false;
    std::optional<zip_uint64_t> size;
    std::optional<uint32_t> crc;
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

bool SameBytes(const QString& path, const ArchiveEntry& entry)
{
    if (!entry.size || !entry.crc)
        return false;
    const auto crc = FileCrc(path);
    return crc && crc->first == *entry.crc && crc->second == qint64(*entry.size);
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

// Writes the entry's bytes to `target` (a new file); an error text when it could not.
QString WriteEntry(zip_t* archive, const ArchiveEntry& entry, const QString& target)
{
    ZipEntryFile source(zip_fopen_index(archive, entry.index, 0));
    if (!source)
        return QString::fromUtf8(zip_strerror(archive));
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly))
        return out.errorString();
    std::vector<char> chunk(static_cast<size_t>(ChunkSize));
    for (;;) {
        const zip_int64_t got = zip_fread(source.get(), chunk.data(), zip_uint64_t(chunk.size()));
        if (got < 0) {
            out.cancelWriting();
            return QString::fromUtf8(zip_file_strerror(source.get()));
        }
        if (got == 0)
            break;
        if (out.write(chunk.data(), got) != got) {
            const QString reason = out.errorString();
            out.cancelWriting();
            return reason;
        }
    }
    if (!out.commit())
        return out.errorString();
    return QString();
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
    int code = 0;
    ZipArchive archive(zip_open(QFile::encodeName(zipPath).constData(), ZIP_RDONLY, &code));
    if (!archive) {
        result.error = ZipErrorText(code);
        return result;
    }
    const QString base = QFileInfo(zipPath).absolutePath();
    const QString realBase = RealFolder(base);
    if (realBase.isEmpty()) {
        result.error = QStringLiteral("folder not found");
        return result;
    }

    const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
    std::vector<ArchiveEntry> entries;
    entries.reserve(size_t(count > 0 ? count : 0));
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t stat;
        zip_stat_init(&stat);
        if (zip_stat_index(archive.get(), zip_uint64_t(i), 0, &stat) != 0 || !(stat.valid & ZIP_STAT_NAME))
            continue;
        ArchiveEntry entry;
        entry.index = zip_uint64_t(i);
        entry.name = QString::fromUtf8(stat.name);
        entry.directory = entry.name.endsWith(QLatin1Char('/')) || entry.name.endsWith(QLatin1Char('\\'));
        entry.path = SafeArchiveEntryPath(entry.name);
        if (stat.valid & ZIP_STAT_SIZE)
            entry.size = stat.size;
        if (stat.valid & ZIP_STAT_CRC)
            entry.crc = stat.crc;
        entries.push_back(std::move(entry));
    }

    // The replay entry is chosen among the entries that may be extracted.
    QStringList candidates;
    std::vector<size_t> candidateEntries;
    for (size_t i = 0; i < entries.size(); ++i) {
        if (!entries[i].path.isEmpty() && !entries[i].directory) {
            candidates.append(entries[i].path);
            candidateEntries.push_back(i);
        }
    }
    const int chosen = ChooseReplayEntry(candidates);
    const size_t chosenEntry = chosen >= 0 ? candidateEntries[size_t(chosen)] : entries.size();

    QDir folder(base);
    for (size_t i = 0; i < entries.size(); ++i) {
        const ArchiveEntry& entry = entries[i];
        if (entry.path.isEmpty()) {
            if (!entry.name.isEmpty() && entry.name != QLatin1String("/"))
                result.refused.append(entry.name);
            continue;
        }
        const QString target = base + QLatin1Char('/') + entry.path;
        const QString parent = entry.directory ? target : QFileInfo(target).path();
        if (!folder.mkpath(entry.directory ? entry.path : QFileInfo(entry.path).path())) {
            result.failures.append(entry.name + QStringLiteral(": cannot create the folder"));
            continue;
        }
        // A folder that is a link out of the archive's folder takes nothing.
        if (!InsideFolder(realBase, parent)) {
            result.refused.append(entry.name);
            continue;
        }
        if (entry.directory)
            continue;

        QString written = target;
        const QFileInfo existing(target);
        if (existing.exists() || existing.isSymLink()) {
            if (existing.isFile() && !existing.isSymLink() && SameBytes(target, entry)) {
                result.reused.append(target);
                if (i == chosenEntry)
                    result.replayFile = target;
                continue;
            }
            written = FreeName(target);
        }
        const QString failure = WriteEntry(archive.get(), entry, written);
        if (!failure.isEmpty()) {
            result.failures.append(entry.name + QStringLiteral(": ") + failure);
            continue;
        }
        result.extracted.append(written);
        if (i == chosenEntry)
            result.replayFile = written;
    }
    return result;
}
