#pragma once

// Writes small zip archives for tests of the replay's archive handling.

#include <QString>

#include <string>
#include <utility>
#include <vector>

using ZipEntries = std::vector<std::pair<std::string, std::string>>; // name, bytes

// Writes a zip archive holding the entries in the given order (names as given, ".." and repeats
// included);
// false when the archive could not be written.
bool WriteZip(const QString& path, const ZipEntries& entries);
