/*
 * Opens a zip archive through libzip, lists its named entries, and passes an entry's unpacked
 * bytes on in chunks. Extraction to a file and reading into memory both run on Stream(), which
 * counts the bytes really unpacked against the limit; they differ in where the chunks go and in
 * how a partial result is dropped. Open() must succeed before entries can be read, and a new
 * Open() replaces both the archive and the list.
 */
#include "shared/zipreader.h"

#include <QFile>
#include <QSaveFile>

#include <zip.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

namespace {

constexpr qint64 ZipReaderChunk = 1 << 16;

struct ZipReaderFileCloser
{
    void operator()(zip_file_t* file) const { zip_fclose(file); }
};

} // namespace

ZipReader::~ZipReader()
{
    if (archive_)
        zip_discard(archive_);
}

bool ZipReader::Open(const QString& path, uint64_t maxEntries, bool checked)
{
    if (archive_) {
        zip_discard(archive_);
        archive_ = nullptr;
    }
    entries_.clear();
    error_.clear();
    int code = 0;
    archive_ = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY | (checked ? ZIP_CHECKCONS : 0), &code);
    // libzip gives only a code when there is no archive to ask, so a temporary error object turns
    // it into text and is released again.
    if (!archive_) {
        zip_error_t error;
        zip_error_init_with_code(&error, code);
        error_ = QString::fromUtf8(zip_error_strerror(&error));
        zip_error_fini(&error);
        return false;
    }
    const zip_int64_t count = zip_get_num_entries(archive_, 0);
    // The count is compared before the list is built; `count > 0` keeps a negative result from
    // turning into a huge unsigned number.
    if (maxEntries > 0 && count > 0 && uint64_t(count) > maxEntries) {
        error_ = QStringLiteral("it holds %1 entries, more than the %2 it may hold").arg(count).arg(maxEntries);
        zip_discard(archive_);
        archive_ = nullptr;
        return false;
    }
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t stat;
        zip_stat_init(&stat);
        // An entry without a readable name is left out, so a position in `entries_` can differ
        // from the archive's index: if entry 1 of 0 to 2 is skipped, the list holds Index 0 and 2.
        // Reading therefore goes by Index.
        if (zip_stat_index(archive_, zip_uint64_t(i), 0, &stat) != 0 || !(stat.valid & ZIP_STAT_NAME))
            continue;
        Entry entry;
        entry.Index = uint64_t(i);
        entry.Name = QString::fromUtf8(stat.name);
        entry.Directory = entry.Name.endsWith(QLatin1Char('/')) || entry.Name.endsWith(QLatin1Char('\\'));
        if (stat.valid & ZIP_STAT_SIZE)
            entry.Size = stat.size;
        if (stat.valid & ZIP_STAT_CRC)
            entry.Crc = stat.crc;
        entries_.append(entry);
    }
    return true;
}

namespace {

// The file an entry is written to: a save file (synced, then named), or without a sync the new
// file itself, removed again when cancelled.
class EntryFile
{
public:
    // Exactly one of the two members is filled here and stays so; the other methods choose by
    // whether `save_` is set.
    EntryFile(const QString& target, bool synced)
    {
        if (synced)
            save_.emplace(target);
        else
            plain_.emplace(target);
    }
    QFileDevice& Device() { return save_ ? static_cast<QFileDevice&>(*save_) : *plain_; }
    bool Open()
    {
        // NewOnly makes the open fail when the target exists, so the file Cancel() removes is one
        // that this object created.
        return save_ ? save_->open(QIODevice::WriteOnly) : plain_->open(QIODevice::WriteOnly | QIODevice::NewOnly);
    }
    void Cancel()
    {
        if (save_) {
            save_->cancelWriting();
        } else {
            plain_->close();
            plain_->remove();
        }
    }
    bool Commit()
    {
        if (save_)
            return save_->commit();
        // flush() reports a failed write of the buffered bytes, which close() has no result for;
        // an incomplete file is then removed.
        if (plain_->flush()) {
            plain_->close();
            return true;
        }
        Cancel();
        return false;
    }
    QString ErrorString() const { return save_ ? save_->errorString() : plain_->errorString(); }

private:
    std::optional<QSaveFile> save_;
    std::optional<QFile> plain_;
};

} // namespace

QString ZipReader::Stream(const Entry& entry, uint64_t maxBytes, uint64_t* total,
                          const std::function<bool(const char*, qint64)>& sink) const
{
    *total = 0;
    if (!archive_)
        return QStringLiteral("no archive is open");
    // The stated size only serves to refuse early. The loop below counts for itself, as an entry
    // may unpack to more than it states.
    if (maxBytes > 0 && entry.Size && *entry.Size > maxBytes) {
        *total = *entry.Size;
        return QStringLiteral("%1 bytes, more than the %2 allowed").arg(*entry.Size).arg(maxBytes);
    }
    std::unique_ptr<zip_file_t, ZipReaderFileCloser> source(zip_fopen_index(archive_, entry.Index, 0));
    if (!source)
        return QString::fromUtf8(zip_strerror(archive_));
    std::vector<char> chunk(static_cast<size_t>(ZipReaderChunk));
    for (;;) {
        const zip_int64_t got = zip_fread(source.get(), chunk.data(), zip_uint64_t(chunk.size()));
        if (got < 0)
            return QString::fromUtf8(zip_file_strerror(source.get()));
        if (got == 0)
            return QString();
        *total += uint64_t(got);
        // Tested before the sink gets the chunk, so the sink never receives more than `maxBytes`.
        // With a limit of 100000 and full chunks of 65536 bytes, the second brings the total to
        // 131072 and is not handed on.
        if (maxBytes > 0 && *total > maxBytes)
            return QStringLiteral("more than the %1 bytes allowed").arg(maxBytes);
        if (!sink(chunk.data(), got))
            return QStringLiteral("the bytes could not be stored");
    }
}

QString ZipReader::ExtractTo(const Entry& entry, const QString& target, uint64_t maxBytes, uint64_t* written,
                             bool synced) const
{
    if (!archive_)
        return QStringLiteral("no archive is open");
    // Stream() makes the same test, but here it comes before the target is opened, so a refused
    // entry creates no file.
    if (maxBytes > 0 && entry.Size && *entry.Size > maxBytes) {
        if (written)
            *written = *entry.Size;
        return QStringLiteral("%1 bytes, more than the %2 allowed").arg(*entry.Size).arg(maxBytes);
    }
    EntryFile file(target, synced);
    if (!file.Open())
        return file.ErrorString();
    QFileDevice& out = file.Device();
    QString writeError;
    uint64_t total = 0;
    const QString error = Stream(entry, maxBytes, &total, [&out, &writeError](const char* data, qint64 size) {
        if (out.write(data, size) == size)
            return true;
        // Stream() knows only that the sink refused; the device's own reason is kept here and
        // returned in place of that general text.
        writeError = out.errorString();
        return false;
    });
    if (!error.isEmpty()) {
        if (written && maxBytes > 0 && total > maxBytes)
            *written = total;
        file.Cancel();
        return writeError.isEmpty() ? error : writeError;
    }
    if (!file.Commit())
        return file.ErrorString();
    if (written)
        *written = total;
    return QString();
}

QString ZipReader::Read(const Entry& entry, QByteArray* bytes, uint64_t maxBytes) const
{
    bytes->clear();
    // The stated size is used to reserve memory only up to 64 MiB (67108864 bytes). Above that the
    // array grows with the bytes that really arrive, so a false size cannot claim a large block at
    // the start.
    if (entry.Size && *entry.Size <= uint64_t{64} << 20)
        bytes->reserve(static_cast<qsizetype>(maxBytes > 0 ? std::min(*entry.Size, maxBytes) : *entry.Size));
    uint64_t total = 0;
    const QString error = Stream(entry, maxBytes, &total, [bytes](const char* data, qint64 size) {
        bytes->append(data, size);
        return true;
    });
    // Assigning a new array also gives up the reserved memory and the chunks gathered before the
    // failure.
    if (!error.isEmpty())
        *bytes = QByteArray();
    return error;
}

const ZipReader::Entry* ZipReader::Find(const QString& name) const
{
    // The comparison is case-sensitive and the first of several equal names wins. The pointer
    // refers into `entries_`, so it holds only until the next Open() or the end of the reader.
    for (const Entry& entry : entries_)
        if (entry.Name == name)
            return &entry;
    return nullptr;
}
