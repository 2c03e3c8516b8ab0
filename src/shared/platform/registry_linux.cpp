/*
 * Keeps a registry-like tree in ini files. Each call first has Locate() split the key path into a
 * file and a section, then opens a fresh IniFile, so the only state kept between calls is the last
 * error text. A path that names no file reads as absent, fails on writing and counts as already
 * deleted. Single changes use Direct mode, while DeleteKey() gathers its erasures in Buffered mode
 * and writes them with one UpdateFile().
 */
#include "shared/platform/registry.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

#include "shared/inifile.h"
#include "shared/platform/knownfolders.h"

namespace {

const QString kBinaryPrefix = QStringLiteral("hex:");

struct KeyLocation
{
    QString file;    // empty when the path names no product key
    QString section; // the path below the product key
};

// The part becomes a piece of a file path, so a separator or ".." could lead out of the settings
// folder.
bool IsFileNamePart(const QString& part)
{
    return !part.isEmpty() && part != QLatin1String(".") && part != QLatin1String("..") &&
           !part.contains(QLatin1Char('/')) && !part.contains(QChar(0));
}

// "\Software\Maker\Product\Window\Layout" gives Maker/Product.ini and section "Window\Layout";
// "Software\Maker" has too few parts and gives an empty location. Only "Software" is compared
// without case: the maker and product go into the file name as spelled.
KeyLocation Locate(const QString& keyPath)
{
    const QStringList parts = keyPath.split(QLatin1Char('\\'), Qt::SkipEmptyParts);
    if (parts.size() < 3 || parts[0].compare(QLatin1String("Software"), Qt::CaseInsensitive) != 0 ||
        !IsFileNamePart(parts[1]) || !IsFileNamePart(parts[2]))
        return {};
    const QString folder = GetKnownFolderPath(KnownFolder::Config);
    if (folder.isEmpty())
        return {};
    return {folder + QLatin1Char('/') + parts[1] + QLatin1Char('/') + parts[2] + QStringLiteral(".ini"),
            parts.mid(3).join(QLatin1Char('\\'))};
}

// The added "\" keeps "Windows" from counting as below "Window". A key is not below itself, so
// callers that want it too compare for equality, but everything is below the empty key.
bool IsBelow(const QString& section, const QString& key)
{
    return key.isEmpty() || section.startsWith(key + QLatin1Char('\\'), Qt::CaseInsensitive);
}

} // namespace

QString UserRegistry::FileOfKey(const QString& keyPath)
{
    return Locate(keyPath).file;
}

QStringList UserRegistry::SubKeyNames(const QString& keyPath) const
{
    const KeyLocation where = Locate(keyPath);
    QStringList names;
    if (where.file.isEmpty())
        return names;
    const IniFile ini(where.file, IniFile::Mode::Buffered);
    // Skips the parent and its "\": for "Window" that is 7 characters, so "Window\Layout\Left"
    // yields "Layout".
    const qsizetype skip = where.section.isEmpty() ? 0 : where.section.size() + 1;
    for (const QString& section : ini.ReadSections()) {
        if (section.isEmpty() || !IsBelow(section, where.section))
            continue;
        const QString child = section.mid(skip).section(QLatin1Char('\\'), 0, 0);
        // Several sections can share one child, in different case too; the first spelling met is
        // kept.
        const bool known = std::any_of(names.cbegin(), names.cend(), [&](const QString& name) {
            return name.compare(child, Qt::CaseInsensitive) == 0;
        });
        if (!child.isEmpty() && !known)
            names.append(child);
    }
    std::sort(names.begin(), names.end(),
              [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    return names;
}

bool UserRegistry::KeyExists(const QString& keyPath) const
{
    const KeyLocation where = Locate(keyPath);
    if (where.file.isEmpty() || !QFileInfo::exists(where.file))
        return false;
    // The product key exists as soon as its file does, whatever sections it has.
    if (where.section.isEmpty())
        return true;
    const IniFile ini(where.file, IniFile::Mode::Buffered);
    const QStringList sections = ini.ReadSections();
    // A key without a section of its own still exists when a subkey has one.
    return std::any_of(sections.cbegin(), sections.cend(), [&](const QString& section) {
        return section.compare(where.section, Qt::CaseInsensitive) == 0 || IsBelow(section, where.section);
    });
}

bool UserRegistry::ValueExists(const QString& keyPath, const QString& name) const
{
    const KeyLocation where = Locate(keyPath);
    return !where.file.isEmpty() && IniFile(where.file).ValueExists(where.section, name);
}

QString UserRegistry::ReadString(const QString& keyPath, const QString& name) const
{
    const KeyLocation where = Locate(keyPath);
    if (where.file.isEmpty())
        return QString();
    return IniFile(where.file).ReadString(where.section, name, QString());
}

// All or nothing: "hex:0a,ff" gives two bytes, but "hex:0a,100" gives none because 100 exceeds FF.
// Absent, empty and malformed values all read as no bytes; ValueExists() tells whether a value is
// there.
QByteArray UserRegistry::ReadBinary(const QString& keyPath, const QString& name) const
{
    const QString text = ReadString(keyPath, name);
    if (!text.startsWith(kBinaryPrefix))
        return QByteArray();
    QByteArray bytes;
    for (const QString& part : text.mid(kBinaryPrefix.size()).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        bool ok = false;
        const uint value = part.trimmed().toUInt(&ok, 16);
        if (!ok || value > 0xFF)
            return QByteArray();
        bytes.append(char(value));
    }
    return bytes;
}

bool UserRegistry::WriteString(const QString& keyPath, const QString& name, const QString& value)
{
    const KeyLocation where = Locate(keyPath);
    if (where.file.isEmpty()) {
        // The text stays after later successes, so it is meaningful only right after a call
        // returned false.
        error_ = QStringLiteral("No registry file for key %1").arg(keyPath);
        return false;
    }
    // The maker's folder may not exist before the first write.
    QDir().mkpath(QFileInfo(where.file).absolutePath());
    IniFile ini(where.file, IniFile::Mode::Direct);
    if (!ini.WriteString(where.section, name, value)) {
        error_ = ini.ErrorString();
        return false;
    }
    return true;
}

bool UserRegistry::WriteBinary(const QString& keyPath, const QString& name, const QByteArray& value)
{
    // Bytes 0A FF become "hex:0a,ff"; an empty array is stored as the bare prefix.
    return WriteString(keyPath, name, kBinaryPrefix + QString::fromLatin1(value.toHex(',')));
}

bool UserRegistry::DeleteKey(const QString& keyPath)
{
    const KeyLocation where = Locate(keyPath);
    if (where.file.isEmpty() || !QFileInfo::exists(where.file))
        return true;
    IniFile ini(where.file, IniFile::Mode::Buffered);
    for (const QString& section : ini.ReadSections()) {
        // For the product key the section is empty, so every section matches.
        if (section.compare(where.section, Qt::CaseInsensitive) == 0 || IsBelow(section, where.section))
            ini.EraseSection(section);
    }
    if (!ini.UpdateFile()) {
        error_ = ini.ErrorString();
        return false;
    }
    return true;
}

bool UserRegistry::DeleteValue(const QString& keyPath, const QString& name)
{
    const KeyLocation where = Locate(keyPath);
    // Returning here also avoids touching the disk when there is nothing to delete.
    if (where.file.isEmpty() || !QFileInfo::exists(where.file))
        return true;
    IniFile ini(where.file, IniFile::Mode::Direct);
    if (!ini.DeleteKey(where.section, name)) {
        error_ = ini.ErrorString();
        return false;
    }
    return true;
}
