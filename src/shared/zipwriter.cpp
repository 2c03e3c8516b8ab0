/*
 * Collects entries for a new zip archive and has libzip write them all in Commit(). Open() starts
 * the archive, AddFile() and AddBytes() each make a libzip source and hand it to Add(), and
 * Commit() or Abandon() ends it. A null `archive_` means that none is open; adding and committing
 * then return false.
 */
#include "shared/zipwriter.h"

#include <QFile>

#include <zip.h>

#include <cstdlib>
#include <cstring>

namespace {

QString ArchiveError(zip_t* archive)
{
    return archive ? QString::fromUtf8(zip_strerror(archive)) : QString();
}

} // namespace

ZipWriter::~ZipWriter()
{
    Abandon();
}

bool ZipWriter::Open(const QString& path)
{
    Abandon();
    path_ = path;
    error_.clear();
    entries_ = 0;
    int code = 0;
    archive_ = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!archive_) {
        zip_error_t error;
        zip_error_init_with_code(&error, code);
        error_ = path + QStringLiteral(": ") + QString::fromUtf8(zip_error_strerror(&error));
        zip_error_fini(&error);
        return false;
    }
    return true;
}

bool ZipWriter::Add(const QString& name, zip_source_t* source, const QString& what)
{
    if (!source) {
        error_ = what + QStringLiteral(": ") + ArchiveError(archive_);
        return false;
    }
    const QByteArray stored = name.toUtf8();
    const zip_int64_t index = zip_file_add(archive_, stored.constData(), source, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8);
    // The archive takes over the source only when the add succeeds; after a failure it still
    // belongs to this method and must be freed.
    if (index < 0) {
        zip_source_free(source);
        error_ = what + QStringLiteral(": ") + ArchiveError(archive_);
        return false;
    }
    zip_set_file_compression(archive_, zip_uint64_t(index), ZIP_CM_DEFLATE, 9);
    ++entries_;
    return true;
}

bool ZipWriter::AddFile(const QString& name, const QString& path, int64_t bytes)
{
    if (!archive_)
        return false;
    const QByteArray local = QFile::encodeName(path);
    return Add(name, zip_source_file(archive_, local.constData(), 0, bytes < 0 ? -1 : bytes), path);
}

bool ZipWriter::AddBytes(const QString& name, const QByteArray& bytes)
{
    if (!archive_)
        return false;
    // libzip reads the buffer at commit and frees it then (the last argument).
    void* copy = malloc(size_t(bytes.size()) + 1);
    // The extra byte in the request keeps an empty array from asking for zero bytes, where
    // malloc() may return null and look like a lack of memory.
    if (!copy) {
        error_ = name + QStringLiteral(": out of memory");
        return false;
    }
    memcpy(copy, bytes.constData(), size_t(bytes.size()));
    zip_source_t* source = zip_source_buffer(archive_, copy, zip_uint64_t(bytes.size()), 1);
    // Without a source nothing has taken over the buffer, so it is freed here; Add() then reports
    // the null source.
    if (!source)
        free(copy);
    return Add(name, source, name);
}

bool ZipWriter::Commit()
{
    if (!archive_)
        return false;
    // A successful zip_close() frees the archive, a failed one leaves it open. The error text is
    // therefore read first and the archive discarded after.
    if (zip_close(archive_) != 0) {
        error_ = path_ + QStringLiteral(": ") + ArchiveError(archive_);
        zip_discard(archive_);
        archive_ = nullptr;
        return false;
    }
    archive_ = nullptr;
    return true;
}

void ZipWriter::Abandon()
{
    if (archive_) {
        zip_discard(archive_);
        archive_ = nullptr;
    }
}
