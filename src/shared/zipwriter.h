#pragma once

// Writes a zip archive with libzip: entries from files or from bytes, each stored at the highest
// compression level under the name given ("/"-separated, UTF-8). Nothing is on disk under the
// archive's name until Commit() succeeds; a failed or abandoned archive leaves no file behind
// (an existing file of that name is replaced only by a complete archive).

#include <QByteArray>
#include <QString>

#include <cstdint>

struct zip;

class ZipWriter
{
public:
    ZipWriter() = default;
    ~ZipWriter(); // abandons an archive not committed
    ZipWriter(const ZipWriter&) = delete;
    ZipWriter& operator=(const ZipWriter&) = delete;

    // Starts a new archive at `path`. False with the reason in Error().
    bool Open(const QString& path);
    // Adds the file's first `bytes` bytes (all when negative) under `name`; the file is read at
    // Commit(). False with the reason.
    bool AddFile(const QString& name, const QString& path, int64_t bytes = -1);
    // Adds the bytes under `name`.
    bool AddBytes(const QString& name, const QByteArray& bytes);
    // Writes the archive. False with the reason; no archive is left then.
    bool Commit();
    // Drops the archive without writing it.
    void Abandon();

    int Entries() const { return entries_; }
    const QString& Error() const { return error_; }

private:
    bool Add(const QString& name, struct zip_source* source, const QString& what);

    struct zip* archive_ = nullptr;
    QString path_;
    QString error_;
    int entries_ = 0;
};
