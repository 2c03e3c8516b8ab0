#pragma once

// Reads a zip archive with libzip: its entries as stored, and any entry's bytes written to a file
// (through a save file, so a failed extraction leaves no half-written file behind). Names are
// given as stored: callers check them before turning one into a path.

#include <QList>
#include <QString>

#include <cstdint>
#include <optional>

struct zip;

class ZipReader
{
public:
    struct Entry
    {
        uint64_t Index = 0;
        QString Name;           // as stored ("/"-separated, UTF-8)
        bool Directory = false; // the name ends with "/" or "\"
        std::optional<uint64_t> Size;
        std::optional<uint32_t> Crc;
    };

    ZipReader() = default;
    ~ZipReader();
    ZipReader(const ZipReader&) = delete;
    ZipReader& operator=(const ZipReader&) = delete;

    // Opens the archive and lists its entries. False with the reason in Error().
    bool Open(const QString& path);
    const QList<Entry>& Entries() const { return entries_; }
    // Writes the entry's bytes to `target` (created or replaced only when complete). The reason
    // when it could not; empty on success.
    QString ExtractTo(const Entry& entry, const QString& target) const;
    const QString& Error() const { return error_; }

private:
    struct zip* archive_ = nullptr;
    QList<Entry> entries_;
    QString error_;
};
