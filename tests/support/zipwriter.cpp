#include "support/zipwriter.h"

#include <QFile>

#include <zip.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <set>

namespace {

// A stand-in as long as `name` that no other entry has: libzip refuses a second entry of one name,
// so a repeated name is written under its stand-in and put back into the finished archive.
std::string StandIn(const std::string& name, int number)
{
    std::string text(1, '`');
    text += std::to_string(number);
    if (text.size() > name.size())
        return std::string();
    text.resize(name.size(), '`');
    return text;
}

} // namespace

bool WriteZip(const QString& path, const ZipEntries& entries)
{
    int code = 0;
    zip_t* archive = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!archive)
        return false;
    std::set<std::string> names;
    std::map<std::string, std::string> standIns; // stand-in, the name it stands for
    for (const auto& [name, bytes] : entries) {
        std::string written = name;
        if (!names.insert(name).second) {
            written = StandIn(name, int(standIns.size()));
            if (written.empty() || names.count(written) > 0) {
                zip_discard(archive);
                return false;
            }
            standIns.emplace(written, name);
        }
        void* copy = std::malloc(bytes.size() + 1);
        std::memcpy(copy, bytes.data(), bytes.size());
        zip_source_t* source = zip_source_buffer(archive, copy, bytes.size(), 1);
        if (!source || zip_file_add(archive, written.c_str(), source, ZIP_FL_ENC_UTF_8) < 0) {
            zip_source_free(source);
            zip_discard(archive);
            return false;
        }
    }
    if (zip_close(archive) != 0)
        return false;
    if (standIns.empty())
        return true;
    // Each stand-in is in the entry's local header and in the central directory.
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        return false;
    QByteArray bytes = file.readAll();
    for (const auto& [standIn, name] : standIns)
        bytes.replace(QByteArray::fromStdString(standIn), QByteArray::fromStdString(name));
    return file.seek(0) && file.write(bytes) == bytes.size();
}

bool StateZipEntrySize(const QString& path, int entry, quint32 statedSize)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        return false;
    QByteArray bytes = file.readAll();
    // The uncompressed size: offset 22 of a local header, offset 24 of a central directory record.
    for (const auto& [signature, offset] : {std::pair{QByteArray("PK\x03\x04"), 22}, {QByteArray("PK\x01\x02"), 24}}) {
        qsizetype at = -1;
        for (int i = 0; i <= entry; ++i)
            if ((at = bytes.indexOf(signature, at + 1)) < 0)
                return false;
        if (at + offset + 4 > bytes.size())
            return false;
        for (int i = 0; i < 4; ++i)
            bytes[at + offset + i] = char((statedSize >> (8 * i)) & 0xff);
    }
    return file.seek(0) && file.write(bytes) == bytes.size();
}
