#pragma once

// Writes small zip archives for tests of the archive readers (replay zip, settings import).

#include <QString>

#include <string>
#include <utility>
#include <vector>

using ZipEntries = std::vector<std::pair<std::string, std::string>>; // name, bytes

// Writes a zip archive holding the entries in the given order (names as given, ".." and repeats
// included);
// false when the archive could not be written.
bool WriteZip(const QString& path, const ZipEntries& entries);

// Rewrites the uncompressed size that the archive at `path` states for its entry number `entry`
// (from 0, in the order written; in the local header and in the central directory) to `statedSize`,
// as an archive that understates its sizes would; false when the archive has no such entry.
bool StateZipEntrySize(const QString& path, int entry, quint32 statedSize);
