#pragma once

// Reads a zip archive with libzip: its entries as stored, and any entry's bytes written to a file
// (a failed extraction leaves no half-written file behind). Names are
// given as stored: callers check them before turning one into a path.
//
// An archive is outside input: the sizes its directory states may lie. Open() can refuse an
// archive with more entries than the caller takes, and ExtractTo() stops reading at a byte limit
// whatever the stated size, so a small archive cannot fill the disk or the memory.

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstdint>
#include <functional>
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

    // Opens the archive and lists its entries. False with the reason in Error(), also when it
    // holds more than `maxEntries` entries (0: no limit). `checked`: the local headers must agree
    // with the directory (a file just written).
    bool Open(const QString& path, uint64_t maxEntries = 0, bool checked = false);
    const QList<Entry>& Entries() const { return entries_; }
    // Writes the entry's bytes to `target` (created or replaced only when complete). The reason
    // when it could not; empty on success. More than `maxBytes` bytes (0: no limit) end the
    // extraction with nothing written; `written`, when given, gets the bytes of a complete entry,
    // or a count above `maxBytes` when the limit ended it. `synced`: the file reaches the disk
    // before it takes its name (a program update). Without, `target` must not exist yet: it is
    // written in place and removed again when the extraction fails, for archives of many files
    // that can be extracted again (a replay archive), where a sync per file would cost more than
    // the extraction itself.
    QString ExtractTo(const Entry& entry, const QString& target, uint64_t maxBytes = 0, uint64_t* written = nullptr,
                      bool synced = true) const;
    // Reads the entry's bytes into `bytes`. The reason when it could not; empty on success. More
    // than `maxBytes` bytes (0: no limit) end the reading with `bytes` left empty, whatever size the
    // archive states.
    QString Read(const Entry& entry, QByteArray* bytes, uint64_t maxBytes) const;
    // Hands the entry's bytes in chunks to `sink`; false from it ends the reading. The reason when
    // the reading ended early; empty on success. `total` gets the bytes read, or a count above
    // `maxBytes` (0: no limit) when the limit ended it.
    QString Stream(const Entry& entry, uint64_t maxBytes, uint64_t* total,
                   const std::function<bool(const char*, qint64)>& sink) const;
    // The entry of that name as stored, or nullptr.
    const Entry* Find(const QString& name) const;
    const QString& Error() const { return error_; }

private:
    struct zip* archive_ = nullptr;
    QList<Entry> entries_;
    QString error_;
};
